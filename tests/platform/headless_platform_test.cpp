// The headless backend's own parts: presented frames (clipping, the 16-bit
// widening, the PNG dump), message boxes answered as scripted, recorded window
// operations, the script-file parser and the record file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "headless_fixture.h"
#include "support/temp_dir.h"

using namespace plat;
using plat_test::HeadlessTest;
namespace fs = std::filesystem;

namespace {

// Binary mode matters for the PNG bytes and the exact line ends of the record. A file that cannot
// be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}


// ----------------------------------------------------------------- frames

TEST(Present, CopiesOnlyTheClippedRectangle) {
  HeadlessPlatform p;
  const WindowHandle w = p.CreateMainWindow("f", nullptr);
  constexpr int kW = 16, kH = 8;
  std::vector<uint32_t> back(kW * kH);
  // Pixel i holds i + 1, so no source pixel is 0, the value of a picture pixel that was not
  // copied. The AB in the high byte must not turn up in the result.
  for (int i = 0; i < kW * kH; ++i) back[i] = 0xAB000000u | static_cast<uint32_t>(i + 1);
  // The pitch is in bytes: 16 pixels of 4 bytes make 64.
  const FrameView frame{back.data(), kW, kH, kW * 4, 32};
  struct Case { Rect rect; int x, y; bool copied; };
  const Case cases[] = {
      {{2, 1, 5, 3}, 2, 1, true},
      {{2, 1, 5, 3}, 4, 2, true},
      {{2, 1, 5, 3}, 5, 2, false},  // right and bottom are outside the rectangle
      {{2, 1, 5, 3}, 2, 3, false},
      {{-4, -4, 2, 2}, 0, 0, true},  // clipped to the buffer
      {{-4, -4, 2, 2}, 1, 1, true},
      {{14, 6, 100, 100}, 15, 7, true},
      {{14, 6, 100, 100}, 16, 7, false},  // beyond the buffer nothing is read
      {{5, 5, 5, 9}, 5, 5, false},        // empty
  };
  for (const Case& c : cases) {
    // A fresh platform for each case, so pixels copied earlier cannot make a later case pass.
    HeadlessPlatform q;
    q.Present(w, frame, c.rect);
    // At (4, 2), for example, the source holds 2 * 16 + 4 + 1 = 37.
    const uint32_t want = c.copied ? static_cast<uint32_t>(c.y * kW + c.x + 1) : 0u;
    EXPECT_EQ(q.Pixel(c.x, c.y), want) << c.rect.left << "," << c.rect.top << " at " << c.x << "," << c.y;
    // The call counts as a presented frame even when the rectangle is empty.
    EXPECT_EQ(q.PresentCount(), 1u);
  }
}

TEST(Present, TheHighByteIsDropped) {
  HeadlessPlatform p;
  uint32_t px = 0xFF123456u;
  p.Present(1, FrameView{&px, 1, 1, 4, 32}, Rect{0, 0, 1, 1});
  EXPECT_EQ(p.Pixel(0, 0), 0x123456u);
}

TEST(Present, SixteenBitPixelsAreWidened) {
  struct Case { uint16_t rgb555; uint32_t rgb; };
  // Each 5-bit channel v becomes (v << 3) | (v >> 2), so the full range maps onto the full range:
  // 1 gives 08, 16 gives 128 + 4 = 84 hex, and 31 gives 248 + 7 = FF. A plain shift would leave
  // white at F8.
  const Case cases[] = {
      {0x0000, 0x000000}, {0x7FFF, 0xFFFFFF}, {0x7C00, 0xFF0000}, {0x03E0, 0x00FF00},
      {0x001F, 0x0000FF}, {0x0001, 0x000008}, {0x0010, 0x000084}, {0x4210, 0x848484},
      {0x8000, 0x000000},  // the unused top bit is ignored
  };
  for (const Case& c : cases) {
    HeadlessPlatform p;
    // A pitch wider than the row, as surfaces padded to four bytes have.
    uint16_t back[2 * 3] = {};
    // Each row is 3 values long, 6 bytes, though the frame is only 2 pixels wide, so (1, 1) is
    // element 3 + 1. Code that stepped by the width would look at element 3 and find 0.
    back[3 + 1] = c.rgb555;
    p.Present(1, FrameView{back, 2, 2, 6, 16}, Rect{0, 0, 2, 2});
    EXPECT_EQ(p.Pixel(1, 1), c.rgb) << std::hex << c.rgb555;
    EXPECT_EQ(p.Pixel(0, 1), 0u);
  }
}

TEST(Present, ALargerBufferIsClippedToThePicture) {
  HeadlessPlatform p;
  // Wider and taller than the 1024 by 768 picture, so copying it whole would write past the
  // picture's rows and its end.
  std::vector<uint32_t> back(1100 * 800, 0x010203u);
  p.Present(1, FrameView{back.data(), 1100, 800, 1100 * 4, 32}, Rect{0, 0, 1100, 800});
  EXPECT_EQ(p.Pixel(1023, 767), 0x010203u);
  EXPECT_EQ(p.Image().size(), 1024u * 768u);
}

TEST(Present, ABadFrameCountsButCopiesNothing) {
  HeadlessPlatform p;
  uint32_t px[4] = {1, 2, 3, 4};
  // Four pixels of 32 bits need 16 bytes in a row, and this pitch offers 8.
  p.Present(1, FrameView{px, 4, 1, 8, 32}, Rect{0, 0, 4, 1});   // pitch too small
  p.Present(1, FrameView{px, 4, 1, 16, 24}, Rect{0, 0, 4, 1});  // no such depth
  p.Present(1, FrameView{nullptr, 4, 1, 16, 32}, Rect{0, 0, 4, 1});
  // The rejected frames are counted all the same, so the present count alone does not prove that
  // anything was drawn.
  EXPECT_EQ(p.PresentCount(), 3u);
  EXPECT_EQ(p.Pixel(0, 0), 0u);
}

TEST(Present, DumpsThePictureAsPng) {
  HeadlessPlatform p;
  uint32_t px = 0x00FF0000u;
  // The frame is a single pixel, but the dump covers the whole picture, as the size check at the
  // end shows.
  p.Present(1, FrameView{&px, 1, 1, 4, 32}, Rect{0, 0, 1, 1});
  brisel_test::TempDir dir;
  const std::string out = dir.File("frame.png");
  ASSERT_TRUE(p.SavePng(out));
  const std::string png = ReadAll(out);
  // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4), so
  // a file with anything after its header is longer than 33. The check also keeps the substr calls
  // below in range.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: width and height big-endian right after the chunk type.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // 00 00 04 00 is 1024 and 00 00 03 00 is 768. The explicit length of 8 is needed because the
  // literal starts with a zero byte, which would otherwise end it.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x04\0\0\0\x03\0", 8));
}

// ---------------------------------------------------------- message boxes

class Boxes : public HeadlessTest {};

TEST_F(Boxes, RecordedAndAnsweredAsScripted) {
  // "テスト" / "確認" in Shift-JIS.
  const char* text = "\x83\x65\x83\x58\x83\x67";
  const char* caption = "\x8A\x6D\x94\x46";
  // Answers are used up in the order they were queued, one for each box.
  p_.QueueAnswer(kIdNo);
  p_.QueueAnswer(kIdCancel);
  struct Case { uint32_t type; int answer; };
  // With the queue empty, a yes/no box is answered yes and the others ok. A script that supplies
  // too few answers therefore does not block; it carries on with these defaults.
  const Case cases[] = {
      {kMbYesNo | kMbIconQuestion, kIdNo},  // scripted
      {kMbOkCancel, kIdCancel},             // scripted
      {kMbYesNo, kIdYes},                   // the defaults once the script runs out
      {kMbOk | kMbIconError, kIdOk},
      {kMbOkCancel, kIdOk},
  };
  for (const Case& c : cases) EXPECT_EQ(p_.MessageBox(window_, text, caption, c.type), c.answer) << c.type;
  ASSERT_EQ(p_.MessageBoxes().size(), 5u);
  const MessageBoxRecord& first = p_.MessageBoxes()[0];
  EXPECT_EQ(first.owner, window_);
  EXPECT_EQ(first.textSjis, text);  // the bytes as they came
  EXPECT_EQ(first.captionSjis, caption);
  EXPECT_EQ(first.type, kMbYesNo | kMbIconQuestion);
  EXPECT_EQ(first.answer, kIdNo);
  const auto lines = p_.RecordLines();
  // The record line is UTF-8 with the caption before the text, while the stored box keeps the
  // Shift-JIS bytes. The number is the type: 4 for yes/no plus 32 for the question icon makes 36.
  const std::string want = "messagebox 36 \xE7\xA2\xBA\xE8\xAA\x8D | \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
  EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "answer 7"), lines.end());
}

TEST_F(Boxes, LineBreaksStayOnOneRecordLine) {
  // The CR LF pair becomes a backslash and an n, so whoever reads the record can still take it one
  // line at a time.
  p_.MessageBox(window_, "one\r\ntwo", "cap", kMbOk);
  const auto lines = p_.RecordLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "messagebox 0 cap | one\\ntwo"), lines.end());
}

// --------------------------------------------------------- window record

TEST(WindowRecord, OperationsAreRecordedInOrder) {
  HeadlessPlatform p;
  const WindowHandle w = p.CreateMainWindow("Brisel", nullptr);
  EXPECT_TRUE(p.WindowCreated());
  EXPECT_EQ(p.WindowTitleSjis(), "Brisel");
  p.DisableTextInput(w);
  // Passed as position and size, but read back below as edges: right is 448 + 1024 = 1472 and
  // bottom is 156 + 768 = 924.
  p.SetWindowRect(w, 448, 156, 1024, 768);
  p.ShowMainWindow(w);
  uint32_t px = 0;
  // Presents in a row are gathered into one line, "present 3", which the next recorded operation
  // closes. The counting then starts again, so the single present in full screen gives its own
  // "present 1".
  for (int i = 0; i < 3; ++i) p.Present(w, FrameView{&px, 1, 1, 4, 32}, Rect{0, 0, 1, 1});
  EXPECT_TRUE(p.SetFullScreen(true));
  EXPECT_TRUE(p.IsFullScreen());
  p.Present(w, FrameView{&px, 1, 1, 4, 32}, Rect{0, 0, 1, 1});
  EXPECT_TRUE(p.SetFullScreen(false));
  // Makes later switches to full screen fail. The refused attempt leaves the windowed state alone
  // and gets its own line in the record.
  p.SetFullScreenFails(true);
  EXPECT_FALSE(p.SetFullScreen(true));
  EXPECT_FALSE(p.IsFullScreen());
  p.HideWindow(w);
  p.Present(w, FrameView{&px, 1, 1, 4, 32}, Rect{0, 0, 1, 1});
  EXPECT_TRUE(p.TextInputDisabled());
  EXPECT_FALSE(p.WindowVisible());
  EXPECT_EQ(p.LastWindowRect().right, 448 + 1024);
  EXPECT_EQ(p.LastWindowRect().bottom, 156 + 768);
  EXPECT_EQ(p.RecordLines(), (std::vector<std::string>{
                                 "window-created Brisel", "text-input-off", "window-rect 448 156 1024 768",
                                 "window-shown", "present 3", "fullscreen 1", "present 1", "fullscreen 0",
                                 "fullscreen-refused", "window-hidden", "present 1"}));
}

TEST(WindowRecord, TheRecordFileHasTheTotalsLast) {
  brisel_test::TempDir dir;
  const std::string rec = dir.File("record.txt");
  {
    // The inner block ends the platform's life before the last check, which reads the file that
    // the destructor wrote.
    HeadlessPlatform p;
    p.SetRecordPath(rec);
    const WindowHandle w =
        p.CreateMainWindow("R", [](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    p.ShowMainWindow(w);
    uint32_t px = 0;
    p.Present(w, FrameView{&px, 1, 1, 4, 32}, Rect{0, 0, 1, 1});
    p.Present(w, FrameView{&px, 1, 1, 4, 32}, Rect{0, 0, 1, 1});
    p.PostMessage(w, kMsgApp + 1, 0, 0);
    Message m;
    ASSERT_TRUE(p.PeekMessage(&m));
    p.DispatchMessage(m);
    // The only thing here that moves the platform's clock, hence "time 250" in the totals.
    p.Sleep(250);
    // Writes the file while the platform is still running, with the open run of presents and the
    // totals included. The write at destruction replaces this content and does not append to it,
    // so the expected text is the same both times.
    ASSERT_TRUE(p.Flush());
    EXPECT_EQ(ReadAll(rec), "window-created R\nwindow-shown\npresent 2\nframes 2\ndispatched 1\ntime 250\n");
  }
  // Destruction writes it again, complete.
  EXPECT_EQ(ReadAll(rec), "window-created R\nwindow-shown\npresent 2\nframes 2\ndispatched 1\ntime 250\n");
}

// ------------------------------------------------------------------ script

TEST(Script, GoodLines) {
  struct Case {
    const char* line;
    ScriptEvent::Kind kind;
    uint32_t at;
    uint32_t vk;
    bool down, alt, osRepeat;
    int button, x, y, delta;
    bool hasPoint, active;
  };
  using K = ScriptEvent::Kind;
  // A bare number is a key code, so "8" means backspace and the digit key has to be written 0x38.
  // Leading zeros do not make a number octal: 0010 is 10. Buttons are 0 left, 1 right and 2
  // middle, and "repeat" counts as down with osRepeat set. The hasPoint flag is set only for a
  // mouse button given with coordinates; a move carries x and y without it. Unlike move, pixel
  // takes positions outside the picture.
  const Case cases[] = {
      {"100 key 13 down", K::kKey, 100, 13, true, false, false, 0, 0, 0, 0, false, false},
      {"100 key 0x0D up", K::kKey, 100, 13, false, false, false, 0, 0, 0, 0, false, false},
      {"5 key f4 down alt", K::kKey, 5, kVkF4, true, true, false, 0, 0, 0, 0, false, false},
      {"5 key F12 down", K::kKey, 5, kVkF12, true, false, false, 0, 0, 0, 0, false, false},
      {"5 key ctrl repeat", K::kKey, 5, kVkControl, true, false, true, 0, 0, 0, 0, false, false},
      {"5 key a down", K::kKey, 5, 'A', true, false, false, 0, 0, 0, 0, false, false},
      {"5 key 8 down", K::kKey, 5, kVkBack, true, false, false, 0, 0, 0, 0, false, false},
      {"5 key 0x38 down", K::kKey, 5, '8', true, false, false, 0, 0, 0, 0, false, false},
      {"0010 key esc down", K::kKey, 10, kVkEscape, true, false, false, 0, 0, 0, 0, false, false},
      {"120 mouse left down 10 20", K::kMouseButton, 120, 0, true, false, false, 0, 10, 20, 0, true, false},
      {"120 mouse right up", K::kMouseButton, 120, 0, false, false, false, 1, 0, 0, 0, false, false},
      {"120 mouse middle down", K::kMouseButton, 120, 0, true, false, false, 2, 0, 0, 0, false, false},
      {"7 move 1023 767", K::kMove, 7, 0, false, false, false, 0, 1023, 767, 0, false, false},
      {"7 move out", K::kMoveOut, 7, 0, false, false, false, 0, 0, 0, 0, false, false},
      {"7 pixel -5 1200", K::kPixel, 7, 0, false, false, false, 0, -5, 1200, 0, false, false},
      {"7 wheel -120", K::kWheel, 7, 0, false, false, false, 0, 0, 0, -120, false, false},
      {"7 focus on", K::kFocus, 7, 0, false, false, false, 0, 0, 0, 0, false, true},
      {"\t500   close   # the end", K::kClose, 500, 0, false, false, false, 0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    ParsedScript s;
    std::string error;
    ASSERT_TRUE(ParseHeadlessScript(c.line, &s, &error)) << c.line << ": " << error;
    // Guards the index below, and shows that a trailing comment does not add an event.
    ASSERT_EQ(s.events.size(), 1u) << c.line;
    const ScriptEvent& e = s.events[0];
    EXPECT_EQ(e.kind, c.kind) << c.line;
    EXPECT_EQ(e.at, c.at) << c.line;
    EXPECT_EQ(e.vk, c.vk) << c.line;
    EXPECT_EQ(e.down, c.down) << c.line;
    EXPECT_EQ(e.alt, c.alt) << c.line;
    EXPECT_EQ(e.osRepeat, c.osRepeat) << c.line;
    EXPECT_EQ(e.button, c.button) << c.line;
    EXPECT_EQ(e.x, c.x) << c.line;
    EXPECT_EQ(e.y, c.y) << c.line;
    EXPECT_EQ(e.delta, c.delta) << c.line;
    EXPECT_EQ(e.hasPoint, c.hasPoint) << c.line;
    EXPECT_EQ(e.active, c.active) << c.line;
  }
}

TEST(Script, CommentsBlankLinesAnswersAndOrder) {
  // Out of order on purpose: the close at 300 comes before the two events at 100, and it ends in
  // CR LF, which the parser must accept.
  const char* text =
      "# a test run\n"
      "\n"
      "answer no\n"
      "300 close\r\n"
      "100 key enter down  # press\n"
      "100 key enter up\n"
      "answer 6\n"
      "   \n";
  ParsedScript s;
  std::string error;
  ASSERT_TRUE(ParseHeadlessScript(text, &s, &error)) << error;
  ASSERT_EQ(s.events.size(), 3u);
  // The sort has to be stable. If the down and up at 100 changed places, the key would be released
  // before it was pressed and then stay held.
  EXPECT_EQ(s.events[0].at, 100u);  // sorted by time, same times in order
  EXPECT_TRUE(s.events[0].down);
  EXPECT_FALSE(s.events[1].down);
  EXPECT_EQ(s.events[2].kind, ScriptEvent::Kind::kClose);
  // Answers have no time. They go into a list of their own in the order of the text, whether given
  // by name or by number: "no", then 6, which is yes.
  EXPECT_EQ(s.answers, (std::vector<int>{kIdNo, kIdYes}));
  // The same ParsedScript is passed again, so parsing must clear the earlier events and not add to
  // them. An empty script is valid.
  EXPECT_TRUE(ParseHeadlessScript("", &s, &error));
  EXPECT_TRUE(s.events.empty());
}

TEST(Script, ABadLineIsAClearError) {
  struct Case { const char* text; const char* error; };
  const Case cases[] = {
      {"jump", "line 1: expected a time in milliseconds, not 'jump'"},
      {"# ok\n100 key 13 down\n200 jump", "line 3: unknown event 'jump'"},
      {"100", "line 1: a time without an event"},
      {"-5 close", "line 1: expected a time in milliseconds, not '-5'"},
      {"99999999999 close", "line 1: expected a time in milliseconds, not '99999999999'"},
      {"1 key", "line 1: key wants <vk> down|up|repeat [alt]"},
      {"1 key 13 sideways", "line 1: key wants down, up or repeat, not 'sideways'"},
      {"1 key 0 down", "line 1: unknown key '0'"},
      {"1 key 300 down", "line 1: unknown key '300'"},
      {"1 key zz down", "line 1: unknown key 'zz'"},
      {"1 key 13 down shift", "line 1: unexpected 'shift' after the key"},
      {"1 mouse left", "line 1: mouse wants left|right|middle down|up [<x> <y>]"},
      {"1 mouse up down", "line 1: unknown button 'up'"},
      {"1 mouse left down 2000 1", "line 1: mouse point must be inside 0..1023, 0..767"},
      {"1 move 1024 0", "line 1: move point must be inside 0..1023, 0..767 (use 'move out' to leave)"},
      {"1 move 5", "line 1: move wants <x> <y> or out"},
      {"1 wheel up", "line 1: wheel wants a delta (120 per notch)"},
      {"1 focus maybe", "line 1: focus wants on or off"},
      {"1 close now", "line 1: close takes nothing more"},
      {"answer perhaps", "line 1: answer wants ok, cancel, yes, no or a number"},
      {"1 pixel 1 x", "line 1: pixel wants two numbers"},
  };
  for (const Case& c : cases) {
    ParsedScript s;
    std::string error;
    EXPECT_FALSE(ParseHeadlessScript(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(Script, ABadScriptSchedulesNothing) {
  HeadlessPlatform p;
  std::string error;
  // The first two lines are good, but the error in the third discards them too: nothing may be
  // scheduled or queued until the whole text has parsed.
  EXPECT_FALSE(p.LoadScript("100 close\nanswer no\n200 nonsense\n", &error));
  EXPECT_EQ(p.ScheduledCount(), 0u);
  EXPECT_EQ(p.MessageBox(kNoWindow, "t", "c", kMbYesNo), kIdYes);  // no answer was queued
}

TEST(Script, TimesCountFromTheLoadAndDriveTheLoop) {
  HeadlessPlatform p;
  const WindowHandle w =
      p.CreateMainWindow("S", [](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  // Moves the clock off zero before loading, so that script times taken as absolute would show up
  // as a difference of 1000.
  p.Advance(1000);
  const uint32_t start = p.Now();
  std::string error;
  ASSERT_TRUE(p.LoadScript("100 key 13 down\n120 mouse left down 10 20\n130 wheel 120\n500 close\n", &error))
      << error;
  struct Want { uint32_t code; uint32_t at; };
  // Three script lines give four messages here, because a button press with a point first moves
  // the mouse there, at the same time of 120.
  const Want wants[] = {{kMsgKeyDown, 100}, {kMsgMouseMove, 120}, {kMsgLButtonDown, 120}, {kMsgMouseWheel, 130}};
  Message m;
  for (size_t i = 0; i < std::size(wants); ++i) {
    // With nothing else waiting, GetMessage moves the clock on to the next scheduled event, so the
    // loop takes no real time and the times can be compared exactly.
    ASSERT_EQ(p.GetMessage(&m), 1);
    EXPECT_EQ(m.code, wants[i].code) << i;
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(p.Now() - start, wants[i].at) << i;
  }
  // Enter is still held: its first repeat comes 500 ms after the press, at
  // 600, after the close at 500.
  ASSERT_EQ(p.GetMessage(&m), 1);
  EXPECT_EQ(m.code, kMsgClose);
  EXPECT_EQ(p.Now() - start, 500u);
  // The close was fetched but not dispatched, so the window is still there to receive the key
  // repeat.
  ASSERT_EQ(p.GetMessage(&m), 1);
  EXPECT_EQ(m.code, kMsgKeyDown);
  EXPECT_EQ(p.Now() - start, 600u);
}

TEST(Script, FromTheEnvironmentWithARecord) {
  brisel_test::TempDir dir;
  const std::string script = dir.File("script.txt");
  const std::string rec = dir.File("record.txt");
  // The temporary stream is destroyed at the end of this statement, so the script is complete on
  // disk before the platform reads it.
  std::ofstream(script) << "# close after a little while\n50 close\nanswer no\n";
  setenv("BRISEL_HEADLESS_SCRIPT", script.c_str(), 1);
  setenv("BRISEL_HEADLESS_RECORD", rec.c_str(), 1);
  {
    HeadlessPlatform p;
    std::string error;
    ASSERT_TRUE(p.ConfigureFromEnvironment(&error)) << error;
    // Both variables belong to the whole process. They are removed as soon as they have been read,
    // so a later test that configures itself from the environment does not pick up this script.
    unsetenv("BRISEL_HEADLESS_SCRIPT");
    unsetenv("BRISEL_HEADLESS_RECORD");
    // The window procedure is a lambda turned into a plain function pointer, so it cannot capture
    // p. A static local can be used without a capture.
    static HeadlessPlatform* self;
    self = &p;
    const WindowHandle w =
        p.CreateMainWindow("E", [](WindowHandle win, uint32_t c, uintptr_t wp, intptr_t lp) -> intptr_t {
          // Returning here without calling DefWindowProc is what keeps the window open. The script
          // queued "no", so this branch is taken.
          if (c == kMsgClose && self->MessageBox(win, "Quit?", "E", kMbYesNo) != kIdYes) return 0;
          return self->DefWindowProc(win, c, wp, lp);
        });
    p.ShowMainWindow(w);
    Message m;
    ASSERT_EQ(p.GetMessage(&m), 1);
    EXPECT_EQ(m.code, kMsgClose);
    p.DispatchMessage(m);
    EXPECT_TRUE(p.WindowVisible());  // the scripted "no" kept it open
  }
  // The block above has ended, so the destructor has written the record. The time is 50 because
  // the clock moved only as far as the scheduled close, and type 4 is a yes/no box without an
  // icon.
  EXPECT_EQ(ReadAll(rec),
            "window-created E\nwindow-shown\nmessagebox 4 E | Quit?\nanswer 7\nframes 0\ndispatched 1\ntime 50\n");
}

}  // namespace
