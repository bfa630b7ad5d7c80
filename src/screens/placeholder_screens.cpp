/*
 * Paints one plain fill on the first Run after a Reset, then idles; the logo also waits out a
 * deadline and hands over to the demo title. Run returns 0 on every path, so the frame pass does
 * not repeat it at once.
 */
#include "screens/placeholder_screens.h"

#include <new>

#include "app/application.h"
#include "app/globals.h"
#include "graphics/display.h"

namespace {
void ShowPicture(uint32_t colour) {
  Canvas* canvas = gApplication.screenCanvas;
  if (!canvas || !gApplication.display) return;
  canvas->FillRect(colour, nullptr);
  gApplication.display->PresentAll();
}
}  // namespace

int PlaceholderScreen::Run() {
  ++runs_;
  if (state == 0) {
    ShowPicture(colour_);
    state = 1;
  }
  return 0;
}

int PlaceholderLogoScreen::Run() {
  ++runs_;
  switch (state) {
    case 0:
      ShowPicture(colour_);
      deadline_ = plat::Get().Now() + kShowMs;
      state = 1;
      return 0;
    case 1:
      if (!plat::DeadlineReached(plat::Get().Now(), deadline_)) return 0;
      // Set before the switch, so a refused switch is not tried again on later runs.
      state = 2;
      if (gApplication.SetCurrentScreen(ScreenDemoTitle)) {
        // Back to state 0, so the title paints on its next Run.
        if (Screen* next = gApplication.GetScreen(ScreenDemoTitle)) next->Reset();
      }
      return 0;
    default:
      return 0;
  }
}

Screen* CreateScreen(int id) {
  if (id == ScreenLogo) return new (std::nothrow) PlaceholderLogoScreen();
  if (id < 0 || id > ScreenMap) return nullptr;
  // A dark blue-grey, so the demo title is told apart from the black logo.
  return new (std::nothrow) PlaceholderScreen(id, 0x402020);
}
