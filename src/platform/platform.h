// The platform layer: the only code in the engine that talks to the operating
// system. The engine was written against a desktop with a window, a message
// loop, window timers, message boxes and a millisecond clock; this interface
// keeps the behaviour the engine relies on, with our own names and types.
//
// Two backends implement it: sdl/ (a real window) and headless/ (a manual
// clock, scripted input and frames kept in memory, for tests and batch runs).
// The shared behaviour (the message queue, window timers, input translation,
// key repeat, the single-instance lock) lives in the Platform base; a backend
// supplies the clock, the OS event pump, the wait, and the window itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- messages

using WindowHandle = uint32_t;  // 0 = none
constexpr WindowHandle kNoWindow = 0;

// Message codes keep the numbers the engine's window procedure switches on.
enum MessageCode : uint32_t {
  kMsgNull = 0x0000,
  kMsgDestroy = 0x0002,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgSysKeyDown = 0x0104,
  kMsgSysKeyUp = 0x0105,
  kMsgTimer = 0x0113,
  kMsgMouseMove = 0x0200,
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgMouseWheel = 0x020A,
  kMsgApp = 0x8000,
};

// Mouse-key flags carried in wparam of mouse messages.
enum MouseFlags : uint32_t {
  kMkLButton = 0x01,
  kMkRButton = 0x02,
  kMkShift = 0x04,
  kMkControl = 0x08,
  kMkMButton = 0x10,
};

// Virtual-key codes (letters 'A'..'Z' and digits '0'..'9' are their ASCII).
enum VirtualKey : uint32_t {
  kVkBack = 8,
  kVkTab = 9,
  kVkReturn = 13,
  kVkShift = 16,
  kVkControl = 17,
  kVkMenu = 18,  // Alt
  kVkEscape = 27,
  kVkSpace = 32,
  kVkPrior = 33,  // Page Up
  kVkNext = 34,   // Page Down
  kVkEnd = 35,
  kVkHome = 36,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
  kVkInsert = 45,
  kVkDelete = 46,
  kVkNumpad0 = 0x60,
  kVkF1 = 0x70,
  kVkF2 = 0x71,
  kVkF3 = 0x72,
  kVkF4 = 0x73,
  kVkF10 = 0x79,
  kVkF12 = 0x7B,
};

struct Message {
  WindowHandle window = kNoWindow;
  uint32_t code = kMsgNull;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// Packs a client position the way mouse messages carry it: x in the low
// 16 bits, y in the high 16 bits, both signed.
inline intptr_t MakePointParam(int x, int y) {
  return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
inline int PointParamX(intptr_t lp) { return static_cast<int16_t>(static_cast<uint32_t>(lp) & 0xFFFF); }
inline int PointParamY(intptr_t lp) { return static_cast<int16_t>((static_cast<uint32_t>(lp) >> 16) & 0xFFFF); }
// The wheel delta sits in the high word of wparam, signed; 120 is one notch.
inline int WheelDelta(uintptr_t wp) { return static_cast<int16_t>((static_cast<uint32_t>(wp) >> 16) & 0xFFFF); }

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam);

// ------------------------------------------------------------------ clock

// Wrap-safe deadline test: true once now is at or past the deadline.
inline bool DeadlineReached(uint32_t now, uint32_t deadline) {
  return static_cast<int32_t>(now - deadline) >= 0;
}
// Milliseconds left until the deadline, 0 when it has passed.
inline uint32_t TimeUntil(uint32_t now, uint32_t deadline) {
  return DeadlineReached(now, deadline) ? 0u : deadline - now;
}
// The engine treats a time of 0 as "never set", so a clock that wraps skips it.
inline uint32_t SkipZeroTime(uint32_t t) { return t != 0 ? t : 1u; }

// --------------------------------------------------------- message boxes

enum MessageBoxType : uint32_t {
  kMbOk = 0x00,
  kMbOkCancel = 0x01,
  kMbYesNo = 0x04,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
enum MessageBoxResult : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// ------------------------------------------------------------ misc types

struct DesktopMetrics {
  int screenWidth = 0;   // the desktop's size in pixels
  int screenHeight = 0;
  int frameX = 0;        // window frame width on each side
  int frameY = 0;        // window frame height on each side
  int caption = 0;       // caption bar height
};

struct LocalTime {
  int year = 0, month = 0, dayOfWeek = 0, day = 0;
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A back buffer handed to Present: 32-bit 0x00RRGGBB or 16-bit RGB555 pixels,
// rows top-down, pitch in bytes.
struct FrameView {
  const void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int bitsPerPixel = 32;  // 32 or 16
};

// Logical size of the game picture; full screen scales it to the desktop.
constexpr int kLogicalWidth = 1024;
constexpr int kLogicalHeight = 768;

// Maps a pixel of a window (or desktop) of windowW x windowH pixels showing
// the 1024 x 768 picture scaled to fit and centred (letterboxed) back to a
// logical pixel. False, with (-1, -1), when the pixel is outside the picture
// or the window has no size. A 1024 x 768 window maps one to one.
bool MapToLogical(int windowW, int windowH, int x, int y, int* lx, int* ly);

// ------------------------------------------------------------ the platform

class Platform {
 public:
  virtual ~Platform();

  // Clock: u32 milliseconds, monotonic, never 0. Sleep services the OS event
  // queue (events stay queued) while it waits.
  virtual uint32_t Now() = 0;
  virtual void Sleep(uint32_t ms) = 0;

  // Window. One main window; its procedure receives every message dispatched
  // to it. The title arrives as Shift-JIS.
  virtual WindowHandle CreateMainWindow(const char* titleSjis, WindowProc proc);
  virtual void ShowMainWindow(WindowHandle window);
  virtual void HideWindow(WindowHandle window);
  // Places the window by its outer rectangle (frame and caption included, as
  // DesktopMetrics describes them); the client area is what remains.
  virtual void SetWindowRect(WindowHandle window, int x, int y, int width, int height);
  virtual DesktopMetrics GetDesktopMetrics() = 0;
  // Full screen is the desktop at its own mode with the 1024 x 768 picture
  // scaled and letterboxed; pointer positions are mapped back.
  virtual bool SetFullScreen(bool on) = 0;
  virtual bool IsFullScreen() const = 0;
  // Text input (input methods) off for the window.
  virtual void DisableTextInput(WindowHandle window);
  // Focus: the game window is the active one.
  virtual bool IsActive(WindowHandle window);
  // Last logical pointer position in client pixels; (-1, -1) outside.
  virtual void GetCursorPos(WindowHandle window, int* x, int* y);
  // Copies the clipped rectangle of the back buffer into the window's image
  // and shows it; never waits for vertical sync.
  virtual void Present(WindowHandle window, const FrameView& frame, const Rect& rect) = 0;

  // Message queue. GetMessage waits for one message (1, or 0 for a quit
  // message, -1 on error); PeekMessage takes at most one without waiting.
  int GetMessage(Message* out);
  bool PeekMessage(Message* out);
  intptr_t DispatchMessage(const Message& message);
  // Thread-safe; wakes a waiting GetMessage; posted messages are never merged.
  bool PostMessage(WindowHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam);
  // Periodic window timers by id (at least 10 ms). At most one pending tick per
  // id, delivered only when no other message waits; setting an id again
  // replaces its period.
  bool SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs);
  bool KillTimer(WindowHandle window, uint32_t id);
  // What the window does with messages its procedure passes on: a close
  // request hides the window and sends it the destroy message; Alt+F4 asks
  // for a close.
  intptr_t DefWindowProc(WindowHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam);
  // Asks for the close path from outside the window (a signal, the OS's quit
  // request). Safe from a signal handler: it only sets a flag, which the next
  // pump turns into one kMsgClose for the main window (kept until one exists).
  void RequestClose();
  // True while a RequestClose has not yet become a close message.
  bool CloseRequested() const { return closeRequested_.load(); }

  // Draws a line of text (Shift-JIS) at (x, y) of the window's client area,
  // outside the game picture's own drawing (the compiler's progress line).
  // A backend without a way to show it does nothing.
  virtual void DrawStatusText(WindowHandle /*window*/, int /*x*/, int /*y*/, const char* /*textSjis*/) {}

  // Message box: caption and text in Shift-JIS; blocks until answered.
  virtual int MessageBox(WindowHandle owner, const char* textSjis, const char* captionSjis, uint32_t type) = 0;

  // Single instance: a lock on a file named after the window title in the
  // user's runtime folder (BRISEL_LOCK_DIR overrides it, for parallel tests).
  // False when another instance holds it.
  bool AcquireInstanceLock(const char* titleSjis);
  void ReleaseInstanceLock();
  std::string InstanceLockPath(const char* titleSjis) const;

  // Bits per pixel of the desktop: 32, or 16 with BRISEL_DEPTH=16; tests set it.
  int DesktopDepth() const { return desktopDepth_; }
  void SetDesktopDepth(int bits) { desktopDepth_ = bits; }

  // Native path of the running executable ("" when it cannot be read).
  virtual std::string ExecutablePath();
  bool SetWorkingFolder(const std::string& nativePath);
  virtual LocalTime GetLocalTime();

  // Counts of what the loop has done, for tests and the headless record.
  uint64_t DispatchedCount() const { return dispatched_; }

 protected:
  Platform();

  // Backend hooks. PumpEvents moves pending OS events into the queue through
  // the feeders below, without waiting. WaitEvents blocks until an OS event
  // arrives, Wake is called, or timeoutMs passes (UINT32_MAX: no timeout).
  // Wake may come from any thread and must be sticky: a Wake that lands
  // before the WaitEvents it is meant for still makes that wait return. A
  // signal cannot call Wake, so a wait without timeout should also give up
  // now and then (or watch CloseRequested()) for RequestClose to be seen.
  // The queue lock is never held while these run.
  virtual void PumpEvents() = 0;
  virtual void WaitEvents(uint32_t timeoutMs) = 0;
  virtual void Wake() = 0;
  virtual void OnWindowShown(WindowHandle) {}
  virtual void OnWindowHidden(WindowHandle) {}
  virtual void OnWindowRect(WindowHandle, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}

  // Feeders: the backend reports what the user did, in virtual-key codes and
  // logical client pixels; the base turns it into messages. Main thread only.
  //  - FeedKey: a down with alt held, or F10, is a sys key down (lparam bit 29
  //    set with alt); every up is a key up. The OS's repeats (osRepeat) are
  //    dropped; the base repeats the last key held itself. Shift and Ctrl
  //    keys also update the mouse flags.
  //  - FeedMouseButton: a down outside the window (pointer at (-1, -1)) only
  //    updates the held flags; an up is always sent.
  //  - FeedMouseMove: a move message only when the position changes; outside
  //    the window the pointer becomes (-1, -1) and no message is sent.
  //  - FeedWheel: delta in the engine's units, 120 per notch, above 0 away
  //    from the user (SDL's wheel.y * 120); 0 sends nothing.
  void FeedKey(uint32_t vk, bool down, bool alt, bool osRepeat);
  void FeedMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
  void FeedMouseMove(int x, int y, bool inside);
  void FeedWheel(int delta);
  void FeedFocus(bool active);
  void FeedModifiers(bool shift, bool ctrl);

  // Messages waiting in the queue (timer ticks and repeats not included).
  size_t QueuedCount();

  WindowHandle mainWindow_ = kNoWindow;
  WindowProc proc_ = nullptr;
  bool visible_ = false;
  bool active_ = false;
  int cursorX_ = -1, cursorY_ = -1;

  // Key repeat: the last key held repeats after kRepeatDelay, then every
  // kRepeatInterval; the OS's own repeats are ignored.
  static constexpr uint32_t kRepeatDelay = 500;
  static constexpr uint32_t kRepeatInterval = 33;
  // Windows timers run no faster than this.
  static constexpr uint32_t kMinTimerPeriod = 10;
  // Posts beyond this many waiting messages are refused, as a stuck loop
  // must not eat all memory.
  static constexpr size_t kMaxQueued = 10000;

 private:
  struct Timer {
    WindowHandle window;
    uint32_t id;
    uint32_t period;
    uint32_t due;
  };
  // Pumps, turns a close request into a message, makes a due key repeat and
  // takes the next message (a queued one before a timer tick).
  bool TakeNext(Message* out);
  void Enqueue(const Message& m);
  bool TakeQueued(Message* out);
  bool TakeTimerTick(uint32_t now, Message* out);
  bool TakeKeyRepeat(uint32_t now);
  // Milliseconds until the earliest timer tick or key repeat; UINT32_MAX when
  // neither is scheduled.
  uint32_t NextDeadline(uint32_t now);
  uint32_t MouseFlags() const;
  void SendDestroy(WindowHandle window);

  std::mutex queueLock_;
  std::deque<Message> queue_;
  std::vector<Timer> timers_;
  std::atomic<bool> closeRequested_{false};

  uint32_t heldKey_ = 0;
  bool heldAlt_ = false;
  uint32_t repeatDue_ = 0;
  bool destroySent_ = false;
  bool buttons_[3] = {false, false, false};
  bool shift_ = false, ctrl_ = false;
  int lastMoveX_ = -1, lastMoveY_ = -1;

  int desktopDepth_ = 32;
  int lockFd_ = -1;
  uint64_t dispatched_ = 0;
};

// The installed platform. Installed once in the entry function (or by a
// test); released after the engine's global objects are gone.
Platform& Get();
bool IsInstalled();
void Install(std::unique_ptr<Platform> platform);
std::unique_ptr<Platform> Uninstall();

// Makes the backend BRISEL_PLATFORM names ("sdl", the default, or "headless").
// nullptr (with the reason on stderr) when the backend cannot start, e.g. a
// headless script that does not parse.
std::unique_ptr<Platform> CreateFromEnvironment();

// SIGINT and SIGTERM ask the installed platform for the close path
// (RequestClose), so an interrupted run still goes through the engine's
// destroy handling.
void InstallCloseSignalHandlers();

// ---------------------------------------------------- engine random numbers

// The engine's generator: 15-bit results, seeded from the clock at start-up.
// Tests inject a source.
void SeedRandom(uint32_t seed);
int Random();  // 0..32767
void SetRandomSource(std::function<int()> source);  // empty: the built-in one

}  // namespace plat
