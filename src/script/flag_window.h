// The flag window of debug levels 1 and 6. Stands in until the debug windows
// land: there is no dialog to fill yet.
#pragma once

#include "platform/platform.h"

class FlagWindow {
 public:
  virtual ~FlagWindow() = default;
  void Init(plat::WindowHandle dialog) { this->dialog = dialog; }
  void Refresh() {}
  void DeleteBrush() {}
  plat::WindowHandle dialog = plat::kNoWindow;
};

extern FlagWindow gFlagWindow;
