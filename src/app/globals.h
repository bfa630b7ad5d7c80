// The long-lived objects of the engine. They are defined together in
// globals.cpp, in their order of construction, and destroyed in reverse
// order after the entry function returns. None of their constructors or
// destructors touches the platform.
#pragma once

#include "app/application.h"
#include "app/input_state.h"
#include "app/save_data.h"
#include "app/system_data.h"
#include "effects/anime_layer.h"
#include "effects/transition_engine.h"
#include "effects/weather_effect.h"
#include "script/define_data.h"
#include "script/flag_window.h"
#include "script/script_engine.h"
#include "text/installed_faces.h"
#include "text/message_window.h"
#include "text/select_box.h"

extern Application gApplication;
