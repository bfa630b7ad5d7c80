/*
 * Exercises the application's main loop and start-up on a headless platform: which screens run in
 * a frame pass, how window messages become input codes or volume steps, and what start-up and its
 * failures leave behind. Control runs from the message loop through RunFrame to the current
 * screen, and making ScreenQuit current is what ends it. The code under test shares global
 * application, input and settings objects, which the fixture resets around each test. Tables of
 * cases set again whatever a row depends on. Scripted screens log their ids, so a pass is checked
 * by the order in which they ran.
 */
#include <climits>
#include <cstring>

#include "app/texts.h"
#include "graphics/display.h"
#include "spine_fixture.h"

namespace spine_test {
namespace {

// ------------------------------------------------------------ frame pass

TEST_F(SpineTest, ScreenSwitchingHandsTheSamePassToTheNewScreen) {
  struct Case {
    const char* name;
    int switchReturn;            // what screen 0 returns after switching to 2
    std::vector<int> expected;   // the order in which the screens ran
  };
  const Case cases[] = {
      // nonzero: the repetition goes on with the new screen, and since the
      // pass changed screens it then starts over with it once more
      {"nonzero", 1, {0, 2, 2, 2, 2}},
      // zero: the pass starts over with the new screen
      {"zero", 0, {0, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobals();
    runLog_.clear();
    auto s = InstallScreens(3);
    const int ret = c.switchReturn;
    s[0]->onRun = [ret](int) {
      gApplication.SetCurrentScreen(2);
      return ret;
    };
    // The count runs on across restarts. Runs 1 and 2 ask for more and run 3 ends the repetition.
    // In the nonzero case the pass then starts over and adds run 4; in the zero case it had
    // already started over right after screen 0, so three runs are all.
    s[2]->onRun = [](int runs) { return runs < 3 ? 1 : 0; };  // wants two more steps at once
    EXPECT_EQ(gApplication.RunFrame(), 1);
    EXPECT_EQ(runLog_, c.expected);
    EXPECT_EQ(gApplication.currentScreen, 2);
    EXPECT_EQ(s[1]->runs, 0);
  }
}

TEST_F(SpineTest, FramePassEndsOnQuitOrAMissingScreen) {
  auto s = InstallScreens(3);
  s[0]->onRun = [](int) { return 1; };
  // A screen that keeps asking for more runs until it quits.
  s[0]->onRun = [](int runs) {
    // Runs 1 to 3 ask for another step. The fourth does too, but the quit screen outranks that
    // result, and the pass ends with 0.
    if (runs == 4) gApplication.SetCurrentScreen(ScreenQuit);
    return 1;
  };
  EXPECT_EQ(gApplication.RunFrame(), 0);
  EXPECT_EQ(s[0]->runs, 4);
  EXPECT_EQ(gApplication.currentScreen, ScreenQuit);

  // An id whose screen could not be made runs nothing.
  gApplication.currentScreen = 1;
  // Freed by hand because clearing the table entry drops the pointer that gApplication holds to
  // it.
  delete gApplication.screens[1];
  gApplication.screens[1] = nullptr;
  EXPECT_EQ(gApplication.RunFrame(), 0);
}

TEST_F(SpineTest, SetCurrentScreenRefusesIdsOutsideTheTable) {
  // Fills ids 0 to 13. Id 14 is therefore accepted as the current one although no screen stands
  // behind it, and GetScreen answers null for it.
  InstallScreens(14);
  const struct {
    int id;
    int result;
    int current;
  } cases[] = {{-1, 0, 3}, {15, 0, 3}, {0, 1, 0}, {14, 1, 14}, {13, 1, 13}};
  for (const auto& c : cases) {
    // No row uses 3 as its id, so finding 3 afterwards means the call was refused.
    gApplication.currentScreen = 3;
    EXPECT_EQ(gApplication.SetCurrentScreen(c.id), c.result) << c.id;
    EXPECT_EQ(gApplication.currentScreen, c.current) << c.id;
  }
  EXPECT_EQ(gApplication.GetScreen(14), nullptr);
  EXPECT_EQ(gApplication.GetScreen(-1), nullptr);
  gApplication.currentScreen = ScreenQuit;
  // Without a screen the mode is 0. With one the screen itself answers, here with the base class's
  // -1.
  EXPECT_EQ(gApplication.GetCurrentScreenMode(), 0);
  gApplication.currentScreen = 0;
  EXPECT_EQ(gApplication.GetCurrentScreenMode(), -1);
}

TEST_F(SpineTest, ScreenDefaultsChangeNothing) {
  ScriptedScreen s(5);
  // ScriptedScreen overrides none of these, so the calls reach the Screen base class.
  // SetSubmenuMode is the one setter here that keeps its value, replacing the 1 a new screen
  // starts with.
  s.SetMode(6);
  s.SetState(3);
  s.SetTextWait(1);
  s.SetShownEntry(2);
  s.SetLoadMode(1);
  s.SetReturnScreen(6);
  s.ClearHover();
  EXPECT_EQ(s.GetMode(), -1);
  EXPECT_EQ(s.GetHoverId(), -1);
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.returnScreen, 0);
  EXPECT_EQ(s.submenuMode, 1);
  s.SetSubmenuMode(11);
  EXPECT_EQ(s.submenuMode, 11);
}

// ---------------------------------------------------------- message loop

TEST_F(SpineTest, QuitMessageDoesNotEndTheLoopButTheQuitScreenDoes) {
  auto s = InstallScreens(1);
  const plat::WindowHandle w = platform_->CreateMainWindow(texts::kWindowTitle, MainWindowProc);
  platform_->SetTimer(w, 0, 10);
  // The quit message is waiting before the loop starts, yet screen 0 still gets its five runs,
  // because the loop goes by the current screen.
  platform_->PostMessage(w, plat::kMsgQuit, 0, 0);
  s[0]->onRun = [](int runs) {
    if (runs == 5) gApplication.SetCurrentScreen(ScreenQuit);
    return 0;
  };
  RunMessageLoop();
  EXPECT_EQ(s[0]->runs, 5);
  EXPECT_EQ(gApplication.currentScreen, ScreenQuit);
}

TEST_F(SpineTest, ClosingTheWindowEndsTheLoopThroughDestroy) {
  auto s = InstallScreens(1);
  const plat::WindowHandle w = platform_->CreateMainWindow(texts::kWindowTitle, MainWindowProc);
  platform_->ShowMainWindow(w);
  platform_->SetTimer(w, 0, 10);
  // A close after 95 ms with a 10 ms timer leaves room for about nine frames. The range of 9 to 12
  // below allows for extra passes around the start and the close.
  platform_->ScheduleClose(platform_->Now() + 95);
  RunMessageLoop();
  EXPECT_EQ(gApplication.currentScreen, ScreenQuit);
  EXPECT_FALSE(platform_->WindowVisible());
  // About one frame every 10 ms until the close arrived.
  EXPECT_GE(s[0]->runs, 9);
  EXPECT_LE(s[0]->runs, 12);
}

// ------------------------------------------------------- window procedure

TEST_F(SpineTest, WindowProcedureTurnsInputMessagesIntoCodes) {
  const struct {
    const char* name;
    uint32_t message;
    // For the wheel the upper 16 bits hold a signed distance: 120 means away from the user, and
    // 0xFF88 is -120, toward the user. The resulting codes 275 and 276 lie above 255, so they
    // cannot be mistaken for a key code.
    uintptr_t wparam;
    // A code other than 0 beforehand tells clearing from leaving alone: the plain move turns 13
    // into 0, while the timer message keeps 7.
    int before;
    int code;
  } cases[] = {
      {"key", plat::kMsgKeyDown, 'A', 0, 0x41},
      {"enter", plat::kMsgKeyDown, plat::kVkReturn, 0, 13},
      {"left", plat::kMsgLButtonDown, plat::kMkLButton, 0, 1},
      {"right", plat::kMsgRButtonDown, plat::kMkRButton, 0, 2},
      {"middle", plat::kMsgMButtonDown, plat::kMkMButton, 0, 4},
      {"wheel away", plat::kMsgMouseWheel, static_cast<uintptr_t>(120) << 16, 0, 275},
      {"wheel toward", plat::kMsgMouseWheel, static_cast<uintptr_t>(0xFF88) << 16, 0, 276},
      {"drag", plat::kMsgMouseMove, plat::kMkLButton, 0, 277},
      {"plain move clears", plat::kMsgMouseMove, 0, 13, 0},
      {"key up clears", plat::kMsgKeyUp, 'A', 0x41, 0},
      {"button up clears", plat::kMsgLButtonUp, plat::kMkRButton, 1, 0},
      {"right up clears", plat::kMsgRButtonUp, 0, 2, 0},
      {"middle up clears", plat::kMsgMButtonUp, 0, 4, 0},
      {"sys key gives nothing", plat::kMsgSysKeyDown, plat::kVkF10, 7, 7},
      {"timer gives nothing", plat::kMsgTimer, 0, 7, 7},
  };
  const plat::WindowHandle w = platform_->CreateMainWindow(texts::kWindowTitle, MainWindowProc);
  for (const auto& c : cases) {
    gInputState.code = c.before;
    EXPECT_EQ(MainWindowProc(w, c.message, c.wparam, 0), 0) << c.name;
    EXPECT_EQ(gInputState.code, c.code) << c.name;
  }
}

TEST_F(SpineTest, VolumeKeysStepWithinTheirRangeAndAlwaysShowTheDisplay) {
  const struct {
    const char* name;
    uintptr_t key;
    int bgm, voice;              // before
    int bgmAfter, voiceAfter;
    // Computed from the music volume after the step: 69 gives (69 - 100) * 50 = -1550, but 0 gives
    // -9999 and not -5000. No real result is -1, so it can serve as the marker. Voice keys, and
    // music keys already at their limit, leave the movies alone.
    int movieVolume;             // -1: the movies are not touched
  } cases[] = {
      {"F1 down", plat::kVkF1, 70, 70, 69, 70, (69 - 100) * 50},
      {"F1 at 0", plat::kVkF1, 0, 70, 0, 70, -1},
      {"F2 up", plat::kVkF2, 99, 70, 100, 70, 0},
      {"F2 at 100", plat::kVkF2, 100, 70, 100, 70, -1},
      {"F2 from 0", plat::kVkF2, 0, 70, 1, 70, -4950},
      {"F1 to 0 silences the movies", plat::kVkF1, 1, 70, 0, 70, -9999},
      {"F3 down", plat::kVkF3, 70, 50, 70, 49, -1},
      {"F3 at 0", plat::kVkF3, 70, 0, 70, 0, -1},
      {"F4 up", plat::kVkF4, 70, 50, 70, 51, -1},
      {"F4 at 100", plat::kVkF4, 70, 100, 70, 100, -1},
  };
  const plat::WindowHandle w = platform_->CreateMainWindow(texts::kWindowTitle, MainWindowProc);
  for (const auto& c : cases) {
    gSystemData.block.currentSound.bgmVolume = static_cast<uint8_t>(c.bgm);
    gSystemData.block.currentSound.voiceVolume = static_cast<uint8_t>(c.voice);
    // No volume step can produce 12345, so finding it afterwards proves that the movie volume was
    // not set.
    gApplication.moviePlayer.lastVolume = 12345;
    gAnimeLayer.volumeShown = 0;
    gInputState.code = 0;
    MainWindowProc(w, plat::kMsgKeyDown, c.key, 0);
    EXPECT_EQ(gSystemData.block.currentSound.bgmVolume, c.bgmAfter) << c.name;
    EXPECT_EQ(gSystemData.block.currentSound.voiceVolume, c.voiceAfter) << c.name;
    EXPECT_EQ(gApplication.moviePlayer.lastVolume, c.movieVolume == -1 ? 12345 : c.movieVolume) << c.name;
    EXPECT_EQ(gAnimeLayer.volumeShown, 1) << c.name;
    EXPECT_EQ(gInputState.code, 0) << c.name << ": a volume key is no input";
  }
}

TEST(MovieVolume, FollowsTheMusicVolumeWithASilentFloor) {
  // 70 gives (70 - 100) * 50 = -1500. At 0 the same formula would give -5000, but 0 and below go
  // to the floor of -9999.
  const struct { int bgm, volume; } cases[] = {{100, 0}, {70, -1500}, {1, -4950}, {0, -9999}, {-1, -9999}};
  for (const auto& c : cases) EXPECT_EQ(MovieVolumeFor(c.bgm), c.volume) << c.bgm;
}

TEST_F(SpineTest, DestroyQuitsAndLeavesFullScreen) {
  const plat::WindowHandle w = platform_->CreateMainWindow(texts::kWindowTitle, MainWindowProc);
  // Full screen has to be on before the destroy message, or the checks after it would pass without
  // anything having been left.
  ASSERT_EQ(SetFullScreenMode(1024, 768), 1);
  EXPECT_TRUE(platform_->IsFullScreen());
  MainWindowProc(w, plat::kMsgDestroy, 0, 0);
  EXPECT_EQ(gApplication.currentScreen, ScreenQuit);
  EXPECT_FALSE(platform_->IsFullScreen());
  EXPECT_EQ(IsFullScreenMode(), 0);

  // A refused switch changes neither the desktop nor the flag.
  platform_->SetFullScreenFails(true);
  EXPECT_EQ(SetFullScreenMode(1024, 768), 0);
  EXPECT_EQ(IsFullScreenMode(), 0);
}

// ------------------------------------------------------------ timed wait

TEST_F(SpineTest, IsWaitingComparesDeadlinesAcrossTheWrap) {
  const struct {
    const char* name;
    // The rows fit a signed 32-bit reading of deadline - now, waiting while it is not negative.
    // Before the wrap, 0x10 - 0xFFFFFFF0 is 32, so the wait goes on; just past it, 0xFFFFFFFE - 2
    // is -4, so it is over. Comparing the two as plain unsigned numbers would get both wrong.
    uint32_t now;
    uint32_t deadline;
    int waiting;
  } cases[] = {
      {"no deadline", 5000, 0, 0},
      {"before", 5000, 5001, 1},
      {"at the deadline", 5000, 5000, 1},
      {"after", 5001, 5000, 0},
      {"across 2^31 before", 0x7FFFFFF0u, 0x80000010u, 1},
      {"across 2^31 after", 0x80000011u, 0x80000010u, 0},
      {"across 2^32 before", 0xFFFFFFF0u, 0x00000010u, 1},
      {"across 2^32 after", 0x00000011u, 0x00000010u, 0},
      {"clock wrapped just past", 0x00000002u, 0xFFFFFFFEu, 0},
  };
  for (const auto& c : cases) {
    platform_->SetTime(c.now);
    gApplication.waitDeadline = c.deadline;
    EXPECT_EQ(gApplication.IsWaiting(), c.waiting) << c.name;
    // Asking is also what ends a wait: once the deadline has passed it goes back to 0, the value
    // for no wait.
    EXPECT_EQ(gApplication.waitDeadline, c.waiting ? c.deadline : 0u) << c.name;
  }
  platform_->SetTime(0xFFFFFFFFu - 5);
  gApplication.SetWaitTime(5);  // would land on 0, which means no wait
  EXPECT_NE(gApplication.waitDeadline, 0u);
  EXPECT_EQ(gApplication.IsWaiting(), 1);
}

// ----------------------------------------------------- paths and numbers

TEST(SplitExecutablePath, KeepsTheFolderWithItsSeparatorAndTheFileName) {
  // The cut falls behind the last '/', so a folder named like the file does not confuse it. A path
  // without '/' gives "./", so the folder ends in a separator in every row and a file name can be
  // appended directly.
  const struct {
    const char* path;
    const char* folder;
    const char* file;
  } cases[] = {
      {"/opt/game/brisel", "/opt/game/", "brisel"},
      {"/opt/brisel/brisel", "/opt/brisel/", "brisel"},  // a folder named like the file
      {"/brisel", "/", "brisel"},
      // UTF-8 folders: E3 81 82 (あ) is followed by '/', which a Shift-JIS
      // scan would take for a trail byte.
      {"/home/\xe3\x81\x82/\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0/brisel",
       "/home/\xe3\x81\x82/\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0/", "brisel"},
      {"", "./", ""},
      {"brisel", "./", "brisel"},
  };
  for (const auto& c : cases) {
    String folder, file;
    SplitExecutablePath(c.path, &folder, &file);
    EXPECT_STREQ(folder.TextOrEmpty(), c.folder) << c.path;
    EXPECT_STREQ(file.TextOrEmpty(), c.file) << c.path;
  }
  // No length limit: a folder far longer than 260 bytes stays whole.
  std::string longPath = "/" + std::string(600, 'd') + "/brisel";
  String folder, file;
  SplitExecutablePath(longPath.c_str(), &folder, &file);
  // The leading '/', 600 letters and the closing '/' make 602.
  EXPECT_EQ(folder.GetLength(), 602);
}

TEST(ParseDebugLevel, ReadsTheCommandLineAsOneNumber) {
  // Leading blanks and a sign are accepted, and reading stops at the first character that does not
  // belong to the number. Null or a text without a number gives 0, and a value too large for an
  // int gives INT_MAX instead of wrapping.
  const struct {
    const char* line;
    int level;
  } cases[] = {{"", 0},   {nullptr, 0}, {"3", 3},   {" 2", 2},  {"5 extra", 5},
               {"abc", 0}, {"-1", -1},   {"+6", 6}, {"99999999999", INT_MAX}};
  for (const auto& c : cases) EXPECT_EQ(ParseDebugLevel(c.line), c.level) << (c.line ? c.line : "null");
}

// -------------------------------------------------------------- start-up

class FailingDisplay : public GdiDisplay32 {
 public:
  // A nonzero result makes the set-up fail; the test does not look at the 19 itself.
  int Initialize(const DisplayDesc*) override { return 19; }
};

TEST_F(SpineTest, SecondInstanceEndsBeforeShowingAWindow) {
  // Plays the other running game. It is not installed as the platform and only holds the lock,
  // under the same title BriselMain asks for.
  plat::HeadlessPlatform other;
  ASSERT_TRUE(other.AcquireInstanceLock(texts::kWindowTitle));
  EXPECT_EQ(BriselMain(""), 0);
  EXPECT_FALSE(platform_->WindowCreated());
  // The second start ends silently, without a message box, unlike a failed display.
  EXPECT_TRUE(platform_->MessageBoxes().empty());
  other.ReleaseInstanceLock();
}

TEST_F(SpineTest, FailedDisplayEndsWithAMessageBox) {
  // Set before BriselMain, which creates its display through this factory.
  gApplication.displayFactory = [](int) -> Display* { return new FailingDisplay(); };
  EXPECT_EQ(BriselMain(""), 0);
  ASSERT_EQ(platform_->MessageBoxes().size(), 1u);
  EXPECT_EQ(platform_->MessageBoxes()[0].textSjis, texts::kDisplayError);
  EXPECT_EQ(platform_->MessageBoxes()[0].captionSjis, texts::kWindowTitle);
  // The lock is given up: a new start can run.
  plat::HeadlessPlatform other;
  EXPECT_TRUE(other.AcquireInstanceLock(texts::kWindowTitle));
}

TEST_F(SpineTest, LowColourDesktopWarnsOnceAndDrawsIn16Bits) {
  platform_->SetDesktopDepth(16);
  gApplication.screenFactory = [](int id) -> Screen* { return new ScriptedScreen(id); };
  ASSERT_EQ(gApplication.Init(0, 0, "", 1), 1);
  const plat::WindowHandle w = platform_->CreateMainWindow(texts::kWindowTitle, MainWindowProc);
  ASSERT_EQ(gApplication.InitGraphics(w, 1024, 768), 1);
  ASSERT_EQ(platform_->MessageBoxes().size(), 1u);
  EXPECT_EQ(platform_->MessageBoxes()[0].textSjis, texts::kLowColourWarning);
  EXPECT_EQ(gApplication.displayBits, 16);
  EXPECT_EQ(gApplication.glyphTextMode, 0);
  ASSERT_NE(gApplication.screenCanvas, nullptr);
  EXPECT_EQ(gApplication.screenCanvas->GetFormat(), PixelFormatRgb555);

  // A second set-up keeps the display and makes no second pair of work
  // canvases.
  Canvas* scene = gApplication.sceneCanvas;
  Display* display = gApplication.display;
  const int surfaces = display->SurfaceCount();
  // The desktop changes to 32 bits in between, so a second set-up that built a new display for the
  // new depth would show in the pointers and the surface count.
  platform_->SetDesktopDepth(32);
  gApplication.InitGraphics(w, 1024, 768);
  EXPECT_EQ(gApplication.display, display);
  EXPECT_EQ(gApplication.sceneCanvas, scene);
  EXPECT_EQ(display->SurfaceCount(), surfaces);
  EXPECT_EQ(platform_->MessageBoxes().size(), 1u);
}

TEST_F(SpineTest, InitKeepsNamesAndMakesTheInstallFolderTheWorkingFolder) {
  // Init builds the screens through this factory, so it has to be in place first.
  gApplication.screenFactory = [](int id) -> Screen* { return new ScriptedScreen(id); };
  ASSERT_EQ(gApplication.Init(0, 0, "3", 1), 1);
  EXPECT_STREQ(gApplication.windowTitle.TextOrEmpty(), texts::kWindowTitle);
  EXPECT_STREQ(gApplication.discLabel.TextOrEmpty(), "VORNE3");
  EXPECT_STREQ(gApplication.graphicsPackName, "vn_gra.pck");
  EXPECT_STREQ(gApplication.soundPackName, "vn_wave.pck");
  EXPECT_STREQ(gApplication.saveFileName, "vn_save.sav");
  EXPECT_STREQ(gApplication.commandLineCopy, "3");
  EXPECT_STREQ(gApplication.moduleName.TextOrEmpty(), "brisel");
  // The stored folder ends in '/', ready for a file name, while the working folder is compared
  // without one.
  EXPECT_EQ(std::string(gApplication.installFolder.TextOrEmpty()), (folder_ / "install").string() + "/");
  EXPECT_EQ(std::filesystem::current_path(), folder_ / "install");
  for (int id = 0; id < 14; ++id) {
    auto* s = dynamic_cast<ScriptedScreen*>(gApplication.GetScreen(id));
    ASSERT_NE(s, nullptr) << id;
    EXPECT_EQ(s->resets, 1) << id;
  }
  EXPECT_EQ(gApplication.currentScreen, ScreenLogo);
}

TEST_F(SpineTest, CompileOnlyLevelEndsAtStartUpAndLeavesFullScreen) {
  gApplication.screenFactory = [](int id) -> Screen* { return new ScriptedScreen(id); };
  // The stored settings ask for full screen; the settings file is missing,
  // so what is in memory stays.
  gSystemData.block.fullScreen = 1;
  EXPECT_EQ(BriselMain("2"), 0);
  const auto lines = platform_->RecordLines();
  // The recorded line proves that full screen was entered, so the false below means it was left
  // again and not that it was never on.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "fullscreen 1"), lines.end());
  EXPECT_FALSE(platform_->IsFullScreen());
  EXPECT_EQ(IsFullScreenMode(), 0);
  plat::HeadlessPlatform other;
  EXPECT_TRUE(other.AcquireInstanceLock(texts::kWindowTitle)) << "the lock was not given up";
}

TEST_F(SpineTest, CenterWindowPlacesTheClientAreaInTheMiddle) {
  const plat::WindowHandle w = platform_->CreateMainWindow(texts::kWindowTitle, MainWindowProc);
  gApplication.mainWindow = w;
  const struct {
    plat::DesktopMetrics m;
    // The outer rectangle is the 1024 x 768 client area plus the frame on both sides and the
    // caption on top. On 1920 x 1080 without a frame, left is (1920 - 1024) / 2 = 448 and top
    // (1080 - 768) / 2 = 156. With a frame of 3 and a caption of 20 it measures 1030 x 794 and
    // starts at -3, -23, partly off the desktop.
    plat::Rect outer;  // left, top, right, bottom
  } cases[] = {
      {{1920, 1080, 0, 0, 0}, {448, 156, 448 + 1024, 156 + 768}},
      {{1024, 768, 0, 0, 0}, {0, 0, 1024, 768}},
      // With a frame and a caption the client area still covers a 1024 x 768
      // desktop exactly.
      {{1024, 768, 3, 3, 20}, {-3, -23, -3 + 1030, -23 + 794}},
  };
  for (const auto& c : cases) {
    platform_->SetDesktopMetrics(c.m);
    gApplication.CenterWindow();
    const plat::Rect r = platform_->LastWindowRect();
    EXPECT_EQ(r.left, c.outer.left);
    EXPECT_EQ(r.top, c.outer.top);
    EXPECT_EQ(r.right, c.outer.right);
    EXPECT_EQ(r.bottom, c.outer.bottom);
  }
}

}  // namespace
}  // namespace spine_test
