// The SDL2 backend: window, picture, events, clock and message boxes.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sjis.h"

namespace plat {

std::unique_ptr<Platform> CreateSdlPlatform() { return std::make_unique<SdlPlatform>(); }

namespace {

// The engine reads a time of 0 as "never set"; starting well above it keeps
// the first minutes of a run clear of it too.
constexpr uint32_t kClockBase = 0x10000;
// Sleep services the OS queue at least this often.
constexpr uint32_t kSleepSlice = 5;
// No wait lasts longer than this, so a close request from a signal (which can
// only set a flag) is seen soon.
constexpr uint32_t kMaxWaitSlice = 100;
// A pump that keeps finding new events still returns to the loop.
constexpr int kMaxEventsPerPump = 4096;
// SDL's wheel steps become the desktop's notches of 120; anything beyond this
// many steps at once is noise and would overflow the message's 16 bits.
constexpr int kWheelDelta = 120;
constexpr int kMaxWheelSteps = 273;
constexpr int kMaxWindowSide = 16384;

constexpr size_t kImagePixels = size_t{kLogicalWidth} * kLogicalHeight;

bool IsLetterKey(int32_t k) { return k >= 'a' && k <= 'z'; }
bool IsDigitKey(int32_t k) { return k >= '0' && k <= '9'; }

}  // namespace

// ---------------------------------------------------------------- key codes

namespace sdl {

uint32_t VirtualKeyFromSdl(int32_t keycode, int32_t scancode) {
  if (IsLetterKey(keycode)) return static_cast<uint32_t>('A' + (keycode - 'a'));
  if (IsDigitKey(keycode)) return static_cast<uint32_t>(keycode);
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return kVkNumpad0 + 1 + static_cast<uint32_t>(keycode - SDLK_KP_1);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return kVkF1 + static_cast<uint32_t>(keycode - SDLK_F1);
  switch (keycode) {
    case SDLK_KP_0: return kVkNumpad0;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kVkControl;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kVkShift;
    case SDLK_LALT:
    case SDLK_RALT: return kVkMenu;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_END: return kVkEnd;
    case SDLK_HOME: return kVkHome;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_INSERT: return kVkInsert;
    case SDLK_DELETE: return kVkDelete;
    // The rest of the numeric keypad, with the desktop's codes.
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    default: break;
  }
  // The layout gave no Latin letter or digit: the key's position decides.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<uint32_t>('A' + (scancode - SDL_SCANCODE_A));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<uint32_t>('1' + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

}  // namespace sdl

// ------------------------------------------------------------ construction

SdlPlatform::SdlPlatform(const Options& options)
    : options_(options), image_(kImagePixels, 0xFF000000u) {
  // SDL would turn SIGINT and SIGTERM into a quit event that only a pump sees;
  // ours go straight to the close request instead.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is scaled in full screen; smooth scaling reads better than
  // doubled pixels at the desktop's odd ratios.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // The engine paces its own frames; a present never waits for the display.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "brisel: SDL could not start: %s\n", SDL_GetError());
    return;
  }
  started_ = true;
  const Uint32 type = SDL_RegisterEvents(1);
  wakeEventType_ = type != static_cast<Uint32>(-1) ? type : static_cast<uint32_t>(SDL_USEREVENT);
  InstallCloseSignalHandlers();
}

SdlPlatform::~SdlPlatform() {
  DestroyRenderer();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (started_) SDL_Quit();
}

// -------------------------------------------------------------------- clock

uint32_t SdlPlatform::Now() {
  return SkipZeroTime(static_cast<uint32_t>(kClockBase + SDL_GetTicks64()));
}

void SdlPlatform::Sleep(uint32_t ms) {
  // Events are only moved into SDL's queue here, not taken: the next pump
  // translates them in order.
  const uint32_t deadline = Now() + ms;
  if (started_) SDL_PumpEvents();
  for (;;) {
    const uint32_t left = TimeUntil(Now(), deadline);
    if (left == 0) break;
    SDL_Delay(std::min(left, kSleepSlice));
    if (started_) SDL_PumpEvents();
  }
}

// ------------------------------------------------------------------- window

WindowHandle SdlPlatform::CreateMainWindow(const char* titleSjis, WindowProc proc) {
  if (!started_) return kNoWindow;
  const std::string title = sjis::ToUtf8(titleSjis ? titleSjis : "");
  if (window_) {
    SDL_SetWindowTitle(window_, title.c_str());
    return Platform::CreateMainWindow(titleSjis, proc);
  }
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (fullScreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kLogicalWidth,
                             kLogicalHeight, flags);
  if (!window_) {
    std::fprintf(stderr, "brisel: cannot create the window: %s\n", SDL_GetError());
    return kNoWindow;
  }
  windowId_ = SDL_GetWindowID(window_);
  if (!CreateRenderer()) {
    std::fprintf(stderr, "brisel: cannot draw into the window: %s\n", SDL_GetError());
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    windowId_ = 0;
    return kNoWindow;
  }
  return Platform::CreateMainWindow(titleSjis, proc);
}

bool SdlPlatform::CreateRenderer() {
  if (!options_.windowSurface) {
    // Never SDL_RENDERER_PRESENTVSYNC (see the hint above).
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_) {
    surfaceMode_ = false;
    SDL_RenderSetLogicalSize(renderer_, kLogicalWidth, kLogicalHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kLogicalWidth,
                                 kLogicalHeight);
    if (texture_) {
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
      SDL_UpdateTexture(texture_, nullptr, image_.data(), kLogicalWidth * 4);
      return true;
    }
    // A renderer that cannot hold the picture is no better than none.
    DestroyRenderer();
  }
  surfaceMode_ = true;
  return BuildSurfaceRenderer();
}

bool SdlPlatform::BuildSurfaceRenderer() {
  // The window's surface goes away whenever the window changes size, and the
  // renderer drawing into it with it; both are made again for the new size.
  DestroyRenderer();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  renderer_ = SDL_CreateSoftwareRenderer(surface);
  if (!renderer_) return false;
  SDL_RenderSetLogicalSize(renderer_, kLogicalWidth, kLogicalHeight);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kLogicalWidth,
                               kLogicalHeight);
  if (!texture_) {
    DestroyRenderer();
    return false;
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  SDL_UpdateTexture(texture_, nullptr, image_.data(), kLogicalWidth * 4);
  SDL_GetWindowSize(window_, &surfaceW_, &surfaceH_);
  return true;
}

void SdlPlatform::DestroyRenderer() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

void SdlPlatform::OnWindowShown(WindowHandle) {
  if (!window_) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  RenderPicture();
}

void SdlPlatform::OnWindowHidden(WindowHandle) {
  if (window_) SDL_HideWindow(window_);
}

void SdlPlatform::OnWindowRect(WindowHandle, int x, int y, int width, int height) {
  if (!window_) return;
  // Frames and caption are reported as 0, so the outer rectangle is the
  // client area; in full screen SDL keeps it for the return to a window.
  const DesktopMetrics m = GetDesktopMetrics();
  const int w = std::clamp(width - 2 * m.frameX, 1, kMaxWindowSide);
  const int h = std::clamp(height - 2 * m.frameY - m.caption, 1, kMaxWindowSide);
  SDL_SetWindowPosition(window_, x, y);
  SDL_SetWindowSize(window_, w, h);
  RenderPicture();
}

DesktopMetrics SdlPlatform::GetDesktopMetrics() {
  DesktopMetrics m;
  m.screenWidth = kLogicalWidth;
  m.screenHeight = kLogicalHeight;
  if (!started_) return m;
  int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (display < 0) display = 0;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    m.screenWidth = mode.w;
    m.screenHeight = mode.h;
  }
  return m;
}

bool SdlPlatform::SetFullScreen(bool on) {
  if (!started_) return false;
  // Before the window exists the wish is kept and the window made that way.
  if (window_) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      std::fprintf(stderr, "brisel: cannot %s full screen: %s\n", on ? "enter" : "leave", SDL_GetError());
      return false;
    }
  }
  fullScreen_ = on;
  RenderPicture();
  return true;
}

void SdlPlatform::DisableTextInput(WindowHandle) {
  if (started_) SDL_StopTextInput();
}

// ------------------------------------------------------------------ picture

void SdlPlatform::Present(WindowHandle window, const FrameView& frame, const Rect& rect) {
  if (window == kNoWindow || window != mainWindow_ || !window_) return;
  const int bytes = frame.bitsPerPixel == 16 ? 2 : frame.bitsPerPixel == 32 ? 4 : 0;
  if (!frame.pixels || bytes == 0 || frame.width <= 0 || frame.height <= 0 ||
      frame.pitch < frame.width * bytes) {
    return;
  }
  const int left = std::max(rect.left, 0);
  const int top = std::max(rect.top, 0);
  const int right = std::min({rect.right, frame.width, kLogicalWidth});
  const int bottom = std::min({rect.bottom, frame.height, kLogicalHeight});
  if (left < right && top < bottom) {
    const auto* base = static_cast<const unsigned char*>(frame.pixels);
    for (int y = top; y < bottom; ++y) {
      const unsigned char* row = base + static_cast<size_t>(y) * static_cast<size_t>(frame.pitch);
      uint32_t* dst = &image_[static_cast<size_t>(y) * kLogicalWidth];
      if (bytes == 4) {
        for (int x = left; x < right; ++x) {
          uint32_t v;
          std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
          dst[x] = 0xFF000000u | (v & 0x00FFFFFFu);
        }
      } else {
        for (int x = left; x < right; ++x) {
          uint16_t v;
          std::memcpy(&v, row + static_cast<size_t>(x) * 2, 2);
          // Each 5-bit channel is widened so that 31 becomes 255, not 248.
          const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
          dst[x] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
        }
      }
    }
    if (texture_) {
      const SDL_Rect changed{left, top, right - left, bottom - top};
      SDL_UpdateTexture(texture_, &changed, &image_[static_cast<size_t>(top) * kLogicalWidth + left],
                        kLogicalWidth * 4);
    }
  }
  RenderPicture();
}

void SdlPlatform::RenderPicture() {
  if (!window_) return;
  if (surfaceMode_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if ((w != surfaceW_ || h != surfaceH_ || !renderer_) && !BuildSurfaceRenderer()) return;
  }
  if (!renderer_ || !texture_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  // A playing movie is drawn here, over the picture, at every present.
  SDL_RenderPresent(renderer_);
  if (surfaceMode_) SDL_UpdateWindowSurface(window_);
}

// ------------------------------------------------------------------- events

void SdlPlatform::PumpEvents() {
  if (!started_) return;
  SDL_Event event;
  for (int n = 0; n < kMaxEventsPerPump && SDL_PollEvent(&event); ++n) Translate(event);
  // Cleared only after the drain: a Wake during it needs no event of its own,
  // as the loop looks at the queue and the timers after this pump anyway.
  wakePending_.store(false);
}

void SdlPlatform::MovePointer(int x, int y) {
  int lx = x, ly = y;
  bool inside;
  if (surfaceMode_) {
    // A renderer on a surface knows no window, so SDL leaves the position in
    // window pixels.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    inside = MapToLogical(w, h, x, y, &lx, &ly);
  } else {
    // A renderer made for the window has SDL scale mouse positions to its
    // logical size already; the letterbox bars give positions off the picture.
    inside = x >= 0 && y >= 0 && x < kLogicalWidth && y < kLogicalHeight;
  }
  FeedMouseMove(lx, ly, inside);
}

void SdlPlatform::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      RequestClose();
      return;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != windowId_) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestClose();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          RenderPicture();
          PostMessage(mainWindow_, kMsgPaint, 0, 0);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          RenderPicture();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
          FeedFocus(true);
          // Shift or Ctrl may have changed while another window had the keys.
          const SDL_Keymod mod = SDL_GetModState();
          FeedModifiers((mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0);
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
          FeedFocus(false);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          FeedMouseMove(-1, -1, false);
          break;
        default:
          // Entering sends nothing: the motion that follows places the pointer.
          break;
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.windowID != windowId_ && event.key.windowID != 0) return;
      const SDL_Keysym& key = event.key.keysym;
      const uint32_t vk = sdl::VirtualKeyFromSdl(key.sym, key.scancode);
      FeedKey(vk, event.type == SDL_KEYDOWN, (key.mod & KMOD_ALT) != 0, event.key.repeat != 0);
      // After the key: releasing one Shift while the other is held leaves
      // Shift held.
      FeedModifiers((key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0);
      return;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.windowID != windowId_) return;
      MovePointer(event.motion.x, event.motion.y);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.windowID != windowId_) return;
      int button;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = 0; break;
        case SDL_BUTTON_RIGHT: button = 1; break;
        case SDL_BUTTON_MIDDLE: button = 2; break;
        default: return;
      }
      MovePointer(event.button.x, event.button.y);
      FeedMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.windowID != windowId_) return;
      int steps = std::clamp(static_cast<int>(event.wheel.y), -kMaxWheelSteps, kMaxWheelSteps);
      // "Natural" scrolling reports the fingers' direction; the engine wants
      // the wheel's.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      FeedWheel(steps * kWheelDelta);
      return;
    }
    default:
      // Wake events, text input and the rest have done their part by arriving.
      return;
  }
}

void SdlPlatform::WaitEvents(uint32_t timeoutMs) {
  const uint32_t wait = std::min(timeoutMs, kMaxWaitSlice);
  if (wait == 0 || CloseRequested()) return;
  if (!started_) {
    std::unique_lock<std::mutex> lock(fallbackLock_);
    fallbackWake_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return fallbackWoken_; });
    fallbackWoken_ = false;
    return;
  }
  // A null event leaves what arrives in the queue, for the next pump.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
}

void SdlPlatform::Wake() {
  if (!started_) {
    {
      std::lock_guard<std::mutex> lock(fallbackLock_);
      fallbackWoken_ = true;
    }
    fallbackWake_.notify_one();
    return;
  }
  // One wake event in SDL's queue is enough, however many posts come: a
  // thread posting fast must not crowd out the user's input.
  if (wakePending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEventType_;
  if (SDL_PushEvent(&event) != 1) wakePending_.store(false);
}

// ------------------------------------------------------------ message boxes

int SdlPlatform::MessageBox(WindowHandle, const char* textSjis, const char* captionSjis, uint32_t type) {
  const std::string text = sjis::ToUtf8(textSjis ? textSjis : "");
  const std::string caption = sjis::ToUtf8(captionSjis ? captionSjis : "");

  // Buttons left to right; the first answers Enter, the last Escape (and a
  // box closed without an answer).
  SDL_MessageBoxButtonData buttons[2] = {};
  int count = 1;
  const uint32_t kind = type & 0x0F;
  if (kind == kMbOkCancel) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "OK"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "Cancel"};
    count = 2;
  } else if (kind == kMbYesNo) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"};
    count = 2;
  } else {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"};
  }

  Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  switch (type & 0xF0) {
    case kMbIconError: flags |= SDL_MESSAGEBOX_ERROR; break;
    case kMbIconWarning: flags |= SDL_MESSAGEBOX_WARNING; break;
    default: flags |= SDL_MESSAGEBOX_INFORMATION; break;
  }

  // The dummy and offscreen drivers have no display; SDL would still try the
  // X server behind them, and a box nobody sees would block a test run.
  const char* driver = started_ ? SDL_GetCurrentVideoDriver() : nullptr;
  const bool display = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
  if (display) {
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.window = (window_ && visible_) ? window_ : nullptr;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = count;
    box.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) {
      return pressed >= 0 ? pressed : buttons[count - 1].buttonid;
    }
    std::fprintf(stderr, "brisel: cannot show a message box: %s\n", SDL_GetError());
  }
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  return buttons[0].buttonid;
}

}  // namespace plat
