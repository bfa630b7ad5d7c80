/*
 * Checks String, a growable text buffer that treats its bytes as Shift-JIS, mostly through tables
 * whose rows build a string, run one operation and compare the resulting text and capacity. The
 * fixture routes allocations through TestAlloc, whose two counters let a test fail a chosen call
 * or show that none was made. Growth settings are shared by the whole process, so the fixture
 * saves them before a test and puts them back afterwards. Capacities count the terminating NUL,
 * and where Reserve picks one it is initial + step * ((n - initial) / step + 1), with C++ division
 * that truncates toward zero.
 */
#include "foundation/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shift-JIS bytes, each with the text it spells.
const char kNihon[] = "\x93\xFA\x96\x7B";        // 日本
const char kNichi[] = "\x93\xFA";                // 日
const char kHon[] = "\x96\x7B";                  // 本
// The single-byte letter shifts the characters to odd offsets: 日 takes bytes 1 and 2, 本 bytes 3
// and 4. Positions 2 and 4 therefore split a character here, while in kNihon positions 1 and 3 do.
const char kANihon[] = "a\x93\xFA\x96\x7B";      // a日本
const char kANichi[] = "a\x93\xFA";              // a日

// The allocator the tests inject: counts calls and, from call number
// failFrom on (1-based; 0 means never), hands out null.
int gAllocCalls = 0;
int gFailFrom = 0;

// The call is counted before the check, so a gFailFrom of 1 already fails the next call after a
// reset. The >= makes every later call fail too, as if memory stayed exhausted.
void* TestAlloc(size_t n) {
  ++gAllocCalls;
  if (gFailFrom > 0 && gAllocCalls >= gFailFrom) return nullptr;
  return std::malloc(n);
}

// The text as bytes, or a marker for a string without buffer.
std::string Text(const String& s) {
  // An empty string and a string without buffer both have length 0, so the marker is what tells
  // them apart. Copying GetLength() bytes, not up to the first NUL, lets a wrong length show in
  // the comparison.
  if (!s.GetText()) return "<none>";
  return std::string(s.GetText(), static_cast<size_t>(s.GetLength()));
}

// Every test starts with the defaults and the real allocator and leaves them so.
class StringTest : public testing::Test {
 protected:
  void SetUp() override {
    savedInitial_ = String::GetDefaultInitialSize();
    savedStep_ = String::GetDefaultGrowStep();
    gAllocCalls = 0;
    gFailFrom = 0;
    String::SetAllocatorForTesting(TestAlloc);
  }
  void TearDown() override {
    String::SetAllocatorForTesting(nullptr);
    // A null text gives a string without buffer, which is enough to call the setters on.
    String any(nullptr, 0);
    any.SetDefaultInitialSize(savedInitial_);
    any.SetDefaultGrowStep(savedStep_);
  }
  // Resets the counter, so call is counted from here and not from the start of the test. Passing 0
  // turns failures off again.
  static void FailAllocationsFrom(int call) {
    gAllocCalls = 0;
    gFailFrom = call;
  }
  // The new values hold for every String in the process until TearDown. Both must be positive,
  // since the setters ignore zero and negative values.
  static void SetGrowth(int initial, int step) {
    String any(nullptr, 0);
    any.SetDefaultInitialSize(initial);
    any.SetDefaultGrowStep(step);
  }

 private:
  int savedInitial_ = 0;
  int savedStep_ = 0;
};

// With no minimum, a text is sized by Reserve: "abc" gives 16 + 16 * ((3 - 16) / 16 + 1) = 32. A
// positive minimum bypasses the growth step and gives the larger of minimum and length, plus one
// for the NUL: 10 + 1 = 11, or 3 + 1 = 4 when the minimum is only 2.
TEST_F(StringTest, ConstructionSizesTheBuffer) {
  struct Case {
    const char* name;
    std::function<String()> make;
    int capacity;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"default", [] { return String(); }, 16, ""},
      {"capacity 40", [] { return String(40); }, 40, ""},
      {"capacity 0 reserves", [] { return String(0); }, 16, ""},
      {"negative capacity reserves", [] { return String(-5); }, 16, ""},
      {"null text", [] { return String(nullptr, 0); }, 0, "<none>"},
      {"text, no minimum", [] { return String("abc", 0); }, 32, "abc"},
      {"16-byte text", [] { return String("0123456789abcdef", 0); }, 32, "0123456789abcdef"},
      {"minimum above length", [] { return String("abc", 10); }, 11, "abc"},
      {"minimum below length", [] { return String("abc", 2); }, 4, "abc"},
  };
  for (const Case& c : cases) {
    const String s = c.make();
    EXPECT_EQ(s.GetCapacity(), c.capacity) << c.name;
    EXPECT_EQ(Text(s), c.text) << c.name;
  }
}

// From the initial size upward the result is strictly above n, which leaves room for the NUL: n =
// 32 gives 16 + 16 * (1 + 1) = 48, not 32. Below the initial size the quotient truncates to zero
// or a negative number, so n = 1 gives 32 but n = 0 gives 16.
TEST_F(StringTest, ReserveFollowsTheGrowthTable) {
  struct Case {
    int initial;
    int step;
    int n;
    int capacity;
  };
  const std::vector<Case> cases = {
      {16, 16, 0, 16},  {16, 16, 1, 32},  {16, 16, 5, 32},  {16, 16, 15, 32},
      {16, 16, 16, 32}, {16, 16, 31, 32}, {16, 16, 32, 48}, {16, 16, 47, 48},
      {16, 16, 48, 64},
      // (0 - 10) / 4 truncates to -2, not -3: 10 + 4 * (-2 + 1) = 6.
      {10, 4, 0, 6},    {10, 4, 9, 14},   {10, 4, 10, 14},  {10, 4, 14, 18},
  };
  for (const Case& c : cases) {
    SetGrowth(c.initial, c.step);
    String s(nullptr, 0);
    s.Reserve(c.n);
    EXPECT_EQ(s.GetCapacity(), c.capacity) << c.initial << "/" << c.step << " n=" << c.n;
    EXPECT_EQ(Text(s), "") << c.initial << "/" << c.step << " n=" << c.n;
  }
}

// The six letters and their NUL need 7 bytes, so any smaller request, even a negative one, ends at
// 7. Larger requests are taken exactly, without rounding to the growth step, and 8 shrinks the
// original 32.
TEST_F(StringTest, SetCapacityNeverCutsTheText) {
  struct Case {
    int n;
    int capacity;
  };
  const std::vector<Case> cases = {{100, 100}, {8, 8}, {7, 7}, {6, 7}, {3, 7}, {0, 7}, {-1, 7}, {32, 32}};
  for (const Case& c : cases) {
    String s("abcdef", 0);
    s.SetCapacity(c.n);
    EXPECT_EQ(s.GetCapacity(), c.capacity) << "n=" << c.n;
    EXPECT_EQ(Text(s), "abcdef") << "n=" << c.n;
  }
  // Reserve's target may fall below the length too: 4 + 4 * (-1 + 1) = 4.
  SetGrowth(4, 4);
  // Starts with 4 + 4 * ((6 - 4) / 4 + 1) = 8 bytes, so the Reserve(0) that follows shrinks the
  // buffer to 7 and not to the computed 4.
  String s("abcdef", 0);
  s.Reserve(0);
  EXPECT_EQ(s.GetCapacity(), 7);
  EXPECT_EQ(Text(s), "abcdef");
}

// Each size here leaves the range of int. Reserve(INT_MAX) with 16/16 computes 16 + 16 *
// (134217726 + 1) = 2147483648, one more than INT_MAX. A wrapped result could become a small or
// negative size, so the request has to be refused before the allocator is called.
TEST_F(StringTest, HugeSizesFailWithoutWrapping) {
  struct Case {
    const char* name;
    int initial;
    int step;
    std::function<void(String&)> op;
  };
  const std::vector<Case> cases = {
      {"Reserve(INT_MAX)", 16, 16, [](String& s) { s.Reserve(INT_MAX); }},
      {"Reserve(INT_MAX - 1)", 16, 16, [](String& s) { s.Reserve(INT_MAX - 1); }},
      {"huge step", 16, INT_MAX, [](String& s) { s.Reserve(1); }},
      {"huge initial", INT_MAX, 16, [](String& s) { s.Reserve(INT_MAX); }},
  };
  for (const Case& c : cases) {
    SetGrowth(16, 16);
    String s("hello", 0);
    // Must come after the string is built: "hello" gets its 32 bytes from the ordinary settings,
    // and only the operation under test sees the extreme ones.
    SetGrowth(c.initial, c.step);
    gAllocCalls = 0;
    c.op(s);
    EXPECT_EQ(gAllocCalls, 0) << c.name;
    EXPECT_EQ(s.GetCapacity(), 32) << c.name;
    EXPECT_EQ(Text(s), "hello") << c.name;
  }
  gAllocCalls = 0;
  // The explicit minimum needs INT_MAX + 1 bytes with the NUL. There is no earlier text to keep,
  // so the constructor leaves the string without a buffer.
  const String big("abc", INT_MAX);
  EXPECT_EQ(gAllocCalls, 0);
  EXPECT_EQ(Text(big), "<none>");
}

// An operation that cannot grow must leave text, capacity and terminator as they were, which means
// the old buffer may only be given up once the new one exists.
TEST_F(StringTest, FailedAllocationKeepsTheOldText) {
  const std::string longText(40, 'x');
  // Built here, while allocations still succeed, so that a failure inside the AppendString case
  // can only come from the target.
  const String longString(longText.c_str(), 0);
  struct Case {
    const char* name;
    int failFrom;  // allocation number that fails first
    std::function<void(String&)> op;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"SetCapacity", 1, [](String& s) { s.SetCapacity(64); }, "0123456789abcdefghij"},
      {"Reserve", 1, [](String& s) { s.Reserve(100); }, "0123456789abcdefghij"},
      {"Assign", 1, [&](String& s) { s.Assign(longText.c_str()); }, "0123456789abcdefghij"},
      {"Append", 1, [&](String& s) { s.Append(longText.c_str()); }, "0123456789abcdefghij"},
      {"AppendString", 1, [&](String& s) { s.AppendString(longString); }, "0123456789abcdefghij"},
      // Appending itself copies the text first: fail that copy, then the growth.
      {"self-append, copy fails", 1, [](String& s) { s.AppendString(s); }, "0123456789abcdefghij"},
      {"self-append, growth fails", 2, [](String& s) { s.AppendString(s); }, "0123456789abcdefghij"},
      // Nothing to allocate, so nothing to fail.
      {"Assign that fits", 1, [](String& s) { s.Assign("short"); }, "short"},
      {"Append that fits", 1, [](String& s) { s.Append("++"); }, "0123456789abcdefghij++"},
  };
  for (const Case& c : cases) {
    FailAllocationsFrom(0);
    String s("0123456789abcdefghij", 0);  // 20 bytes in 32
    // Restarts the count after s has its buffer, so failFrom numbers only the allocations made by
    // the operation itself.
    FailAllocationsFrom(c.failFrom);
    c.op(s);
    EXPECT_EQ(Text(s), c.text) << c.name;
    EXPECT_EQ(s.GetCapacity(), 32) << c.name;
    ASSERT_NE(s.GetText(), nullptr) << c.name;
    // Text() relies on the stored length and would not notice a lost terminator, so the byte at
    // that length is checked on its own.
    EXPECT_EQ(s.GetText()[s.GetLength()], '\0') << c.name;
  }
}

// The default constructor wants 16 bytes and gets null. Such a string reads as empty, finds
// nothing, and compares equal to "". Assign and Append stay without effect here because their
// allocations fail as well.
TEST_F(StringTest, StringWithoutBufferDoesNothing) {
  FailAllocationsFrom(1);
  String s;
  EXPECT_EQ(s.GetText(), nullptr);
  EXPECT_STREQ(s.TextOrEmpty(), "");
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetCapacity(), 0);
  EXPECT_EQ(s.At(0), '\0');
  EXPECT_EQ(s.FindChar('a', 0), -1);
  EXPECT_EQ(s.FindText("a", 0), -1);
  EXPECT_EQ(s.SplitsCharAt(1), 0);
  EXPECT_EQ(s.CompareNoCase(""), 0);
  EXPECT_LT(s.CompareNoCase("a"), 0);
  s.Fill('x');
  s.Truncate(0);
  s.KeepRight(0);
  s.Mid(0, 1);
  s.Assign("abc");
  s.Append("abc");
  EXPECT_EQ(Text(s), "<none>");
  const String copy(s);
  EXPECT_EQ(Text(copy), "<none>");

  // Once memory is back, assigning gives the string a buffer again.
  FailAllocationsFrom(0);
  s.Assign("abc");
  EXPECT_EQ(Text(s), "abc");
}

// The limit is length plus NUL: 15 bytes just fit in 16, while 16 bytes go through Reserve and get
// 32. A null or bufferless source leaves the old text alone instead of clearing it, and assigning
// a shorter text does not shrink the buffer.
TEST_F(StringTest, AssignAndAppendGrowOnlyWhenFull) {
  struct Case {
    const char* name;
    std::function<void(String&)> op;
    std::string text;
    int capacity;
  };
  const std::string fifteen(15, 'a');
  const std::string sixteen(16, 'b');
  const std::vector<Case> cases = {
      {"assign 15 bytes", [&](String& s) { s.Assign(fifteen.c_str()); }, fifteen, 16},
      {"assign 16 bytes", [&](String& s) { s.Assign(sixteen.c_str()); }, sixteen, 32},
      {"append to 15", [&](String& s) { s.Append("1234567").Append("89abcdef"); }, "123456789abcdef", 16},
      {"append to 16", [&](String& s) { s.Append("1234567").Append("89abcdefg"); }, "123456789abcdefg", 32},
      {"assign null", [](String& s) { s.Assign("keep").Assign(nullptr); }, "keep", 16},
      {"append null", [](String& s) { s.Append("keep").Append(nullptr); }, "keep", 16},
      {"assign a bufferless string", [](String& s) { s.Assign("keep").AssignString(String(nullptr, 0)); },
       "keep", 16},
      {"assign shorter", [](String& s) { s.Assign("longer text").Assign("ab"); }, "ab", 16},
  };
  for (const Case& c : cases) {
    String s;
    c.op(s);
    EXPECT_EQ(Text(s), c.text) << c.name;
    EXPECT_EQ(s.GetCapacity(), c.capacity) << c.name;
  }
}

// Under ASan these would report a use after free or an overlapping memcpy if
// the source were read after the buffer moved.
TEST_F(StringTest, SourcesInsideTheOwnBuffer) {
  struct Case {
    const char* name;
    const char* start;
    std::function<void(String&)> op;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"append itself, grows", "0123456789abcdef", [](String& s) { s.AppendString(s); },
       "0123456789abcdef0123456789abcdef"},
      {"append itself, fits", "abc", [](String& s) { s.Append(s.GetText()); }, "abcabc"},
      {"append interior, grows", "0123456789abcdefghij", [](String& s) { s.Append(s.GetText() + 3); },
       "0123456789abcdefghij3456789abcdefghij"},
      {"append interior, fits", "abcdef", [](String& s) { s.Append(s.GetText() + 4); }, "abcdefef"},
      {"assign interior", "abcdef", [](String& s) { s.Assign(s.GetText() + 2); }, "cdef"},
      {"assign itself", "abcdef", [](String& s) { s.AssignString(s); }, "abcdef"},
      {"copy-assign itself", "abcdef",
       [](String& s) {
         // Going through a reference hands operator= its own object without a literal s = s, which
         // compilers may warn about.
         String& alias = s;
         s = alias;
       },
       "abcdef"},
      {"move-assign itself", "abcdef",
       [](String& s) {
         String& alias = s;
         s = std::move(alias);
       },
       "abcdef"},
  };
  for (const Case& c : cases) {
    String s(c.start, 0);
    c.op(s);
    EXPECT_EQ(Text(s), c.text) << c.name;
    // The length is stored apart from the bytes, so strlen gives a second opinion: it differs if
    // the NUL is missing, misplaced or copied into the middle.
    EXPECT_EQ(std::strlen(s.TextOrEmpty()), c.text.size()) << c.name;
  }
}

// A cut that would split a double-byte character drops the whole character. Truncate moves its end
// back: 3 on kNihon becomes 2. KeepRight moves its start forward: 3 of 4 bytes would start at 1,
// so it starts at 2 and leaves 本. Negative arguments change nothing, whereas 0 empties the string.
TEST_F(StringTest, CutsKeepWholeCharacters) {
  struct Case {
    const char* name;
    const char* start;
    std::function<void(String&)> op;
    std::string text;
  };
  // In the Mid rows a negative start uses up part of the count: (-2, 4) keeps 2 bytes from 0, and
  // (-3, 3) has none left. A count that is or becomes zero or less leaves the text unchanged,
  // unlike KeepRight(0). A start equal to the length empties the string, but one beyond it changes
  // nothing.
  const std::vector<Case> cases = {
      // Truncate
      {"Truncate inside the second character", kNihon, [](String& s) { s.Truncate(3); }, kNichi},
      {"Truncate inside the first character", kNihon, [](String& s) { s.Truncate(1); }, ""},
      {"Truncate at a boundary", kNihon, [](String& s) { s.Truncate(2); }, kNichi},
      {"Truncate at 0", "abc", [](String& s) { s.Truncate(0); }, ""},
      {"Truncate at the length", "abc", [](String& s) { s.Truncate(3); }, "abc"},
      {"Truncate negative", "abc", [](String& s) { s.Truncate(-1); }, "abc"},
      // KeepRight
      {"KeepRight the double-byte character", kANichi, [](String& s) { s.KeepRight(2); }, kNichi},
      {"KeepRight half a character", kANichi, [](String& s) { s.KeepRight(1); }, ""},
      {"KeepRight half of the second", kNihon, [](String& s) { s.KeepRight(1); }, ""},
      {"KeepRight across the first", kNihon, [](String& s) { s.KeepRight(3); }, kHon},
      {"KeepRight 0", "abc", [](String& s) { s.KeepRight(0); }, ""},
      {"KeepRight the length", "abc", [](String& s) { s.KeepRight(3); }, "abc"},
      {"KeepRight negative", "abc", [](String& s) { s.KeepRight(-1); }, "abc"},
      // Mid
      {"Mid inside", "hello", [](String& s) { s.Mid(1, 3); }, "ell"},
      {"Mid from 0", "hello", [](String& s) { s.Mid(0, 2); }, "he"},
      {"Mid to the end", "hello", [](String& s) { s.Mid(3, 10); }, "lo"},
      {"Mid all", "hello", [](String& s) { s.Mid(0, 5); }, "hello"},
      {"Mid at the end", "hello", [](String& s) { s.Mid(5, 3); }, ""},
      {"Mid past the end", "hello", [](String& s) { s.Mid(10, 3); }, "hello"},
      {"Mid count 0", "hello", [](String& s) { s.Mid(2, 0); }, "hello"},
      {"Mid count negative", "hello", [](String& s) { s.Mid(2, -1); }, "hello"},
      {"Mid negative start", "hello", [](String& s) { s.Mid(-2, 4); }, "he"},
      {"Mid negative start eats the count", "hello", [](String& s) { s.Mid(-3, 3); }, "hello"},
      {"Mid most negative start", "hello", [](String& s) { s.Mid(INT_MIN, INT_MAX); }, "hello"},
      {"Mid huge count", "hello", [](String& s) { s.Mid(2, INT_MAX); }, "llo"},
      {"Mid one character", kANihon, [](String& s) { s.Mid(1, 2); }, kNichi},
      // The end falls inside 本 and moves back; two bytes are then kept.
      {"Mid end inside a character", kANihon, [](String& s) { s.Mid(2, 2); }, kNichi},
      // The start falls inside 日 and moves forward.
      {"Mid start inside a character", kANihon, [](String& s) { s.Mid(2, 3); }, kHon},
  };
  for (const Case& c : cases) {
    String s(c.start, 0);
    c.op(s);
    EXPECT_EQ(Text(s), c.text) << c.name;
    EXPECT_EQ(std::strlen(s.TextOrEmpty()), c.text.size()) << c.name;
  }
}

// Looking only at the byte before a position is not enough. At position 2 of kNihon that byte is
// 0xFA, which code page 932 also uses as a lead byte, yet here it ends 日. Only walking from the
// start shows which role a byte plays, so 2 splits nothing and 3 does.
TEST_F(StringTest, SplitsCharAtScansFromTheStart) {
  struct Case {
    const char* text;
    int pos;
    int splits;
  };
  const std::vector<Case> cases = {
      {kNihon, 1, 1}, {kNihon, 2, 0}, {kNihon, 3, 1},  // 3: lead byte after a trail byte
      {kNihon, 4, 0}, {kNihon, 0, 0}, {kNihon, 20, 0}, {kNihon, -1, 0},
      {"a\x93", 1, 0},  // a lone lead byte at the end
  };
  for (const Case& c : cases) {
    const String s(c.text, 0);
    EXPECT_EQ(s.SplitsCharAt(c.pos), c.splits) << "pos " << c.pos;
  }
}

// Searches are bounded by the 6 bytes of text, not by the 32 of the buffer: position 31 lies
// inside the allocation and still finds nothing. An empty needle is never found, not even at
// position 0.
TEST_F(StringTest, FindStaysInBounds) {
  const String s("abcabc", 0);  // capacity 32
  struct CharCase {
    char ch;
    int pos;
    int found;
  };
  const std::vector<CharCase> charCases = {
      {'b', 0, 1},  {'b', 2, 4},   {'b', 5, -1},   {'b', -1, -1}, {'b', 6, -1},
      {'b', 31, -1}, {'b', 32, -1}, {'b', INT_MAX, -1}, {'\0', 0, -1},  // the NUL is not text
  };
  for (const CharCase& c : charCases) {
    EXPECT_EQ(s.FindChar(c.ch, c.pos), c.found) << "'" << c.ch << "' from " << c.pos;
  }

  struct TextCase {
    const char* needle;
    int pos;
    int found;
  };
  const std::vector<TextCase> textCases = {
      {"bc", 0, 1},  {"bc", 2, 4},  {"c", 5, 5},  {"abc", 4, -1},  // would run past the end
      {"abcabcx", 0, -1}, {"", 0, -1},  {"", 6, -1},  {"bc", 6, -1},
      {"bc", -1, -1}, {"bc", 40, -1}, {nullptr, 0, -1},
  };
  for (const TextCase& c : textCases) {
    const char* shown = c.needle ? c.needle : "(null)";
    EXPECT_EQ(s.FindText(c.needle, c.pos), c.found) << shown << " from " << c.pos;
    if (c.needle) {
      EXPECT_EQ(s.FindString(String(c.needle, 0), c.pos), c.found) << shown << " from " << c.pos;
    }
  }
}

TEST_F(StringTest, AtAndCompareNoCase) {
  const String s("aBc", 0);
  struct AtCase {
    int pos;
    char ch;
  };
  // Position 3 is the terminator and 31 is inside the buffer but behind the text. Both read as
  // NUL, as a negative position does.
  for (const AtCase& c : std::vector<AtCase>{{0, 'a'}, {2, 'c'}, {3, '\0'}, {-1, '\0'}, {31, '\0'}}) {
    EXPECT_EQ(s.At(c.pos), c.ch) << c.pos;
  }

  struct CompareCase {
    const char* text;
    const char* other;
    int sign;
  };
  // Trail bytes can have the values of ASCII letters: 0x41 and 0x61 after 0x83 are different
  // characters and must not be folded together. Folding resumes after the pair, so the z and Z
  // that follow are equal. A null argument counts as empty text.
  const std::vector<CompareCase> cases = {
      {"Hello", "hELLO", 0},
      {"\x83\x41", "\x83\x61", -1},  // ア vs ャ: only a trail byte's case differs
      {"\x83\x41z", "\x83\x41Z", 0},
      {"abc", "abd", -1},
      {"abc", "ab", 1},
      {"abc", nullptr, 1},
      {"", nullptr, 0},
  };
  for (const CompareCase& c : cases) {
    const String a(c.text, 0);
    const char* shown = c.other ? c.other : "(null)";
    const int direct = a.CompareNoCase(c.other);
    // Reduces the result to -1, 0 or 1, so that only its sign matters and not its size.
    EXPECT_EQ((direct > 0) - (direct < 0), c.sign) << c.text << " vs " << shown;
    if (c.other) {
      const int viaString = a.CompareNoCaseString(String(c.other, 0));
      EXPECT_EQ((viaString > 0) - (viaString < 0), c.sign) << c.text << " vs " << shown;
    }
  }
}

// Fill writes 31 of the 32 bytes and keeps the last for the NUL, while the stored length stays 3.
// Append continues at that length, not at the first NUL, so "yz" lands on bytes 3 and 4 and is
// terminated at 5.
TEST_F(StringTest, FillCoversTheCapacityButKeepsTheLength) {
  String s("abc", 0);
  s.Fill('x');
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(std::strlen(s.TextOrEmpty()), 31u);
  s.Append("yz");
  EXPECT_EQ(std::string(s.GetText()), "xxxyz");
}

TEST_F(StringTest, GrowthSettingsAreProcessWide) {
  String a;
  String b;
  a.SetDefaultInitialSize(24);
  b.SetDefaultGrowStep(8);
  // Zero and negative values are dropped and the earlier settings stay. A step of 0 would make the
  // growth formula divide by zero.
  for (int ignored : {0, -3}) {
    a.SetDefaultInitialSize(ignored);
    a.SetDefaultGrowStep(ignored);
  }
  EXPECT_EQ(String::GetDefaultInitialSize(), 24);
  EXPECT_EQ(String::GetDefaultGrowStep(), 8);
  EXPECT_EQ(String().GetCapacity(), 24);
  String c(nullptr, 0);
  c.Reserve(33);  // 24 + 8 * (9 / 8 + 1); the defaults would give 48
  EXPECT_EQ(c.GetCapacity(), 40);
}

// A copy gets its own buffer, so changing it leaves the original alone. A move passes the same
// pointer on without copying text, and the source ends up with no buffer and capacity 0, the same
// state as a string built from null.
TEST_F(StringTest, CopiesAreDeepAndMovesHandOver) {
  String original("abc", 0);
  String copy(original);
  copy.Append("def");
  EXPECT_EQ(Text(original), "abc");
  EXPECT_EQ(Text(copy), "abcdef");
  EXPECT_NE(copy.GetText(), original.GetText());

  String assigned("something longer than sixteen", 0);
  assigned = original;
  EXPECT_EQ(Text(assigned), "abc");
  EXPECT_NE(assigned.GetText(), original.GetText());

  const char* buffer = copy.GetText();
  String moved(std::move(copy));
  EXPECT_EQ(moved.GetText(), buffer);
  EXPECT_EQ(Text(moved), "abcdef");
  EXPECT_EQ(copy.GetText(), nullptr);
  EXPECT_EQ(copy.GetCapacity(), 0);

  // Move-assigning over a string with a buffer frees it (LeakSanitizer checks).
  assigned = std::move(moved);
  EXPECT_EQ(Text(assigned), "abcdef");
  EXPECT_EQ(moved.GetText(), nullptr);
}

}  // namespace
