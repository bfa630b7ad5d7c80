// The installed font faces, filled at start-up by the message window and
// listed by the configuration screen.
#pragma once

#include "foundation/string.h"

constexpr int kInstalledFaceSlots = 1000;
extern String gInstalledFaces[kInstalledFaceSlots];
