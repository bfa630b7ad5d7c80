// The SDL backend under SDL's dummy video driver: the window, the picture,
// the loop's wake-ups and timers, and the translation of SDL's events, fed
// through SDL's own queue. Every case runs with the renderer SDL picks and
// with the software renderer on the window's surface, whose mouse positions
// the backend maps back itself.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_platform.h"

using namespace plat;

namespace {

// Drives the backend from both ends: a case pushes raw SDL events or calls the platform directly,
// pulls the translated messages back out with Drain, and compares them with a table of expected
// values. Each fixture case gets a platform and window of its own from SetUp, and the static
// current_ leads the plain-function window procedure back to the running fixture. Cases that count
// messages drain the queue first, because showing or resizing the window can queue messages of its
// own. Drawing is checked twice, in the image the platform keeps and in the pixels read back from
// the renderer. The tests after the fixture build their own platform, or none, for the termination
// signal, the key table and the message box.
constexpr uint32_t kAppMsg = kMsgApp + 1;

// One call of the window procedure, stored by Proc in order of arrival. The window handle is left
// out, since a fixture has one window.
struct Seen {
  uint32_t code;
  uintptr_t wparam;
  intptr_t lparam;
};

// The bool parameter goes straight into Options::windowSurface, so true draws through the window's
// surface and false leaves the renderer to SDL. A fatal failure in SetUp makes gtest skip the case
// body, which is why the cases use p_ and window_ without checking them.
class SdlBackend : public ::testing::TestWithParam<bool> {
 protected:
  // Order matters here: p_ and current_ are both set before CreateMainWindow, because Proc uses
  // them without a null check and must find them if it is called while the window is being
  // created.
  void SetUp() override {
    // A driver named from outside (x11 under a virtual display) is kept.
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    SdlPlatform::Options options;
    options.windowSurface = GetParam();
    p_ = std::make_unique<SdlPlatform>(options);
    ASSERT_TRUE(p_->Started()) << SDL_GetError();
    current_ = this;
    // "テスト"
    window_ = p_->CreateMainWindow("\x83\x65\x83\x58\x83\x67", &SdlBackend::Proc);
    ASSERT_NE(window_, kNoWindow);
    ASSERT_NE(p_->NativeWindow(), nullptr);
    if (GetParam()) {
      ASSERT_TRUE(p_->DrawsToWindowSurface());
    }
    windowId_ = SDL_GetWindowID(p_->NativeWindow());
  }
  void TearDown() override {
    p_.reset();
    current_ = nullptr;
  }

  // Static, because the window takes a plain function; current_ supplies the fixture. The call is
  // recorded before DefWindowProc runs, so a message sent from inside the default handling lands
  // after the one that caused it. The close test depends on that order when it looks at
  // seen_.back().
  static intptr_t Proc(WindowHandle w, uint32_t code, uintptr_t wp, intptr_t lp) {
    SdlBackend* t = current_;
    t->seen_.push_back(Seen{code, wp, lp});
    return t->p_->DefWindowProc(w, code, wp, lp);
  }

  // Everything waiting, without waiting; the window's own paint requests
  // (showing it, resizing it) are left out unless asked for.
  std::vector<Message> Drain(bool withPaint = false) {
    // Messages are taken off the queue but not dispatched, so Proc does not see them from here.
    // The flag only decides what is returned: paint requests are consumed either way.
    std::vector<Message> got;
    Message m;
    while (p_->PeekMessage(&m)) {
      if (m.code != kMsgPaint || withPaint) got.push_back(m);
    }
    return got;
  }
  // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
  // value on error, hence the comparison with 1. SDL copies the event, so the local may go away.
  // The ASSERT leaves only this helper, not the case that called it.
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId_;
    e.window.event = what;
    Push(e);
  }
  void PushKey(Uint32 type, SDL_Keycode sym, Uint16 mod, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = windowId_;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    // The scancode is looked up from the keycode in SDL's current layout, so callers name only the
    // key. Pairs that disagree, such as AZERTY's, are tested directly on VirtualKeyFromSdl
    // instead.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    Push(e);
  }
  void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId_;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  void PushButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = windowId_;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  // Row-major with no bounds check: (19, 9) is word 9 * 1024 + 19 = 9235. The word includes the
  // top byte, so callers compare against 0xFF in it.
  uint32_t Pixel(int x, int y) const { return p_->KeptImage()[y * kLogicalWidth + x]; }
  // What the window shows at a logical pixel of a 1024 x 768 window.
  uint32_t Shown(int x, int y) {
    uint32_t v = 0;
    const SDL_Rect r{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(p_->NativeRenderer(), &r, SDL_PIXELFORMAT_ARGB8888, &v, 4), 0) << SDL_GetError();
    // The top byte is dropped because only the colour is compared. Expected values must therefore
    // be plain RGB, unlike those for Pixel.
    return v & 0x00FFFFFFu;
  }

  static inline SdlBackend* current_ = nullptr;
  std::unique_ptr<SdlPlatform> p_;
  WindowHandle window_ = kNoWindow;
  // SDL events name their window by this id, not by pointer, so every event a helper builds
  // carries it.
  Uint32 windowId_ = 0;
  std::vector<Seen> seen_;
};

// ----------------------------------------------------------------- window

TEST_P(SdlBackend, WindowIsTitledInUtf8HiddenUntilShownAndPlacedByItsOuterRect) {
  SDL_Window* w = p_->NativeWindow();
  // SetUp passed the title as six Shift-JIS bytes; SDL wants UTF-8, where the same three
  // characters take nine.
  EXPECT_STREQ(SDL_GetWindowTitle(w), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w, &cw, &ch);
  EXPECT_EQ(cw, kLogicalWidth);
  EXPECT_EQ(ch, kLogicalHeight);
  EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN, 0u);
  p_->ShowMainWindow(window_);
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN, 0u);

  const DesktopMetrics m = p_->GetDesktopMetrics();
  EXPECT_GT(m.screenWidth, 0);
  EXPECT_GT(m.screenHeight, 0);
  EXPECT_EQ(m.frameX + m.frameY + m.caption, 0);  // so the outer rect is the client area
  p_->SetWindowRect(window_, 30, 40, 800, 600);
  SDL_GetWindowSize(w, &cw, &ch);
  EXPECT_EQ(cw, 800);
  EXPECT_EQ(ch, 600);

  p_->HideWindow(window_);
  EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN, 0u);
}

TEST_P(SdlBackend, FullScreenIsTheDesktopAtItsOwnMode) {
  p_->ShowMainWindow(window_);
  ASSERT_TRUE(p_->SetFullScreen(true));
  EXPECT_TRUE(p_->IsFullScreen());
  const Uint32 flags = SDL_GetWindowFlags(p_->NativeWindow());
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so a plain non-zero test
  // would also accept a full screen that changes the display mode. Comparing the whole mask tells
  // the two apart.
  EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  Drain();
  const DesktopMetrics m = p_->GetDesktopMetrics();
  int w = 0, h = 0;
  SDL_GetWindowSize(p_->NativeWindow(), &w, &h);
  EXPECT_EQ(w, m.screenWidth);
  EXPECT_EQ(h, m.screenHeight);
  // A pointer on the desktop lands on the logical pixel under it.
  int lx = -1, ly = -1;
  ASSERT_TRUE(MapToLogical(w, h, w / 2, h / 3, &lx, &ly));
  PushMotion(w / 2, h / 3);
  Drain();
  // Starts at -2, a value that is neither a logical pixel nor the -1 for outside, so an output
  // left unwritten shows up as a failure.
  int cx = -2, cy = -2;
  p_->GetCursorPos(window_, &cx, &cy);
  EXPECT_EQ(cx, lx);
  EXPECT_EQ(cy, ly);

  ASSERT_TRUE(p_->SetFullScreen(false));
  EXPECT_FALSE(p_->IsFullScreen());
  EXPECT_EQ(SDL_GetWindowFlags(p_->NativeWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

// ---------------------------------------------------------------- picture

TEST_P(SdlBackend, PresentCopiesOnlyTheClippedRectangleOfA32BitFrame) {
  // Larger than the picture, with junk in the unused top byte.
  constexpr int kW = 1100, kH = 800;
  // Rows are 1100 pixels (4400 bytes) apart while the picture is 1024 wide, so a copy that stepped
  // by the picture's width instead of the frame's stride would shear the image and fail.
  std::vector<uint32_t> back(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) back[static_cast<size_t>(y) * kW + x] = 0xAB000000u | ((x * 7 + y * 13) & 0xFFFFFF);
  }
  const FrameView frame{back.data(), kW, kH, kW * 4, 32};
  // The kept image holds the frame's colour with the top byte forced to FF. At (19, 9) the frame
  // has 19 * 7 + 9 * 13 = 250, stored as 0xAB0000FA, and the kept pixel must be 0xFF0000FA.
  auto expected = [&](int x, int y) { return 0xFF000000u | (back[static_cast<size_t>(y) * kW + x] & 0xFFFFFF); };

  // The rectangle is given as left, top, right, bottom, with right and bottom exclusive. The
  // negative corner is cut to (0, 0), the last pixel copied is (19, 9), and column 20 and row 10
  // stay black.
  p_->Present(window_, frame, Rect{-5, -5, 20, 10});
  EXPECT_EQ(Pixel(0, 0), expected(0, 0));
  EXPECT_EQ(Pixel(19, 9), expected(19, 9));
  EXPECT_EQ(Pixel(20, 0), 0xFF000000u);  // right of the rectangle
  EXPECT_EQ(Pixel(0, 10), 0xFF000000u);  // below it
  EXPECT_EQ(Shown(19, 9), expected(19, 9) & 0xFFFFFF);
  EXPECT_EQ(Shown(20, 0), 0u);

  // A rectangle reaching past the picture is cut at its edge.
  p_->Present(window_, frame, Rect{1000, 760, 5000, 5000});
  EXPECT_EQ(Pixel(1023, 767), expected(1023, 767));
  EXPECT_EQ(Pixel(999, 767), 0xFF000000u);
  EXPECT_EQ(Shown(1023, 767), expected(1023, 767) & 0xFFFFFF);

  // Frames that cannot be read change nothing.
  const std::vector<uint32_t> before(p_->KeptImage(), p_->KeptImage() + kLogicalWidth * kLogicalHeight);
  const Rect all{0, 0, kLogicalWidth, kLogicalHeight};
  // In order: no pixels, a depth other than 16 or 32, a stride one byte shorter than a row (4399
  // against 4400), and no width. Each is presented over the whole picture, most of which is still
  // black, so a frame accepted by mistake would alter the kept image.
  const FrameView bad[] = {
      {nullptr, kW, kH, kW * 4, 32},
      {back.data(), kW, kH, kW * 4, 24},
      {back.data(), kW, kH, kW * 4 - 1, 32},
      {back.data(), 0, kH, kW * 4, 32},
  };
  for (const FrameView& f : bad) p_->Present(window_, f, all);
  p_->Present(window_, frame, Rect{50, 50, 40, 60});  // inverted
  EXPECT_TRUE(std::equal(before.begin(), before.end(), p_->KeptImage()));
}

TEST_P(SdlBackend, PresentWidensEachChannelOfA16BitFrame) {
  struct Case {
    uint16_t rgb555;
    uint32_t rgb;
  };
  // The expected values fit widening five bits to eight by repeating the top three bits at the
  // bottom. 0x4210 holds 16 in each channel: 16 * 8 + 16 / 4 = 132, or 0x84. 0x2D6B holds 11: 88 +
  // 2 = 90, or 0x5A. A bare shift would turn full white into F8F8F8.
  const Case cases[] = {
      {0x7FFF, 0xFFFFFF}, {0x0000, 0x000000}, {0x7C00, 0xFF0000}, {0x03E0, 0x00FF00},
      {0x001F, 0x0000FF}, {0x4210, 0x848484}, {0x0421, 0x080808}, {0x2D6B, 0x5A5A5A},
  };
  constexpr int kRow = 100;
  // The frame is white outside the test pixels, so anything copied beyond the rectangle shows up
  // against the black that the last two checks expect.
  std::vector<uint16_t> back(static_cast<size_t>(kLogicalWidth) * kLogicalHeight, 0x7FFF);
  int n = 0;
  for (const Case& c : cases) back[static_cast<size_t>(kRow) * kLogicalWidth + n++] = c.rgb555;
  const FrameView frame{back.data(), kLogicalWidth, kLogicalHeight, kLogicalWidth * 2, 16};
  // After the loop above n is 8, so the rectangle covers columns 0 to 7 of row 100 and nothing
  // else.
  p_->Present(window_, frame, Rect{0, kRow, n, kRow + 1});
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(Pixel(i, kRow), 0xFF000000u | cases[i].rgb) << "case " << i;
    EXPECT_EQ(Shown(i, kRow), cases[i].rgb) << "case " << i;
  }
  EXPECT_EQ(Pixel(n, kRow), 0xFF000000u);
  EXPECT_EQ(Pixel(0, kRow + 1), 0xFF000000u);
}

// ------------------------------------------------------------------- loop

TEST_P(SdlBackend, PostFromAnotherThreadWakesGetMessage) {
  p_->ShowMainWindow(window_);
  Drain();
  const uint32_t start = p_->Now();
  // The delay gives this thread time to block in GetMessage, so the post has to end a wait rather
  // than be found already queued.
  std::thread poster([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    p_->PostMessage(window_, kAppMsg, 5, 6);
  });
  Message m;
  // Showing the window can still produce paint requests; they are skipped until the first other
  // message.
  do {
    ASSERT_EQ(p_->GetMessage(&m), 1);
  } while (m.code == kMsgPaint);
  poster.join();
  EXPECT_EQ(m.code, kAppMsg);
  EXPECT_EQ(m.wparam, 5u);
  EXPECT_EQ(m.lparam, 6);
  // Woken by the post, not by a wait running out over and over.
  EXPECT_LT(p_->Now() - start, 1000u);
}

TEST_P(SdlBackend, WindowTimerTicksAndAnEmptyPollReturnsAtOnce) {
  Drain();
  const uint32_t start = p_->Now();
  ASSERT_TRUE(p_->SetTimer(window_, 7, 20));
  Message m;
  do {
    ASSERT_EQ(p_->GetMessage(&m), 1);
  } while (m.code == kMsgPaint);
  EXPECT_EQ(m.code, kMsgTimer);
  EXPECT_EQ(m.wparam, 7u);
  // The start time was read before SetTimer, so a tick can't arrive earlier than the full 20 ms
  // period. The unsigned difference stays right even if the clock wraps in between.
  EXPECT_GE(p_->Now() - start, 20u);
  EXPECT_TRUE(p_->KillTimer(window_, 7));

  // Runs after KillTimer, so a tick that had already fallen due is removed together with waiting
  // paints. Otherwise the PeekMessage below could rightly return one of them.
  Drain(true);
  const uint32_t before = p_->Now();
  EXPECT_FALSE(p_->PeekMessage(&m));
  EXPECT_LT(p_->Now() - before, 50u);
}

TEST_P(SdlBackend, SleepKeepsTimeAndLeavesEventsForThePump) {
  Drain();
  const uint32_t t0 = p_->Now();
  EXPECT_NE(t0, 0u);
  // Queued before the sleep: a Sleep that pumped events and threw them away would lose this key,
  // and the Drain afterwards would come back empty.
  PushKey(SDL_KEYDOWN, SDLK_a, KMOD_NONE, false);
  p_->Sleep(30);
  const uint32_t t1 = p_->Now();
  EXPECT_GE(t1 - t0, 30u);
  EXPECT_LT(t1 - t0, 1000u);
  const auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kMsgKeyDown);
  EXPECT_EQ(got[0].wparam, 0x41u);
}

// ----------------------------------------------------------------- events

TEST_P(SdlBackend, KeysBecomeKeyMessagesAndOsRepeatsAreDropped) {
  Drain();
  struct Case {
    Uint32 type;
    SDL_Keycode sym;
    Uint16 mod;
    bool repeat;
    uint32_t code;  // kMsgNull: nothing is sent
    uint32_t vk;
  };
  // The rows run in order on one platform, so each release follows its press. Alt turns the F4
  // press into a system key message, while its release stays a plain key-up. Caps Lock has no
  // virtual key, so its press yields nothing.
  const Case cases[] = {
      {SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, false, kMsgKeyDown, kVkReturn},
      {SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, true, kMsgNull, 0},
      {SDL_KEYUP, SDLK_RETURN, KMOD_NONE, false, kMsgKeyUp, kVkReturn},
      {SDL_KEYDOWN, SDLK_F4, KMOD_LALT, false, kMsgSysKeyDown, kVkF4},
      {SDL_KEYUP, SDLK_F4, KMOD_LALT, false, kMsgKeyUp, kVkF4},
      {SDL_KEYDOWN, SDLK_KP_5, KMOD_NONE, false, kMsgKeyDown, kVkNumpad0 + 5},
      {SDL_KEYUP, SDLK_KP_5, KMOD_NONE, false, kMsgKeyUp, kVkNumpad0 + 5},
      {SDL_KEYDOWN, SDLK_CAPSLOCK, KMOD_NONE, false, kMsgNull, 0},
  };
  for (const Case& c : cases) {
    PushKey(c.type, c.sym, c.mod, c.repeat);
    // Draining after every row ties the result to that one event, so a stray extra message is
    // blamed on the right key.
    const auto got = Drain();
    const std::string what = std::string(SDL_GetKeyName(c.sym)) + (c.type == SDL_KEYDOWN ? " down" : " up");
    if (c.code == kMsgNull) {
      EXPECT_TRUE(got.empty()) << what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0].code, c.code) << what;
    EXPECT_EQ(got[0].wparam, c.vk) << what;
    EXPECT_EQ(got[0].window, window_) << what;
  }
}

TEST_P(SdlBackend, MousePositionsAreLogicalPixelsThroughTheLetterbox) {
  struct Case {
    int windowW, windowH;
    int x, y;      // window pixels
    int lx, ly;    // logical, (-1, -1) outside the picture
  };
  // The picture keeps its shape at the smaller of the two scales and is centred. For 3072 x 1536
  // the scales are 3 and 2, so it is drawn at 2 as 2048 x 1536 with 512 left over on each side.
  // Window pixel (714, 104) becomes ((714 - 512) / 2, 104 / 2) = (101, 52), and x = 2600 lies past
  // the right edge at 2560.
  const Case cases[] = {
      {1024, 768, 10, 20, 10, 20},
      {2048, 1536, 200, 100, 100, 50},
      {3072, 1536, 714, 104, 101, 52},   // bars of 512 left and right
      {3072, 1536, 100, 100, -1, -1},    // in the left bar
      {3072, 1536, 2600, 100, -1, -1},   // in the right bar
      {1024, 1536, 10, 404, 10, 20},     // bars of 384 above and below
      {1024, 1536, 10, 300, -1, -1},
  };
  for (const Case& c : cases) {
    p_->SetWindowRect(window_, 0, 0, c.windowW, c.windowH);
    // Clears what the resize queued, so that the next Drain holds the result of the motion alone.
    Drain();
    PushMotion(c.x, c.y);
    const auto got = Drain();
    const std::string what = std::to_string(c.windowW) + "x" + std::to_string(c.windowH) + " at " +
                             std::to_string(c.x) + "," + std::to_string(c.y);
    int cx = -2, cy = -2;
    p_->GetCursorPos(window_, &cx, &cy);
    EXPECT_EQ(cx, c.lx) << what;
    EXPECT_EQ(cy, c.ly) << what;
    // Over a bar no move message is sent, yet the stored position must still change: the first bar
    // row follows one that left the pointer at (101, 52), and GetCursorPos has to report (-1, -1).
    if (c.lx >= 0) {
      ASSERT_EQ(got.size(), 1u) << what;
      EXPECT_EQ(got[0].code, kMsgMouseMove) << what;
      EXPECT_EQ(PointParamX(got[0].lparam), c.lx) << what;
      EXPECT_EQ(PointParamY(got[0].lparam), c.ly) << what;
    } else {
      EXPECT_TRUE(got.empty()) << what;
    }
  }
}

TEST_P(SdlBackend, ButtonsCarryTheirLogicalPositionAndLeavingPutsThePointerOutside) {
  p_->SetWindowRect(window_, 0, 0, 2048, 1536);
  Drain();
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 300);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 400, 300);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 400, 300);
  const auto got = Drain();
  // Three events give four messages: the first press arrives at a new position, so a mouse move
  // comes ahead of it. The other two happen at the same spot and add no move. At scale 2, (400,
  // 300) is logical (200, 150).
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].code, kMsgMouseMove);
  const uint32_t codes[] = {kMsgLButtonDown, kMsgLButtonUp, kMsgRButtonDown};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i + 1].code, codes[i]);
    EXPECT_EQ(PointParamX(got[i + 1].lparam), 200);
    EXPECT_EQ(PointParamY(got[i + 1].lparam), 150);
  }
  PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
  Drain();
  int cx = 0, cy = 0;
  p_->GetCursorPos(window_, &cx, &cy);
  EXPECT_EQ(cx, -1);
  EXPECT_EQ(cy, -1);
}

TEST_P(SdlBackend, WheelDeltaFollowsTheWheelNotTheFingers) {
  struct Case {
    int y;
    Uint32 direction;
    int delta;
  };
  // One notch is 120. SDL marks an event as flipped when the system has reversed the scroll
  // direction, so the sign is turned back: y = 1 flipped gives -120.
  const Case cases[] = {
      {1, SDL_MOUSEWHEEL_NORMAL, 120},
      {-2, SDL_MOUSEWHEEL_NORMAL, -240},
      {1, SDL_MOUSEWHEEL_FLIPPED, -120},
  };
  Drain();
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = windowId_;
    e.wheel.y = c.y;
    e.wheel.direction = c.direction;
    Push(e);
    const auto got = Drain();
    ASSERT_EQ(got.size(), 1u) << c.y;
    EXPECT_EQ(got[0].code, kMsgMouseWheel);
    EXPECT_EQ(WheelDelta(got[0].wparam), c.delta) << c.y;
  }
  // Sideways scrolling is not the engine's wheel.
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = windowId_;
  e.wheel.x = 3;
  Push(e);
  EXPECT_TRUE(Drain().empty());
}

TEST_P(SdlBackend, CloseBoxAndQuitTakeTheClosePath) {
  p_->ShowMainWindow(window_);
  // Both events must give the same message. SDL_QUIT names no window, yet the message has to carry
  // window_. The messages are drained but not dispatched, so the window survives the first round
  // for the second.
  for (bool quit : {false, true}) {
    Drain();
    if (quit) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      Push(e);
    } else {
      PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    }
    const auto got = Drain();
    ASSERT_EQ(got.size(), 1u) << (quit ? "quit" : "close box");
    EXPECT_EQ(got[0].code, kMsgClose);
    EXPECT_EQ(got[0].window, window_);
  }
  // The close message, passed on, hides the window and destroys it once.
  Message m{window_, kMsgClose, 0, 0};
  p_->DispatchMessage(m);
  // Guards the back() below, which is undefined on an empty vector.
  ASSERT_FALSE(seen_.empty());
  // Dispatching the close message calls Proc, whose DefWindowProc call leads to the destroy
  // message. As Proc records before passing on, destroy must be the last entry.
  EXPECT_EQ(seen_.back().code, kMsgDestroy);
  EXPECT_NE(SDL_GetWindowFlags(p_->NativeWindow()) & SDL_WINDOW_HIDDEN, 0u);
}

TEST_P(SdlBackend, ExposureAsksForAPaint) {
  Drain(true);
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  // Needs true: by default Drain filters out the very message this case is about.
  const auto got = Drain(true);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kMsgPaint);
  EXPECT_EQ(got[0].window, window_);
}

// Bool() supplies false and true, so each TEST_P of the fixture runs once per renderer. The lambda
// replaces the index in the test name; gtest requires these names to be unique.
INSTANTIATE_TEST_SUITE_P(Renderers, SdlBackend, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WindowSurface") : std::string("SdlRenderer");
                         });

// ---------------------------------------------------------------- signals

intptr_t QuietProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST(SdlSignals, TerminationSignalTakesTheClosePathOfAWaitingLoop) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  Install(CreateSdlPlatform());
  // The platform is installed globally, and an ASSERT returns early from the test. A destructor
  // uninstalls it on that path too, so it doesn't stay in place for later tests.
  struct Uninstaller {
    ~Uninstaller() { Uninstall(); }
  } uninstall;
  Platform& p = Get();
  const WindowHandle window = p.CreateMainWindow("signal", &QuietProc);
  ASSERT_NE(window, kNoWindow);
  Message m;
  while (p.PeekMessage(&m)) {
  }
  const uint32_t start = p.Now();
  // Raised while the loop sleeps in GetMessage with nothing scheduled: only
  // the bounded wait lets the loop see it.
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // raise delivers the signal to this thread, so it doesn't interrupt the main thread's wait.
    // SIGTERM ends the process by default, so the test also depends on a handler being in place by
    // now.
    std::raise(SIGTERM);
  });
  do {
    ASSERT_EQ(p.GetMessage(&m), 1);
  } while (m.code == kMsgPaint);
  signaller.join();
  EXPECT_EQ(m.code, kMsgClose);
  EXPECT_EQ(m.window, window);
  EXPECT_LT(p.Now() - start, 1000u);
}

// ------------------------------------------------------------ key codes

TEST(SdlKeyCodes, SdlKeysMapToVirtualKeys) {
  struct Case {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint32_t vk;
  };
  // A letter's virtual key is its upper-case code, so 'a' (0x61) gives 0x41. Keypad digits count
  // up from 0x60 and function keys from 0x70, which puts F10 at 0x79. Left and right modifiers
  // share one code. The keycode is considered before the scancode: q on the A position gives 0x51,
  // not 0x41.
  const Case cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 0x41},
      {SDLK_z, SDL_SCANCODE_Z, 0x5A},
      {SDLK_q, SDL_SCANCODE_A, 0x51},  // AZERTY: the letter printed on the key wins
      {SDLK_0, SDL_SCANCODE_0, 0x30},
      {SDLK_9, SDL_SCANCODE_9, 0x39},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
      {SDLK_KP_1, SDL_SCANCODE_KP_1, 0x61},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
      {SDLK_LALT, SDL_SCANCODE_LALT, 18},
      {SDLK_RALT, SDL_SCANCODE_RALT, 18},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
      {SDLK_TAB, SDL_SCANCODE_TAB, 9},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
      {SDLK_END, SDL_SCANCODE_END, 35},
      {SDLK_HOME, SDL_SCANCODE_HOME, 36},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
      {SDLK_UP, SDL_SCANCODE_UP, 38},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
      {SDLK_F1, SDL_SCANCODE_F1, 0x70},
      {SDLK_F10, SDL_SCANCODE_F10, 0x79},
      {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0x6A},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0x6F},
      // Layouts without a Latin letter or digit on the key: its position.
      {0x0444, SDL_SCANCODE_A, 0x41},           // Cyrillic ef
      {SDLK_AMPERSAND, SDL_SCANCODE_1, 0x31},   // AZERTY digit row
      {0x00E0, SDL_SCANCODE_0, 0x30},           // AZERTY a-grave on the 0 key
      // Keys the engine has no code for.
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0},
      {SDLK_F13, SDL_SCANCODE_F13, 0},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdl::VirtualKeyFromSdl(c.sym, c.scancode), c.vk)
        << "keycode 0x" << std::hex << c.sym << " scancode " << std::dec << c.scancode;
  }
}

// ---------------------------------------------------------- message boxes

TEST(SdlMessageBox, WithoutADisplayPrintsTheBoxAndGivesTheFirstAnswer) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The driver is set with overwrite on here, where the fixture keeps one named from outside: the
  // box is printed only when there is no display, so a real driver must not slip in.
  SdlPlatform p;
  ASSERT_TRUE(p.Started());
  struct Case {
    uint32_t type;
    int answer;
  };
  // The first answer is OK for OK/Cancel and Yes for Yes/No. The icon bits are or-ed into the same
  // word and must not affect the choice.
  const Case cases[] = {
      {kMbOk, kIdOk},
      {kMbOk | kMbIconError, kIdOk},
      {kMbOkCancel | kMbIconWarning, kIdOk},
      {kMbYesNo | kMbIconQuestion, kIdYes},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    // caption "確認" (confirm), text "終了しますか" (quit?)
    const int answer = p.MessageBox(kNoWindow, "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9",
                                    "\x8A\x6D\x94\x46", c.type);
    // Ends the capture begun in this round; gtest allows only one stderr capture at a time, so the
    // next round could not start otherwise.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << "type " << c.type;
    // Caption and text go in as Shift-JIS and must be printed as UTF-8. They are searched for
    // rather than compared whole, so the layout around them is free to change.
    EXPECT_NE(printed.find("\xE7\xA2\xBA\xE8\xAA\x8D"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\xE7\xB5\x82\xE4\xBA\x86\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xE3\x81\x8B"),
              std::string::npos)
        << printed;
  }
}

}  // namespace
