// The headless backend: deterministic, for tests and batch runs.
//
// - The clock is manual. It starts at kClockBase, Sleep(ms) advances it, tests
//   set or advance it, and it never reads 0 (a wrap skips it).
// - When GetMessage has nothing to deliver the clock jumps to the next thing
//   scheduled (a scripted event, a window timer's tick, a key repeat) instead
//   of really waiting. When nothing at all is scheduled the wait blocks for a
//   real post from another thread (or a close request from a signal): a run
//   without a script and without a window timer therefore sits still until
//   something posts, SIGINT or SIGTERM.
// - Input is scripted: events scheduled at a clock time are fed to the base
//   by the pump once the clock reaches them, in the order they were given.
// - Present copies into a kept 1024 x 768 0x00RRGGBB image (dumpable as PNG);
//   message boxes are recorded and answered from a queue of answers; window
//   operations are recorded.
//
// Environment, for the real executable (BRISEL_PLATFORM=headless):
//   BRISEL_HEADLESS_SCRIPT=<file>  input script, format below
//   BRISEL_HEADLESS_RECORD=<file>  plain-text record written by Flush() and
//                                  at destruction, format below
//   BRISEL_HEADLESS_PNG=<file>     the last presented image, written with the
//                                  record
//
// Script format: one event per line; '#' starts a comment; blank lines are
// skipped; words are separated by spaces or tabs. A line is
//   <ms> <event>        <ms>: decimal milliseconds after the start of the run
//   answer <answer>     queues a message-box answer (no time: answers are
//                       taken in order by the boxes as they come)
// with <event> one of
//   key <vk> down|up|repeat [alt]   <vk>: a number (decimal or 0x hex) or a
//                                   name: enter esc space back tab shift ctrl
//                                   alt left up right down pageup pagedown
//                                   home end insert delete f1..f12, a..z. A
//                                   number is always a code: the 8 key is
//                                   0x38, "8" is Backspace.
//                                   "repeat" is an OS repeat (ignored by the
//                                   base, for tests of exactly that)
//   mouse left|right|middle down|up [<x> <y>]   with a point, moves there first
//   move <x> <y>                    logical client pixels, inside the window
//   move out                        the pointer leaves the window
//   pixel <x> <y>                   window pixels; in full screen desktop
//                                   pixels, mapped back through the letterbox
//   wheel <delta>                   120 per notch, above 0 away from the user
//   focus on|off
//   close                           the close box / a quit request
// and <answer> one of ok cancel yes no or a number. A bad line is refused with
// "line N: ..." and nothing of the script is used.
//
// Record format: one item per line, in the order things happened:
//   window-created <title utf8>
//   window-shown | window-hidden
//   window-rect <x> <y> <width> <height>
//   fullscreen 1 | fullscreen 0 | fullscreen-refused
//   text-input-off
//   present <n>            n presents in a row since the line before
//   messagebox <type> <caption utf8> | <text utf8>   type in decimal; line
//                          breaks in the texts written as \n
//   answer <n>             what the box above returned
//   text <x> <y> <utf8>    a line of text drawn on the window (DrawStatusText)
// then the totals, always last:
//   frames <n>             presents in the whole run
//   dispatched <n>         messages dispatched to the window
//   time <ms>              the clock's advance over the run
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace plat {

// One scripted input event. `at` is a clock time once scheduled; the parser
// gives it as milliseconds after the start of the run.
struct ScriptEvent {
  enum class Kind { kKey, kMouseButton, kMove, kMoveOut, kPixel, kWheel, kFocus, kClose };
  uint32_t at = 0;
  Kind kind = Kind::kKey;
  uint32_t vk = 0;
  bool down = false;       // key, mouse button
  bool alt = false;        // key
  bool osRepeat = false;   // key
  int button = 0;          // 0 left, 1 right, 2 middle
  bool hasPoint = false;   // mouse button with a point to move to first
  int x = 0, y = 0;        // move, pixel, mouse button with a point
  int delta = 0;           // wheel
  bool active = false;     // focus
};

struct ParsedScript {
  std::vector<ScriptEvent> events;  // times relative to the start of the run
  std::vector<int> answers;
};

// Parses the script format above. False with "line N: ..." in *error.
bool ParseHeadlessScript(std::string_view text, ParsedScript* out, std::string* error);

struct MessageBoxRecord {
  WindowHandle owner = kNoWindow;
  std::string textSjis;
  std::string captionSjis;
  uint32_t type = 0;
  int answer = 0;
};

class HeadlessPlatform : public Platform {
 public:
  static constexpr uint32_t kClockBase = 1000;

  HeadlessPlatform();
  ~HeadlessPlatform() override;

  // ------------------------------------------------------------ Platform
  uint32_t Now() override;
  void Sleep(uint32_t ms) override;
  WindowHandle CreateMainWindow(const char* titleSjis, WindowProc proc) override;
  void DisableTextInput(WindowHandle window) override;
  DesktopMetrics GetDesktopMetrics() override;
  bool SetFullScreen(bool on) override;
  bool IsFullScreen() const override;
  void Present(WindowHandle window, const FrameView& frame, const Rect& rect) override;
  int MessageBox(WindowHandle owner, const char* textSjis, const char* captionSjis, uint32_t type) override;
  void DrawStatusText(WindowHandle window, int x, int y, const char* textSjis) override;

  // --------------------------------------------------------------- clock
  void SetTime(uint32_t t);  // 0 reads as 1
  void Advance(uint32_t ms);

  // -------------------------------------------------------------- script
  // Schedules one event at its `at` clock time (events at the same time keep
  // the order they were scheduled in). Safe from another thread.
  void Schedule(const ScriptEvent& event);
  void ScheduleKey(uint32_t at, uint32_t vk, bool down, bool alt = false, bool osRepeat = false);
  void ScheduleMouseButton(uint32_t at, int button, bool down);
  void ScheduleMove(uint32_t at, int x, int y);  // logical, inside
  void ScheduleMoveOut(uint32_t at);
  void SchedulePixelMove(uint32_t at, int x, int y);  // window / desktop pixels
  void ScheduleWheel(uint32_t at, int delta);
  void ScheduleFocus(uint32_t at, bool active);
  void ScheduleClose(uint32_t at);
  size_t ScheduledCount();
  // Parses a script and schedules it from the current clock on. False with
  // the reason in *error, scheduling nothing.
  bool LoadScript(std::string_view text, std::string* error);
  bool LoadScriptFile(const std::string& path, std::string* error);
  // Reads BRISEL_HEADLESS_SCRIPT, _RECORD and _PNG. False when the script
  // cannot be read or parsed.
  bool ConfigureFromEnvironment(std::string* error);

  // -------------------------------------------------------- message boxes
  void QueueAnswer(int answer);
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }

  // ------------------------------------------------------------- window
  const std::string& WindowTitleSjis() const { return title_; }
  bool WindowCreated() const { return mainWindow_ != kNoWindow; }
  bool WindowVisible() const { return visible_; }
  bool TextInputDisabled() const { return textInputOff_; }
  Rect LastWindowRect() const { return windowRect_; }  // left, top, right, bottom
  void SetDesktopMetrics(const DesktopMetrics& m) { metrics_ = m; }
  void SetFullScreenFails(bool fails) { fullScreenFails_ = fails; }
  void SetActive(bool active) { FeedFocus(active); }

  // -------------------------------------------------------------- frames
  uint64_t PresentCount() const { return presents_; }
  const std::vector<uint32_t>& Image() const { return image_; }  // 1024 x 768
  uint32_t Pixel(int x, int y) const;
  bool SavePng(const std::string& path) const;

  // -------------------------------------------------------------- record
  // What happened so far, in the record's lines (totals not included).
  std::vector<std::string> RecordLines() const;
  void SetRecordPath(const std::string& path) { recordPath_ = path; }
  // Writes the record (and the PNG) now; destruction writes them again.
  bool Flush();

 protected:
  void PumpEvents() override;
  void WaitEvents(uint32_t timeoutMs) override;
  void Wake() override;
  void OnWindowShown(WindowHandle) override;
  void OnWindowHidden(WindowHandle) override;
  void OnWindowRect(WindowHandle, int x, int y, int width, int height) override;

 private:
  void Log(std::string line);
  void Feed(const ScriptEvent& e);

  std::atomic<uint32_t> now_{kClockBase};
  uint32_t start_ = kClockBase;

  std::mutex mu_;  // guards script_ and woken_
  std::condition_variable cv_;
  std::vector<ScriptEvent> script_;  // sorted by time, stable
  bool woken_ = false;

  std::vector<int> answers_;
  size_t nextAnswer_ = 0;
  std::vector<MessageBoxRecord> boxes_;

  std::string title_;
  bool textInputOff_ = false;
  Rect windowRect_;
  DesktopMetrics metrics_{1920, 1080, 0, 0, 0};
  bool fullScreen_ = false;
  bool fullScreenFails_ = false;

  std::vector<uint32_t> image_;
  uint64_t presents_ = 0;
  uint64_t presentsSinceLog_ = 0;

  std::vector<std::string> log_;
  std::string recordPath_;
  std::string pngPath_;
};

std::unique_ptr<Platform> CreateHeadlessPlatform();

}  // namespace plat
