// The Platform base: the message queue, window timers, dispatch, the close
// path, input translation with our own key repeat, the single-instance lock
// and the small services every backend shares. A backend only supplies the
// clock, the OS event pump, the wait and the window itself.
#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/sjis.h"

namespace plat {

namespace {

// lparam bits of key messages, as the engine's desktop had them: the repeat
// count in the low word, bit 29 with Alt held, bit 30 when the key was
// already down, bit 31 on release.
constexpr intptr_t kKeyRepeatCount = 1;
constexpr intptr_t kKeyAltBit = intptr_t{1} << 29;
constexpr intptr_t kKeyWasDownBit = intptr_t{1} << 30;
constexpr intptr_t kKeyUpBit = intptr_t{1} << 31;

}  // namespace

bool MapToLogical(int windowW, int windowH, int x, int y, int* lx, int* ly) {
  int outX = -1, outY = -1;
  bool inside = false;
  if (windowW > 0 && windowH > 0) {
    // The picture fills the limiting side; the other side is rounded down and
    // centred, as the SDL renderer's logical size does it.
    int64_t pw, ph;
    if (int64_t{windowW} * kLogicalHeight <= int64_t{windowH} * kLogicalWidth) {
      pw = windowW;
      ph = int64_t{windowW} * kLogicalHeight / kLogicalWidth;
    } else {
      ph = windowH;
      pw = int64_t{windowH} * kLogicalWidth / kLogicalHeight;
    }
    if (pw > 0 && ph > 0) {
      const int64_t offX = (windowW - pw) / 2;
      const int64_t offY = (windowH - ph) / 2;
      const int64_t rx = x - offX, ry = y - offY;
      if (rx >= 0 && ry >= 0 && rx < pw && ry < ph) {
        outX = static_cast<int>(rx * kLogicalWidth / pw);
        outY = static_cast<int>(ry * kLogicalHeight / ph);
        inside = true;
      }
    }
  }
  if (lx) *lx = outX;
  if (ly) *ly = outY;
  return inside;
}

// ------------------------------------------------------------ construction

Platform::Platform() {
  const char* depth = std::getenv("BRISEL_DEPTH");
  if (depth && std::atoi(depth) == 16) desktopDepth_ = 16;
}

Platform::~Platform() { ReleaseInstanceLock(); }

// ------------------------------------------------------------------ window

WindowHandle Platform::CreateMainWindow(const char* /*titleSjis*/, WindowProc proc) {
  // One main window for the whole run; asking again hands out the same one.
  mainWindow_ = 1;
  proc_ = proc;
  visible_ = false;
  destroySent_ = false;
  return mainWindow_;
}

void Platform::ShowMainWindow(WindowHandle window) {
  if (window == kNoWindow || window != mainWindow_) return;
  visible_ = true;
  OnWindowShown(window);
}

void Platform::HideWindow(WindowHandle window) {
  if (window == kNoWindow || window != mainWindow_) return;
  visible_ = false;
  OnWindowHidden(window);
}

void Platform::SetWindowRect(WindowHandle window, int x, int y, int width, int height) {
  if (window == kNoWindow || window != mainWindow_) return;
  OnWindowRect(window, x, y, width, height);
}

void Platform::DisableTextInput(WindowHandle /*window*/) {}

bool Platform::IsActive(WindowHandle window) {
  return active_ && window != kNoWindow && window == mainWindow_;
}

void Platform::GetCursorPos(WindowHandle /*window*/, int* x, int* y) {
  if (x) *x = cursorX_;
  if (y) *y = cursorY_;
}

// ----------------------------------------------------------- message queue

void Platform::Enqueue(const Message& m) {
  std::lock_guard<std::mutex> lock(queueLock_);
  // Moves are made on demand on the desktop we imitate: a move still waiting
  // at the tail is brought up to date instead of queueing another.
  if (m.code == kMsgMouseMove && !queue_.empty() && queue_.back().code == kMsgMouseMove &&
      queue_.back().window == m.window) {
    queue_.back() = m;
    return;
  }
  queue_.push_back(m);
}

bool Platform::TakeQueued(Message* out) {
  std::lock_guard<std::mutex> lock(queueLock_);
  if (queue_.empty()) return false;
  *out = queue_.front();
  queue_.pop_front();
  return true;
}

size_t Platform::QueuedCount() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

bool Platform::TakeTimerTick(uint32_t now, Message* out) {
  std::lock_guard<std::mutex> lock(queueLock_);
  Timer* best = nullptr;
  for (Timer& t : timers_) {
    if (!DeadlineReached(now, t.due)) continue;
    if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
  }
  if (!best) return false;
  // One pending tick per id: taking it schedules the next one. A loop that
  // fell behind gets one tick now and keeps the cadence, never a burst.
  best->due += best->period;
  if (DeadlineReached(now, best->due)) best->due = now + best->period;
  out->window = best->window;
  out->code = kMsgTimer;
  out->wparam = best->id;
  out->lparam = 0;
  return true;
}

bool Platform::TakeKeyRepeat(uint32_t now) {
  if (heldKey_ == 0 || !DeadlineReached(now, repeatDue_)) return false;
  repeatDue_ += kRepeatInterval;
  if (DeadlineReached(now, repeatDue_)) repeatDue_ = now + kRepeatInterval;
  Message m;
  m.window = mainWindow_;
  m.code = (heldAlt_ || heldKey_ == kVkF10) ? kMsgSysKeyDown : kMsgKeyDown;
  m.wparam = heldKey_;
  m.lparam = kKeyRepeatCount | kKeyWasDownBit | (heldAlt_ ? kKeyAltBit : 0);
  Enqueue(m);
  return true;
}

uint32_t Platform::NextDeadline(uint32_t now) {
  uint32_t wait = UINT32_MAX;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    for (const Timer& t : timers_) wait = std::min(wait, TimeUntil(now, t.due));
  }
  if (heldKey_ != 0) wait = std::min(wait, TimeUntil(now, repeatDue_));
  return wait;
}

bool Platform::TakeNext(Message* out) {
  PumpEvents();
  if (mainWindow_ != kNoWindow && closeRequested_.exchange(false)) {
    Message m;
    m.window = mainWindow_;
    m.code = kMsgClose;
    Enqueue(m);
  }
  const uint32_t now = Now();
  TakeKeyRepeat(now);
  if (TakeQueued(out)) return true;
  // Ticks only when nothing else waits.
  return TakeTimerTick(now, out);
}

int Platform::GetMessage(Message* out) {
  if (!out) return -1;
  for (;;) {
    if (TakeNext(out)) return out->code == kMsgQuit ? 0 : 1;
    WaitEvents(NextDeadline(Now()));
  }
}

bool Platform::PeekMessage(Message* out) {
  if (!out) return false;
  return TakeNext(out);
}

intptr_t Platform::DispatchMessage(const Message& message) {
  // Messages for no window (a posted quit, a thread message) have no
  // procedure to go to. No lock is held here: handlers poll and dispatch.
  if (message.window == kNoWindow || message.window != mainWindow_ || !proc_) return 0;
  ++dispatched_;
  return proc_(message.window, message.code, message.wparam, message.lparam);
}

bool Platform::PostMessage(WindowHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam) {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (queue_.size() >= kMaxQueued) return false;
    Message m;
    m.window = window;
    m.code = code;
    m.wparam = wparam;
    m.lparam = lparam;
    queue_.push_back(m);  // never merged
  }
  Wake();
  return true;
}

bool Platform::SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs) {
  const uint32_t period = std::max(periodMs, kMinTimerPeriod);
  const uint32_t due = Now() + period;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    bool found = false;
    for (Timer& t : timers_) {
      if (t.window == window && t.id == id) {
        // Setting it again starts it over with the new period; a tick that was
        // pending is dropped with the old schedule.
        t.period = period;
        t.due = due;
        found = true;
        break;
      }
    }
    if (!found) timers_.push_back(Timer{window, id, period, due});
  }
  Wake();  // a waiting loop must learn the new deadline
  return true;
}

bool Platform::KillTimer(WindowHandle window, uint32_t id) {
  std::lock_guard<std::mutex> lock(queueLock_);
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].window == window && timers_[i].id == id) {
      timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

void Platform::SendDestroy(WindowHandle window) {
  // The window is hidden, not torn down, until the program ends, and its
  // destroy handling runs once.
  HideWindow(window);
  if (destroySent_ || !proc_ || window != mainWindow_) return;
  destroySent_ = true;
  proc_(window, kMsgDestroy, 0, 0);
}

intptr_t Platform::DefWindowProc(WindowHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam) {
  switch (code) {
    case kMsgClose:
      SendDestroy(window);
      return 0;
    case kMsgSysKeyDown:
      // Alt+F4 asks the window to close, sent straight to its procedure so
      // the engine may still refuse.
      if (wparam == kVkF4 && (lparam & kKeyAltBit) && proc_ && window == mainWindow_ &&
          !destroySent_) {
        proc_(window, kMsgClose, 0, 0);
      }
      return 0;
    default:
      return 0;
  }
}

void Platform::RequestClose() {
  // Only an atomic store: this runs from signal handlers.
  closeRequested_.store(true);
}

// ------------------------------------------------------------------- input

uint32_t Platform::MouseFlags() const {
  uint32_t f = 0;
  if (buttons_[0]) f |= kMkLButton;
  if (buttons_[1]) f |= kMkRButton;
  if (buttons_[2]) f |= kMkMButton;
  if (shift_) f |= kMkShift;
  if (ctrl_) f |= kMkControl;
  return f;
}

void Platform::FeedModifiers(bool shift, bool ctrl) {
  shift_ = shift;
  ctrl_ = ctrl;
}

void Platform::FeedKey(uint32_t vk, bool down, bool alt, bool osRepeat) {
  // Our own repeat replaces the OS's, so both behave the same everywhere.
  if (osRepeat || vk == 0) return;
  if (vk == kVkShift) shift_ = down;
  if (vk == kVkControl) ctrl_ = down;
  Message m;
  m.window = mainWindow_;
  m.wparam = vk;
  if (down) {
    m.code = (alt || vk == kVkF10) ? kMsgSysKeyDown : kMsgKeyDown;
    m.lparam = kKeyRepeatCount | (alt ? kKeyAltBit : 0);
    // The last key pressed is the one that repeats.
    heldKey_ = vk;
    heldAlt_ = alt;
    repeatDue_ = Now() + kRepeatDelay;
  } else {
    // Every release is a plain key up, so the engine never misses one.
    m.code = kMsgKeyUp;
    m.lparam = kKeyRepeatCount | kKeyWasDownBit | kKeyUpBit | (alt ? kKeyAltBit : 0);
    if (vk == heldKey_) heldKey_ = 0;
  }
  Enqueue(m);
}

void Platform::FeedMouseButton(int button, bool down) {
  if (button < 0 || button > 2) return;
  buttons_[button] = down;
  if (down && cursorX_ < 0) return;  // pressed outside the picture
  static constexpr uint32_t kDown[3] = {kMsgLButtonDown, kMsgRButtonDown, kMsgMButtonDown};
  static constexpr uint32_t kUp[3] = {kMsgLButtonUp, kMsgRButtonUp, kMsgMButtonUp};
  Message m;
  m.window = mainWindow_;
  m.code = down ? kDown[button] : kUp[button];
  m.wparam = MouseFlags();  // on a release: what is still held
  m.lparam = MakePointParam(cursorX_, cursorY_);
  Enqueue(m);
}

void Platform::FeedMouseMove(int x, int y, bool inside) {
  if (!inside || x < 0 || y < 0 || x >= kLogicalWidth || y >= kLogicalHeight) {
    cursorX_ = cursorY_ = -1;
    lastMoveX_ = lastMoveY_ = -1;
    return;
  }
  cursorX_ = x;
  cursorY_ = y;
  if (x == lastMoveX_ && y == lastMoveY_) return;
  lastMoveX_ = x;
  lastMoveY_ = y;
  Message m;
  m.window = mainWindow_;
  m.code = kMsgMouseMove;
  m.wparam = MouseFlags();
  m.lparam = MakePointParam(x, y);
  Enqueue(m);
}

void Platform::FeedWheel(int delta) {
  if (delta == 0) return;
  delta = std::clamp(delta, -32768, 32767);
  Message m;
  m.window = mainWindow_;
  m.code = kMsgMouseWheel;
  m.wparam = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) | MouseFlags();
  m.lparam = MakePointParam(cursorX_, cursorY_);
  Enqueue(m);
}

void Platform::FeedFocus(bool active) {
  active_ = active;
  // A key held while the window lost focus may never report its release.
  if (!active) heldKey_ = 0;
}

// --------------------------------------------------------- single instance

std::string Platform::InstanceLockPath(const char* titleSjis) const {
  std::string dir;
  for (const char* var : {"BRISEL_LOCK_DIR", "XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      dir = v;
      break;
    }
  }
  if (dir.empty()) dir = "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();

  std::string name = sjis::ToUtf8(titleSjis ? titleSjis : "");
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "brisel";
  // Keep within a file name's limit, cutting at a UTF-8 character boundary.
  constexpr size_t kMaxName = 200;
  if (name.size() > kMaxName) {
    size_t cut = kMaxName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return dir + "/" + name + ".lock";
}

bool Platform::AcquireInstanceLock(const char* titleSjis) {
  if (lockFd_ >= 0) return true;
  const std::string path = InstanceLockPath(titleSjis);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    // No folder to lock in must not stop the game: run without the guard.
    std::fprintf(stderr, "brisel: cannot open the instance lock %s (errno %d)\n", path.c_str(), errno);
    return true;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return false;
    std::fprintf(stderr, "brisel: cannot lock %s (errno %d)\n", path.c_str(), err);
    return true;
  }
  lockFd_ = fd;
  return true;
}

void Platform::ReleaseInstanceLock() {
  // The file stays: removing it would let a third start lock a fresh file
  // while the second still holds the old one.
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

// -------------------------------------------------------------- the system

std::string Platform::ExecutablePath() {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= (1u << 16)) return std::string();
    buf.resize(buf.size() * 2);
  }
}

bool Platform::SetWorkingFolder(const std::string& nativePath) {
  return !nativePath.empty() && ::chdir(nativePath.c_str()) == 0;
}

LocalTime Platform::GetLocalTime() {
  LocalTime out;
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const time_t secs = ts.tv_sec;
  struct tm tm {};
  if (!::localtime_r(&secs, &tm)) return out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.dayOfWeek = tm.tm_wday;  // 0 = Sunday
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = std::min(tm.tm_sec, 59);  // a leap second reads as :59
  out.milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
  return out;
}

// ------------------------------------------------------ the installed one

namespace {

// A plain pointer, which nothing destroys on its own: the platform has to
// outlive the engine's global objects, and the engine releases it after them
// (Uninstall from the last global's destructor).
Platform* gInstalled = nullptr;
// What a signal handler may look at: a lock-free pointer.
std::atomic<Platform*> gSignalTarget{nullptr};
static_assert(std::atomic<Platform*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void OnCloseSignal(int signal) {
  Platform* p = gSignalTarget.load();
  if (p) {
    p->RequestClose();
    return;
  }
  // Nothing to close: the signal does what it would have done without us.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

Platform& Get() {
  Platform* p = gInstalled;
  if (!p) {
    std::fprintf(stderr, "brisel: the platform is used before it is installed\n");
    std::abort();
  }
  return *p;
}

bool IsInstalled() { return gInstalled != nullptr; }

void Install(std::unique_ptr<Platform> platform) {
  gSignalTarget.store(nullptr);
  delete gInstalled;
  gInstalled = platform.release();
  gSignalTarget.store(gInstalled);
}

std::unique_ptr<Platform> Uninstall() {
  gSignalTarget.store(nullptr);
  std::unique_ptr<Platform> released(gInstalled);
  gInstalled = nullptr;
  return released;
}

void InstallCloseSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnCloseSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

// --------------------------------------------------- engine random numbers

namespace {

struct RandomState {
  uint32_t seed = 1;  // as the C library starts before any seeding
  std::function<int()> source;
};
RandomState& Rng() {
  static RandomState state;
  return state;
}

}  // namespace

void SeedRandom(uint32_t seed) { Rng().seed = seed; }

int Random() {
  RandomState& r = Rng();
  if (r.source) return r.source() & 0x7FFF;  // an injected source keeps the range
  r.seed = r.seed * 214013u + 2531011u;
  return static_cast<int>((r.seed >> 16) & 0x7FFF);
}

void SetRandomSource(std::function<int()> source) { Rng().source = std::move(source); }

}  // namespace plat
