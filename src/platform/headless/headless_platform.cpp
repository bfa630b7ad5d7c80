// The headless backend: a manual clock, scripted input, frames kept in
// memory and message boxes answered from a script. See the header for the
// script and record formats.
#include "platform/headless/headless_platform.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/sjis.h"

namespace plat {

// ------------------------------------------------------------------ parser

namespace {

// Accepts a word only if it is a number from end to end and lies within lo..hi; *out is untouched
// on failure. "010" reads as 10 and "0x10" as 16, while a leading '+' is refused.
bool ParseInt(std::string_view word, long long lo, long long hi, long long* out) {
  // Twenty characters hold the longest 64-bit decimal, a sign and 19 digits.
  if (word.empty() || word.size() > 20) return false;
  // Decimal, or hexadecimal after 0x; a leading zero is not octal here.
  int radix = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    radix = 16;
    word.remove_prefix(2);
  }
  if (!((word[0] >= '0' && word[0] <= '9') || word[0] == '-' || (radix == 16 && std::isxdigit(static_cast<unsigned char>(word[0])))))
    return false;
  std::string s(word);
  // strtoll reports overflow through errno and does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, radix);
  if (errno != 0 || end != s.c_str() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

struct KeyName {
  const char* name;
  uint32_t vk;
};
constexpr KeyName kKeyNames[] = {
    {"enter", kVkReturn}, {"return", kVkReturn}, {"esc", kVkEscape},   {"escape", kVkEscape},
    {"space", kVkSpace},  {"back", kVkBack},     {"backspace", kVkBack}, {"tab", kVkTab},
    {"shift", kVkShift},  {"ctrl", kVkControl},  {"control", kVkControl}, {"alt", kVkMenu},
    {"left", kVkLeft},    {"up", kVkUp},         {"right", kVkRight},  {"down", kVkDown},
    {"pageup", kVkPrior}, {"pagedown", kVkNext}, {"home", kVkHome},    {"end", kVkEnd},
    {"insert", kVkInsert}, {"delete", kVkDelete},
};

bool ParseKey(std::string_view word, uint32_t* vk) {
  long long n = 0;
  if (word.empty()) return false;
  // A number is always a key code (so "8" is Backspace; the 8 key is 0x38).
  if (word[0] >= '0' && word[0] <= '9') {
    if (!ParseInt(word, 1, 254, &n)) return false;
    *vk = static_cast<uint32_t>(n);
    return true;
  }
  // Letters name their key in either case: 'a' and 'A' both give 0x41.
  if (word.size() == 1) {
    const char c = word[0];
    if (c >= 'a' && c <= 'z') { *vk = static_cast<uint32_t>(c - 'a' + 'A'); return true; }
    if (c >= 'A' && c <= 'Z') { *vk = static_cast<uint32_t>(c); return true; }
    return false;
  }
  // The test on the first digit refuses "f01" and hexadecimal forms such as "f0x5". "f10" gives n
  // = 10 and so kVkF1 + 9.
  if ((word[0] == 'f' || word[0] == 'F') && ParseInt(word.substr(1), 1, 12, &n) && word[1] != '0') {
    *vk = kVkF1 + static_cast<uint32_t>(n - 1);
    return true;
  }
  // These names compare exactly, so "enter" works and "Enter" is unknown, unlike letters and
  // function keys.
  for (const KeyName& k : kKeyNames) {
    if (word == k.name) { *vk = k.vk; return true; }
  }
  return false;
}

bool ParseButton(std::string_view word, int* button) {
  if (word == "left") { *button = 0; return true; }
  if (word == "right") { *button = 1; return true; }
  if (word == "middle") { *button = 2; return true; }
  return false;
}

bool ParseAnswer(std::string_view word, int* answer) {
  if (word == "ok") { *answer = kIdOk; return true; }
  if (word == "cancel") { *answer = kIdCancel; return true; }
  if (word == "yes") { *answer = kIdYes; return true; }
  if (word == "no") { *answer = kIdNo; return true; }
  long long n = 0;
  // A number is not checked against the buttons a box shows; it is handed back as given.
  if (!ParseInt(word, 0, 1000, &n)) return false;
  *answer = static_cast<int>(n);
  return true;
}

// Splits one line into words, dropping a comment.
std::vector<std::string_view> Words(std::string_view line) {
  // A '#' starts a comment even inside a word. The returned words are views into the caller's
  // text, which must outlive them.
  const size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// Parses the words of one event line (after the time) into *e, or says why not.
std::string ParseEvent(const std::vector<std::string_view>& w, ScriptEvent* e) {
  // w[0] is the time and w[1] the verb, so the caller has to ensure at least two words. An empty
  // return means success; after an error *e may be half filled and must be dropped.
  const std::string_view verb = w[1];
  const size_t n = w.size();
  long long a = 0, b = 0;
  if (verb == "key") {
    e->kind = ScriptEvent::Kind::kKey;
    if (n < 4 || n > 5) return "key wants <vk> down|up|repeat [alt]";
    if (!ParseKey(w[2], &e->vk)) return "unknown key '" + std::string(w[2]) + "'";
    if (w[3] == "down") e->down = true;
    else if (w[3] == "up") e->down = false;
    else if (w[3] == "repeat") e->down = e->osRepeat = true;
    else return "key wants down, up or repeat, not '" + std::string(w[3]) + "'";
    if (n == 5) {
      if (w[4] != "alt") return "unexpected '" + std::string(w[4]) + "' after the key";
      e->alt = true;
    }
    return "";
  }
  if (verb == "mouse") {
    e->kind = ScriptEvent::Kind::kMouseButton;
    if (n != 4 && n != 6) return "mouse wants left|right|middle down|up [<x> <y>]";
    if (!ParseButton(w[2], &e->button)) return "unknown button '" + std::string(w[2]) + "'";
    if (w[3] == "down") e->down = true;
    else if (w[3] == "up") e->down = false;
    else return "mouse wants down or up, not '" + std::string(w[3]) + "'";
    // The point is optional. Without it hasPoint stays false and Feed presses the button wherever
    // the pointer already is.
    if (n == 6) {
      if (!ParseInt(w[4], 0, kLogicalWidth - 1, &a) || !ParseInt(w[5], 0, kLogicalHeight - 1, &b))
        return "mouse point must be inside 0..1023, 0..767";
      e->hasPoint = true;
      e->x = static_cast<int>(a);
      e->y = static_cast<int>(b);
    }
    return "";
  }
  if (verb == "move") {
    // Tested before the coordinate form, which would otherwise reject "move out" for its word
    // count.
    if (n == 3 && w[2] == "out") {
      e->kind = ScriptEvent::Kind::kMoveOut;
      return "";
    }
    e->kind = ScriptEvent::Kind::kMove;
    if (n != 4) return "move wants <x> <y> or out";
    if (!ParseInt(w[2], 0, kLogicalWidth - 1, &a) || !ParseInt(w[3], 0, kLogicalHeight - 1, &b))
      return "move point must be inside 0..1023, 0..767 (use 'move out' to leave)";
    e->x = static_cast<int>(a);
    e->y = static_cast<int>(b);
    return "";
  }
  if (verb == "pixel") {
    e->kind = ScriptEvent::Kind::kPixel;
    if (n != 4) return "pixel wants <x> <y>";
    // Much wider limits than for move: these are client-area pixels that Feed maps to the picture
    // later, and they may lie outside it.
    if (!ParseInt(w[2], -100000, 100000, &a) || !ParseInt(w[3], -100000, 100000, &b))
      return "pixel wants two numbers";
    e->x = static_cast<int>(a);
    e->y = static_cast<int>(b);
    return "";
  }
  if (verb == "wheel") {
    e->kind = ScriptEvent::Kind::kWheel;
    if (n != 3 || !ParseInt(w[2], -32768, 32767, &a)) return "wheel wants a delta (120 per notch)";
    e->delta = static_cast<int>(a);
    return "";
  }
  if (verb == "focus") {
    e->kind = ScriptEvent::Kind::kFocus;
    if (n != 3 || (w[2] != "on" && w[2] != "off")) return "focus wants on or off";
    e->active = w[2] == "on";
    return "";
  }
  if (verb == "close") {
    e->kind = ScriptEvent::Kind::kClose;
    if (n != 2) return "close takes nothing more";
    return "";
  }
  return "unknown event '" + std::string(verb) + "'";
}

}  // namespace

bool ParseHeadlessScript(std::string_view text, ParsedScript* out, std::string* error) {
  // Everything is collected in a local and moved to *out only after the last line parses, so a
  // failed script leaves the caller's object as it was.
  ParsedScript parsed;
  size_t lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // The <= gives the text after a final newline its own pass. For "a\n" the second pass starts at
  // 2, sees an empty line and moves pos to 3, which ends the loop.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "answer") {
      int answer = 0;
      if (w.size() != 2 || !ParseAnswer(w[1], &answer)) return fail("answer wants ok, cancel, yes, no or a number");
      parsed.answers.push_back(answer);
      continue;
    }
    // The sign test in the next condition matters for "-0", which ParseInt accepts as 0.
    long long t = 0;
    // Times stay below 2^31 so they compare as deadlines.
    if (!ParseInt(w[0], 0, 0x7FFFFFFF, &t) || w[0][0] == '-' || w[0][0] == '+')
      return fail("expected a time in milliseconds, not '" + std::string(w[0]) + "'");
    if (w.size() < 2) return fail("a time without an event");
    ScriptEvent e;
    e.at = static_cast<uint32_t>(t);
    const std::string why = ParseEvent(w, &e);
    if (!why.empty()) return fail(why);
    parsed.events.push_back(e);
  }
  // Lines may be out of time order in the script; the stable sort keeps those with the same time
  // in the order they were written.
  std::stable_sort(parsed.events.begin(), parsed.events.end(),
                   [](const ScriptEvent& x, const ScriptEvent& y) { return x.at < y.at; });
  if (out) *out = std::move(parsed);
  return true;
}

// ------------------------------------------------------------ construction

HeadlessPlatform::HeadlessPlatform() : image_(static_cast<size_t>(kLogicalWidth) * kLogicalHeight, 0u) {
  active_ = true;  // a batch run has nobody to take the focus away
}

// The record and picture are written here too, so destroying the object produces them without an
// explicit Flush.
HeadlessPlatform::~HeadlessPlatform() { Flush(); }

std::unique_ptr<Platform> CreateHeadlessPlatform() { return std::make_unique<HeadlessPlatform>(); }

bool HeadlessPlatform::ConfigureFromEnvironment(std::string* error) {
  // An empty variable counts as unset. Both output paths are set before the script loads, so a bad
  // script still leaves a record when the object is destroyed.
  if (const char* rec = std::getenv("BRISEL_HEADLESS_RECORD"); rec && *rec) recordPath_ = rec;
  if (const char* png = std::getenv("BRISEL_HEADLESS_PNG"); png && *png) pngPath_ = png;
  if (const char* script = std::getenv("BRISEL_HEADLESS_SCRIPT"); script && *script)
    return LoadScriptFile(script, error);
  return true;
}

// ------------------------------------------------------------------- clock

uint32_t HeadlessPlatform::Now() { return now_.load(); }

// No real time passes; only the manual clock moves, and due events wait for the next PumpEvents.
void HeadlessPlatform::Sleep(uint32_t ms) { Advance(ms); }

void HeadlessPlatform::SetTime(uint32_t t) { now_.store(SkipZeroTime(t)); }

// The sum wraps at 2^32, which is why times are compared as deadlines and not with a plain
// less-than.
void HeadlessPlatform::Advance(uint32_t ms) { now_.store(SkipZeroTime(now_.load() + ms)); }

// ------------------------------------------------------------------ script

void HeadlessPlatform::Schedule(const ScriptEvent& event) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // After every event due at or before this one: same-time events keep
    // their order.
    auto it = std::upper_bound(script_.begin(), script_.end(), event, [](const ScriptEvent& a, const ScriptEvent& b) {
      // The signed difference keeps the order across the wrap: 0xFFFFFFF0 minus 0x10 is -32, so
      // the first counts as earlier. This holds while the times are less than 2^31 apart.
      return static_cast<int32_t>(a.at - b.at) < 0;
    });
    script_.insert(it, event);
    woken_ = true;  // a wait blocked for want of anything must look again
  }
  cv_.notify_all();
}

// Each builder names only the fields its kind uses; the rest keep their
// defaults.
using Kind = ScriptEvent::Kind;

void HeadlessPlatform::ScheduleKey(uint32_t at, uint32_t vk, bool down, bool alt, bool osRepeat) {
  Schedule({.at = at, .kind = Kind::kKey, .vk = vk, .down = down, .alt = alt, .osRepeat = osRepeat});
}

void HeadlessPlatform::ScheduleMouseButton(uint32_t at, int button, bool down) {
  // hasPoint keeps its default, so the press happens at the current pointer position; schedule a
  // move first to place it.
  Schedule({.at = at, .kind = Kind::kMouseButton, .down = down, .button = button});
}

void HeadlessPlatform::ScheduleMove(uint32_t at, int x, int y) {
  Schedule({.at = at, .kind = Kind::kMove, .x = x, .y = y});
}

void HeadlessPlatform::ScheduleMoveOut(uint32_t at) { Schedule({.at = at, .kind = Kind::kMoveOut}); }

void HeadlessPlatform::SchedulePixelMove(uint32_t at, int x, int y) {
  // The pixel is stored unmapped. Feed converts it on delivery, so the window mode at that moment
  // decides where it lands.
  Schedule({.at = at, .kind = Kind::kPixel, .x = x, .y = y});
}

void HeadlessPlatform::ScheduleWheel(uint32_t at, int delta) {
  Schedule({.at = at, .kind = Kind::kWheel, .delta = delta});
}

void HeadlessPlatform::ScheduleFocus(uint32_t at, bool active) {
  Schedule({.at = at, .kind = Kind::kFocus, .active = active});
}

void HeadlessPlatform::ScheduleClose(uint32_t at) { Schedule({.at = at, .kind = Kind::kClose}); }

size_t HeadlessPlatform::ScheduledCount() {
  std::lock_guard<std::mutex> lock(mu_);
  // Counts events not yet taken by PumpEvents, including those already due.
  return script_.size();
}

bool HeadlessPlatform::LoadScript(std::string_view text, std::string* error) {
  ParsedScript parsed;
  // Parsing finishes before anything is scheduled, so a script with an error adds neither events
  // nor answers.
  if (!ParseHeadlessScript(text, &parsed, error)) return false;
  // Script times count from the moment of loading: with the clock at 1000, an event at 250 falls
  // due at 1250. Reading the clock once gives all events the same origin.
  const uint32_t base = Now();
  for (ScriptEvent e : parsed.events) {
    e.at = SkipZeroTime(base + e.at);
    Schedule(e);
  }
  for (int a : parsed.answers) QueueAnswer(a);
  return true;
}

bool HeadlessPlatform::LoadScriptFile(const std::string& path, std::string* error) {
  // Binary mode leaves any carriage returns in place; Words treats them as blanks.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read the headless script " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if (!LoadScript(text.str(), &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

void HeadlessPlatform::Feed(const ScriptEvent& e) {
  switch (e.kind) {
    case ScriptEvent::Kind::kKey:
      FeedKey(e.vk, e.down, e.alt, e.osRepeat);
      break;
    case ScriptEvent::Kind::kMouseButton:
      // The move goes first so that the press is reported at the new point.
      if (e.hasPoint) FeedMouseMove(e.x, e.y, true);
      FeedMouseButton(e.button, e.down);
      break;
    case ScriptEvent::Kind::kMove:
      FeedMouseMove(e.x, e.y, true);
      break;
    case ScriptEvent::Kind::kMoveOut:
      FeedMouseMove(-1, -1, false);
      break;
    case ScriptEvent::Kind::kPixel: {
      // Windowed, the client area is the 1024 x 768 picture itself; full
      // screen, it is the whole desktop with the picture letterboxed.
      const int w = fullScreen_ ? metrics_.screenWidth : kLogicalWidth;
      const int h = fullScreen_ ? metrics_.screenHeight : kLogicalHeight;
      // Both start at -1, the same values the move-out case feeds along with inside = false.
      int lx = -1, ly = -1;
      const bool inside = MapToLogical(w, h, e.x, e.y, &lx, &ly);
      FeedMouseMove(lx, ly, inside);
      break;
    }
    case ScriptEvent::Kind::kWheel:
      FeedWheel(e.delta);
      break;
    case ScriptEvent::Kind::kFocus:
      FeedFocus(e.active);
      break;
    case ScriptEvent::Kind::kClose:
      RequestClose();
      break;
  }
}

void HeadlessPlatform::PumpEvents() {
  // Due events are moved out under the lock and fed after it is released. Feeding with mu_ held
  // would deadlock if a feeder came back to Schedule or Wake, as the mutex is not recursive.
  std::vector<ScriptEvent> due;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The clock is read once and the list is in time order, so the scan can stop at the first
    // event that is not due.
    const uint32_t now = Now();
    size_t n = 0;
    while (n < script_.size() && DeadlineReached(now, script_[n].at)) ++n;
    due.assign(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(n));
    script_.erase(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Fed without our lock: the feeders take the queue's.
  for (const ScriptEvent& e : due) Feed(e);
}

void HeadlessPlatform::WaitEvents(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mu_);
  // The flag is sticky: a Wake or Schedule that came before this call is not lost, but makes this
  // one wait return at once without moving the clock.
  if (woken_) {
    woken_ = false;
    return;
  }
  const uint32_t now = Now();
  bool scheduled = false;
  uint32_t target = 0;
  // UINT32_MAX means no timeout, so only a scripted event can then supply a target.
  if (timeoutMs != UINT32_MAX) {
    target = now + timeoutMs;
    scheduled = true;
  }
  if (!script_.empty()) {
    const uint32_t at = script_.front().at;
    // The earlier of timeout and first event wins. At 1000 with a timeout of 500 the target is
    // 1500; an event at 1200 gives a difference of -300 and pulls it to 1200.
    if (!scheduled || static_cast<int32_t>(at - target) < 0) target = at;
    scheduled = true;
  }
  // An overdue event puts the target in the past; the check then leaves the clock alone rather
  // than turning it back. The events themselves are delivered by PumpEvents, not here.
  if (scheduled) {
    // Nothing is due before the target: time simply jumps there.
    if (!DeadlineReached(now, target)) SetTime(target);
    return;
  }
  // Nothing scheduled, nothing due: only another thread (a post) or a signal
  // (a close request) can bring anything. Wait for real, looking at the
  // signal's flag now and then since a handler cannot notify.
  while (!woken_ && !CloseRequested()) cv_.wait_for(lock, std::chrono::milliseconds(50));
  // Cleared for either cause, so the wake that ended this wait does not end the next one too.
  woken_ = false;
}

void HeadlessPlatform::Wake() {
  {
    // Setting the flag under the lock closes the gap between a waiter's test of woken_ and its
    // sleep, where a notification alone would be missed.
    std::lock_guard<std::mutex> lock(mu_);
    woken_ = true;
  }
  cv_.notify_all();
}

// ------------------------------------------------------------------ window

void HeadlessPlatform::Log(std::string line) {
  // Presents are only counted until some other line arrives. Three presents followed by a mode
  // change give "present 3" and then "fullscreen 1", which keeps the record short and in order.
  if (presentsSinceLog_ > 0) {
    log_.push_back("present " + std::to_string(presentsSinceLog_));
    presentsSinceLog_ = 0;
  }
  log_.push_back(std::move(line));
}

WindowHandle HeadlessPlatform::CreateMainWindow(const char* titleSjis, WindowProc proc) {
  const WindowHandle w = Platform::CreateMainWindow(titleSjis, proc);
  // Kept in Shift-JIS as received, with null stored as empty; only the record line is converted to
  // UTF-8.
  title_ = titleSjis ? titleSjis : "";
  Log("window-created " + sjis::ToUtf8(title_));
  return w;
}

void HeadlessPlatform::OnWindowShown(WindowHandle) { Log("window-shown"); }

void HeadlessPlatform::OnWindowHidden(WindowHandle) { Log("window-hidden"); }

void HeadlessPlatform::OnWindowRect(WindowHandle, int x, int y, int width, int height) {
  // Stored as edges, with right and bottom just past the window: x 10 and width 1024 give a right
  // edge of 1034. The record line keeps width and height instead.
  windowRect_ = Rect{x, y, x + width, y + height};
  Log("window-rect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
      std::to_string(height));
}

void HeadlessPlatform::DisableTextInput(WindowHandle window) {
  if (window == kNoWindow || window != mainWindow_) return;
  textInputOff_ = true;
  Log("text-input-off");
}

DesktopMetrics HeadlessPlatform::GetDesktopMetrics() { return metrics_; }

bool HeadlessPlatform::SetFullScreen(bool on) {
  // Only switching on can be refused, and the current mode then stays; switching off always
  // succeeds.
  if (on && fullScreenFails_) {
    Log("fullscreen-refused");
    return false;
  }
  fullScreen_ = on;
  Log(on ? "fullscreen 1" : "fullscreen 0");
  return true;
}

bool HeadlessPlatform::IsFullScreen() const { return fullScreen_; }

// ------------------------------------------------------------------ frames

void HeadlessPlatform::Present(WindowHandle /*window*/, const FrameView& frame, const Rect& rect) {
  // Counted before the checks below, so a frame that is then ignored still shows in the totals.
  ++presents_;
  ++presentsSinceLog_;
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return;
  if (frame.bitsPerPixel != 32 && frame.bitsPerPixel != 16) return;
  const int bytes = frame.bitsPerPixel / 8;
  // pitch is in bytes: a 32-bit frame 1024 wide needs at least 4096. The test also turns away
  // negative pitches.
  if (frame.pitch < frame.width * bytes) return;
  // The rectangle is cut to both the frame and the kept picture, so neither is accessed outside
  // its bounds. Pixels outside it keep what earlier presents left there.
  const int left = std::max({rect.left, 0});
  const int top = std::max({rect.top, 0});
  const int right = std::min({rect.right, frame.width, kLogicalWidth});
  const int bottom = std::min({rect.bottom, frame.height, kLogicalHeight});
  if (left >= right || top >= bottom) return;
  const auto* base = static_cast<const unsigned char*>(frame.pixels);
  for (int y = top; y < bottom; ++y) {
    const unsigned char* row = base + static_cast<size_t>(y) * static_cast<size_t>(frame.pitch);
    uint32_t* dst = &image_[static_cast<size_t>(y) * kLogicalWidth];
    if (bytes == 4) {
      for (int x = left; x < right; ++x) {
        uint32_t p;
        // Copied bytewise because the row pointer need not be aligned for a wider read.
        std::memcpy(&p, row + static_cast<size_t>(x) * 4, 4);
        // The top byte carries no colour; clearing it lets Pixel return a plain 0x00RRGGBB.
        dst[x] = p & 0x00FFFFFFu;
      }
    } else {
      for (int x = left; x < right; ++x) {
        uint16_t p;
        std::memcpy(&p, row + static_cast<size_t>(x) * 2, 2);
        // RGB555: each five-bit channel widened so 31 becomes 255.
        const uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        // The top bits are repeated at the bottom: a channel of 16 becomes 128 | 4 = 132, and 0
        // stays 0.
        dst[x] = ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
      }
    }
  }
}

uint32_t HeadlessPlatform::Pixel(int x, int y) const {
  // Outside the picture the answer is 0, which a caller cannot tell from a black pixel.
  if (x < 0 || y < 0 || x >= kLogicalWidth || y >= kLogicalHeight) return 0;
  return image_[static_cast<size_t>(y) * kLogicalWidth + static_cast<size_t>(x)];
}

bool HeadlessPlatform::SavePng(const std::string& path) const {
  // Packed to three bytes per pixel, red first, with no row padding; the row stride passed to
  // libpng below has to agree.
  std::vector<unsigned char> rgb(image_.size() * 3);
  for (size_t i = 0; i < image_.size(); ++i) {
    rgb[i * 3 + 0] = static_cast<unsigned char>(image_[i] >> 16);
    rgb[i * 3 + 1] = static_cast<unsigned char>(image_[i] >> 8);
    rgb[i * 3 + 2] = static_cast<unsigned char>(image_[i]);
  }
  png_image img;
  // libpng's simplified interface expects a zeroed structure with the version filled in before
  // use.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = kLogicalWidth;
  img.height = kLogicalHeight;
  img.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), kLogicalWidth * 3, nullptr);
  png_image_free(&img);
  return ok != 0;
}

// ----------------------------------------------------------- message boxes

void HeadlessPlatform::QueueAnswer(int answer) { answers_.push_back(answer); }

namespace {
std::string OneLine(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') continue;
    else out += c;
  }
  return out;
}
}  // namespace

int HeadlessPlatform::MessageBox(WindowHandle owner, const char* textSjis, const char* captionSjis, uint32_t type) {
  MessageBoxRecord r;
  r.owner = owner;
  r.textSjis = textSjis ? textSjis : "";
  r.captionSjis = captionSjis ? captionSjis : "";
  r.type = type;
  // Answers are used once each, in the order they were queued; when they run out, the default
  // below applies.
  if (nextAnswer_ < answers_.size()) {
    r.answer = answers_[nextAnswer_++];
  } else {
    // Unscripted: the affirmative button, as a player pressing Enter would.
    const uint32_t buttons = type & 0x0F;
    r.answer = (buttons == kMbYesNo || buttons == 0x03) ? kIdYes : kIdOk;
  }
  Log("messagebox " + std::to_string(type) + " " + OneLine(sjis::ToUtf8(r.captionSjis)) + " | " +
      OneLine(sjis::ToUtf8(r.textSjis)));
  Log("answer " + std::to_string(r.answer));
  // The full record keeps the Shift-JIS text with its line breaks, while the log lines above hold
  // the flattened UTF-8 form.
  boxes_.push_back(r);
  return r.answer;
}

void HeadlessPlatform::DrawStatusText(WindowHandle /*window*/, int x, int y, const char* textSjis) {
  Log("text " + std::to_string(x) + " " + std::to_string(y) + " " + OneLine(sjis::ToUtf8(textSjis ? textSjis : "")));
}

// ------------------------------------------------------------------ record

std::vector<std::string> HeadlessPlatform::RecordLines() const {
  std::vector<std::string> lines = log_;
  // Presents not yet logged are added to the copy only. The counter stays, so calling this again
  // gives the same lines.
  if (presentsSinceLog_ > 0) lines.push_back("present " + std::to_string(presentsSinceLog_));
  return lines;
}

bool HeadlessPlatform::Flush() {
  bool ok = true;
  if (!recordPath_.empty()) {
    // Truncating makes each Flush write the whole record anew, so the destructor's call replaces
    // an earlier one instead of adding to it.
    std::ofstream out(recordPath_, std::ios::binary | std::ios::trunc);
    for (const std::string& line : RecordLines()) out << line << '\n';
    out << "frames " << presents_ << '\n';
    out << "dispatched " << DispatchedCount() << '\n';
    // Unsigned subtraction gives the right elapsed time even when the clock has wrapped since
    // start_.
    out << "time " << (Now() - start_) << '\n';
    // Flushed before the stream is tested, since a write error may only show once the buffer is
    // written out.
    out.flush();
    ok = static_cast<bool>(out);
    if (!ok) std::fprintf(stderr, "brisel: cannot write the headless record %s\n", recordPath_.c_str());
  }
  // Tried even when the record failed, so one bad path does not cost the other output.
  if (!pngPath_.empty() && !SavePng(pngPath_)) {
    std::fprintf(stderr, "brisel: cannot write %s\n", pngPath_.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace plat
