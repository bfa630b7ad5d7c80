#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shift-JIS and UTF-8 bytes, each with the text it spells.
const std::string kHyou = "\x95\x5C";                // 表 (its trail byte is '\')
const std::string kNihon = "\x93\xFA\x96\x7B";       // 日本
const std::string kHyouUtf8 = "\xE8\xA1\xA8";        // 表
const std::string kNihonUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
const std::string kKanaA = "\xB1";                   // ｱ (half-width katakana)
const std::string kKanaAUtf8 = "\xEF\xBD\xB1";       // ｱ

TEST(SjisScan, CharLength) {
  struct Case {
    std::string text;
    size_t pos;
    size_t expected;
  };
  const std::vector<Case> cases = {
      {"ab", 0, 1},
      {kNihon, 0, 2},
      {kNihon, 2, 2},
      {kNihon, 4, 0},          // at the end
      {kNihon, 9, 0},          // past the end
      {"a\x93", 1, 1},         // a lead byte as the last byte stands alone
      {kHyou, 0, 2},
      {kKanaA + "x", 0, 1},    // half-width kana is single-byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sjis::CharLength(c.text.data(), c.text.size(), c.pos), c.expected)
        << "pos " << c.pos << " in " << testing::PrintToString(c.text);
  }
  EXPECT_EQ(sjis::CharLength(nullptr, 0, 0), 0u);
}

TEST(SjisScan, SplitsCharAndBoundary) {
  struct Case {
    std::string text;
    size_t pos;
    bool splits;
    size_t boundary;
  };
  const std::vector<Case> cases = {
      {kNihon, 0, false, 0},
      {kNihon, 1, true, 0},
      {kNihon, 2, false, 2},
      // Byte 2 is a lead byte preceded by another lead byte (the trail of 日):
      // looking only at the two bytes before the cut gets this one wrong.
      {kNihon, 3, true, 2},
      {kNihon, 4, false, 4},
      {kNihon, 7, false, 4},
      {"a" + kNihon, 2, true, 1},
      {"a" + kNihon, 3, false, 3},
      {kHyou + "\\", 1, true, 0},
      {kHyou + "\\", 2, false, 2},  // a '\' after a '\'-trailed character is itself
      {"\x93\x93\xFA", 1, true, 0},  // 93 93 pairs up, FA is alone at the end
      {"\x93\x93\xFA", 2, false, 2},
      {"a\x93", 1, false, 1},
  };
  for (const Case& c : cases) {
    const auto where = "pos " + std::to_string(c.pos) + " in " + testing::PrintToString(c.text);
    EXPECT_EQ(sjis::SplitsChar(c.text.data(), c.text.size(), c.pos), c.splits) << where;
    EXPECT_EQ(sjis::BoundaryAtOrBefore(c.text.data(), c.text.size(), c.pos), c.boundary) << where;
  }
}

TEST(SjisFold, FoldCaseLeavesTrailBytes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ABC xyz 09", "abc xyz 09"},
      {"\x83\x41", "\x83\x41"},                     // ア: trail byte 'A' stays
      {"A\x83\x41Z", "a\x83\x41z"},
      {"\x83\x83" "A", "\x83\x83" "a"},             // the pair ends before the 'A'
      {"Q\x83", "q\x83"},                           // lone lead byte at the end
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sjis::FoldCase(c.text), c.expected) << testing::PrintToString(c.text);
  }
}

TEST(SjisFold, CompareNoCase) {
  struct Case {
    std::string a;
    std::string b;
    int sign;
  };
  const std::vector<Case> cases = {
      {"Config.DAT", "config.dat", 0},
      {"\x83\x41", "\x83\x61", -1},     // ア and ャ differ only in a trail byte's case
      {"x\x83\x41", "X\x83\x41", 0},
      {"a", "b", -1},
      {"B", "a", 1},
      {"ab", "a", 1},
      {"", "", 0},
      {"", "a", -1},
      {"A\x83", "a\x83", 0},           // lone lead byte at the end: the letter still folds
      {"[", "A", -1},                   // '[' (5B) sorts against the folded 'a' (61), not 'A' (41)
      {kNihon, kNihon, 0},
  };
  for (const Case& c : cases) {
    const auto where = testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b);
    const int ab = sjis::CompareNoCase(c.a, c.b);
    const int ba = sjis::CompareNoCase(c.b, c.a);
    EXPECT_EQ((ab > 0) - (ab < 0), c.sign) << where;
    EXPECT_EQ((ba > 0) - (ba < 0), -c.sign) << where;
  }
}

TEST(SjisConvert, ToUtf8) {
  struct Case {
    std::string sjis;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {kHyou, kHyouUtf8},
      {kNihon, kNihonUtf8},
      {"C:\\cg\\", "C:\\cg\\"},         // code page 932 keeps 5C a backslash
      {"~", "~"},
      {kKanaA, kKanaAUtf8},
      {"a\x93", "a?"},                   // lone lead byte at the end
      {"\x80x", "?x"},                   // a byte that is no character
      {"\xA0", "?"},
      {"\x85\x40", "?@"},                // unassigned pair: one byte skipped, '@' kept
      {kNihon + "\xFD", kNihonUtf8 + "?"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sjis::ToUtf8(c.sjis), c.utf8) << testing::PrintToString(c.sjis);
  }
}

TEST(SjisConvert, FromUtf8) {
  struct Case {
    std::string utf8;
    std::string sjis;
  };
  const std::vector<Case> cases = {
      {kHyouUtf8, kHyou},
      {kNihonUtf8, kNihon},
      {"save\\01", "save\\01"},
      {kKanaAUtf8, kKanaA},
      {"\xC3\xA9!", "?!"},               // é has no code in 932: one '?' per character
      {"\xFF" "a", "?a"},                // not UTF-8 at all
      {"a\xE6\x97", "a?"},               // a character cut off at the end
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sjis::FromUtf8(c.utf8), c.sjis) << testing::PrintToString(c.utf8);
  }
}

TEST(SjisConvert, RoundTrips) {
  // Long enough that the output buffer has to grow several times.
  std::string longText;
  for (int i = 0; i < 500; ++i) longText += kNihon + "ab" + kHyou;
  const std::vector<std::string> texts = {kHyou, kNihon, "plain ascii", kKanaA + kNihon + "\\", longText};
  for (const std::string& text : texts) {
    const std::string utf8 = sjis::ToUtf8(text);
    EXPECT_EQ(utf8.find('?'), std::string::npos);
    EXPECT_EQ(sjis::FromUtf8(utf8), text) << testing::PrintToString(text).substr(0, 60);
  }
}

}  // namespace
