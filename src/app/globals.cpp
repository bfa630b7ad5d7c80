// Every long-lived object, in its order of construction. Keep this order:
// destruction runs backwards, so the application (which owns the display and
// the screens) outlives everything the screens and the script use.
#include "app/globals.h"

#include "platform/platform.h"

namespace {
// Constructed before every other global object of the engine and so
// destroyed after them all: the installed platform is released only once
// nothing can use it any more.
struct PlatformRelease {
  ~PlatformRelease() { plat::Uninstall(); }
} gPlatformRelease;
}  // namespace

String gInstalledFaces[kInstalledFaceSlots];
Application gApplication;
InputState gInputState;
TransitionEngine gTransitionEngine;
SystemData gSystemData;
SaveDataStore gSaveDataStore;
ScriptEngine gScriptEngine;
MessageWindow gMessageWindow;
DefineData gDefineData;
AnimeLayer gAnimeLayer;
WeatherEffect gWeatherEffect;
SelectBox gSelectBox;
FlagWindow gFlagWindow;
