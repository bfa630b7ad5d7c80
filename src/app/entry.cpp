#include "app/entry.h"

#include <climits>

#include "app/globals.h"
#include "app/texts.h"
#include "graphics/display.h"
#include "script/scenario_compiler.h"
#include "screens/screen.h"

namespace {

constexpr uint32_t kMusicTickMessage = plat::kMsgApp + 1;
constexpr uint32_t kFrameTimer = 0;
constexpr uint32_t kFrameTimerMs = 10;

// The desktop mode recorded at start-up. Full screen here never changes the
// desktop's mode: the platform scales the picture, so all we keep is whether
// we switched.
int gFullScreenFlag = 0;

// The screens that carry the submenu bar, in the order they load it.
constexpr int kSubmenuScreens[] = {ScreenGame,    ScreenSaveLoad,    ScreenConfig,    ScreenSound,
                                   ScreenFlowchart, ScreenEndingList, ScreenCgGallery, ScreenSceneMemory,
                                   ScreenStaffRoom, ScreenMap,        ScreenMusicRoom};

uint8_t& BgmVolume() { return gSystemData.block.currentSound.bgmVolume; }
uint8_t& VoiceVolume() { return gSystemData.block.currentSound.voiceVolume; }

// F1/F2: the BGM volume one step down or up, and with it the movies'.
void StepBgmVolume(int step) {
  uint8_t& volume = BgmVolume();
  const int next = volume + step;
  if (next >= 0 && next <= 100) {
    volume = static_cast<uint8_t>(next);
    gApplication.SetChannelVolume(gApplication.bgmHandle, volume);
    gApplication.moviePlayer.SetVolume(-1, MovieVolumeFor(volume));
  }
  gAnimeLayer.ShowVolume();
}

// F3/F4: the voice volume one step, then the voice and effect channels.
void StepVoiceVolume(int step) {
  uint8_t& volume = VoiceVolume();
  const int next = volume + step;
  if (next >= 0 && next <= 100) {
    volume = static_cast<uint8_t>(next);
    const int se = gSystemData.block.currentSound.seVolume;
    gApplication.SetChannelVolume(ChannelVoice, volume);
    gApplication.SetChannelVolume(ChannelSe, se);
    gApplication.SetChannelVolume(ChannelLoopSe, se);
  }
  gAnimeLayer.ShowVolume();
}

// Leaves what start-up set up in the platform before an early return: full
// screen goes back to the desktop and the lock is given up.
int EndEarly() {
  RestoreDisplayMode();
  plat::Get().ReleaseInstanceLock();
  return 0;
}

// 1 when a compile of this run failed, else 0.
int CompileStatus() { return FailedCompileCount() + FailedDefineCompileCount() > 0 ? 1 : 0; }

}  // namespace

int MovieVolumeFor(int bgmVolume) {
  const int volume = (bgmVolume - 100) * 50;
  return volume <= -5000 ? -9999 : volume;
}

int ParseDebugLevel(const char* commandLine) {
  // Like atoi: leading blanks, a sign, digits; anything else ends the number.
  if (!commandLine) return 0;
  const char* p = commandLine;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

void SaveDisplayMode() { gFullScreenFlag = 0; }

int SetFullScreenMode(int /*width*/, int /*height*/) {
  if (!plat::Get().SetFullScreen(true)) return 0;
  gFullScreenFlag = 1;
  return 1;
}

void RestoreDisplayMode() {
  if (gFullScreenFlag != 1) return;
  plat::Get().SetFullScreen(false);
  gFullScreenFlag = 0;
}

int IsFullScreenMode() { return gFullScreenFlag; }

intptr_t MainWindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case plat::kMsgDestroy:
      gApplication.SetCurrentScreen(ScreenQuit);
      gApplication.StopBgm(1);
      RestoreDisplayMode();
      return 0;
    case plat::kMsgPaint:
      if (gApplication.display) gApplication.display->PresentAll();
      return 0;
    case plat::kMsgKeyDown:
      switch (wparam) {
        case plat::kVkF1: StepBgmVolume(-1); break;
        case plat::kVkF2: StepBgmVolume(+1); break;
        case plat::kVkF3: StepVoiceVolume(-1); break;
        case plat::kVkF4: StepVoiceVolume(+1); break;
        default: gInputState.code = static_cast<int>(wparam); break;
      }
      return 0;
    case plat::kMsgKeyUp:
    case plat::kMsgLButtonUp:
    case plat::kMsgRButtonUp:
    case plat::kMsgMButtonUp:
      gInputState.ReleaseKey(wparam);
      return 0;
    case plat::kMsgLButtonDown: gInputState.code = InputLeftClick; return 0;
    case plat::kMsgRButtonDown: gInputState.code = InputRightClick; return 0;
    case plat::kMsgMButtonDown: gInputState.code = InputMiddleClick; return 0;
    case plat::kMsgMouseWheel:
      gInputState.code = plat::WheelDelta(wparam) > 0 ? InputWheelUp : InputWheelDown;
      return 0;
    case plat::kMsgMouseMove:
      if (wparam & plat::kMkLButton) {
        gInputState.code = InputLeftDrag;
      } else {
        gInputState.ClearInput();
      }
      return 0;
    case plat::kMsgTimer:
      return 0;
    case kMusicTickMessage:
      gApplication.PumpBgm();
      return 0;
    default:
      return plat::Get().DefWindowProc(window, message, wparam, lparam);
  }
}

void RunMessageLoop() {
  plat::Platform& platform = plat::Get();
  plat::Message message;
  while (gApplication.currentScreen != ScreenQuit) {
    // A quit message is dispatched like any other: only the quit screen ends
    // the loop.
    if (platform.GetMessage(&message) != -1) platform.DispatchMessage(message);
    gApplication.RunFrame();
    while (platform.PeekMessage(&message)) platform.DispatchMessage(message);
  }
}

int BriselMain(const char* commandLine) {
  plat::Platform& platform = plat::Get();

  // 1-2: the generator, then the application with its names and screens.
  plat::SeedRandom(platform.Now());
  if (!gApplication.Init(0, 0, commandLine, 1)) return 0;

  // 3: one instance at a time; the first one is left alone. The compile-only
  // levels run no game, so they may run beside one (and beside each other).
  const int debugLevel = ParseDebugLevel(gApplication.commandLineCopy);
  const bool compileOnly = debugLevel == 2 || debugLevel == 4;
  if (!compileOnly && !platform.AcquireInstanceLock(gApplication.windowTitle.TextOrEmpty())) return 0;

  // 4-7: the desktop mode, the window, no input method, shown.
  SaveDisplayMode();
  const plat::WindowHandle window = platform.CreateMainWindow(gApplication.windowTitle.TextOrEmpty(), MainWindowProc);
  if (window == plat::kNoWindow) return EndEarly();
  platform.DisableTextInput(window);
  platform.ShowMainWindow(window);

  // 8: the display. A display that cannot be set up ends the program with a
  // word to the player instead of a black window.
  gApplication.InitGraphics(window, 1024, 768);
  if (gApplication.DisplayResult() != 0) {
    platform.MessageBox(window, texts::kDisplayError, gApplication.windowTitle.TextOrEmpty(), plat::kMbIconWarning);
    return EndEarly();
  }

  // 9-11: sound, the saves, the settings, and full screen if asked for.
  gApplication.OpenSoundPack();
  gSaveDataStore.ReadFile();
  gSystemData.Load();
  if (gSystemData.block.fullScreen == 1) SetFullScreenMode(1024, 768);

  // 12-13: the submenu bars, and the window around a 1024 x 768 client area.
  for (int id : kSubmenuScreens) {
    if (Screen* screen = gApplication.GetScreen(id)) screen->LoadSubmenuImage();
  }
  gApplication.CenterWindow();

  // 14-15: the definition data and the scenario; compile-only levels and an
  // unreadable scenario end here. A failed compile makes the exit status
  // non-zero, so a build that compiles the scripts can stop on it.
  if (gDefineData.LoadDefine("vn_define", debugLevel) != 1) return EndEarly() + CompileStatus();
  if (gScriptEngine.LoadScenario("vn_sce", debugLevel) != 1) return EndEarly() + CompileStatus();

  // 16-17: effects and the message window with the stored face and colours.
  gAnimeLayer.Init();
  gWeatherEffect.Init();
  gMessageWindow.Init();
  gTransitionEngine.Init();
  gMessageWindow.SetFaceIfInstalled(gSystemData.block.fontFace);
  gMessageWindow.SetColourSet(gSystemData.block.colourSetIndex);

  // 18-19: the debug windows of levels 1, 5 and 6.
  if (debugLevel == 1 || debugLevel == 6) {
    gFlagWindow.Init(plat::kNoWindow);
    gFlagWindow.Refresh();
  }

  // 20-22: centred again, the frame timer, the hit mask.
  gApplication.CenterWindow();
  platform.SetTimer(window, kFrameTimer, kFrameTimerMs);
  gInputState.CreateHitMask();

  RunMessageLoop();

  // Shut-down, in order.
  platform.KillTimer(window, kFrameTimer);
  gInputState.ReleaseHitMask();
  gSystemData.Save();
  gAnimeLayer.Release();
  gWeatherEffect.Release();
  gSelectBox.Close();
  gTransitionEngine.Release();
  gMessageWindow.Release();
  gScriptEngine.ReleaseTables();
  gApplication.Release();
  gFlagWindow.DeleteBrush();
  RestoreDisplayMode();
  platform.ReleaseInstanceLock();
  return 0;
}
