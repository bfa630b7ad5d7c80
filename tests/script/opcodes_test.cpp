// The opcode table against the instruction set as documented: which codes
// exist, how long each instruction is, and where the interpreter acts.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "script/opcodes.h"

namespace {

std::set<int> Range(int from, int to) {
  std::set<int> s;
  for (int i = from; i <= to; ++i) s.insert(i);
  return s;
}

TEST(OpcodeTable, DefinesExactlyTheDocumentedCodes) {
  // The codes no compiler writes.
  std::set<int> undefined = {0, 62, 63, 89, 121, 122};
  for (auto r : {Range(5, 10), Range(15, 19), Range(22, 24), Range(65, 69), Range(101, 104), Range(132, 139),
                 Range(163, 179), Range(186, 199), Range(202, 229), Range(234, 239), Range(241, 255)})
    undefined.insert(r.begin(), r.end());
  int defined = 0;
  for (int code = 0; code < 256; ++code) {
    const OpcodeInfo* info = FindOpcode(static_cast<uint8_t>(code));
    EXPECT_EQ(info == nullptr, undefined.count(code) == 1) << code;
    if (info) {
      ++defined;
      EXPECT_EQ(info->code, code);
      EXPECT_NE(info->name, nullptr);
    }
  }
  EXPECT_EQ(defined, kDefinedOpcodeCount);
  EXPECT_EQ(defined, 139);
}

TEST(OpcodeTable, EveryInstructionButFourActsSomewhere) {
  std::set<int> idle;
  for (int code = 0; code < 256; ++code) {
    const OpcodeInfo* info = FindOpcode(static_cast<uint8_t>(code));
    if (info && info->modes == 0) idle.insert(code);
  }
  EXPECT_EQ(idle, (std::set<int>{OpEnd, OpEffectScroll, OpDialectCgMidAuto, OpDialectCgMid}));
}

TEST(OpcodeTable, ScanModeActsOnlyOnTheListedExceptions) {
  // The instructions that act while passing to a chosen case; OpCase checks
  // its number, and the message band draw does nothing in any mode. The
  // waits, the map and the message lines do not act there: an unchosen
  // branch must not wait, open the map or mark its lines read.
  const std::set<int> expected = {OpSkipStop,     OpReleaseMovie,    OpAnimeFullOn, OpAnimeFullOff,
                                  OpAnimeMepachiOn, OpAnimeMepachiOff, OpAnimeKutiOn, OpAnimeKutiOff,
                                  OpFontChange,   OpFontSetName,     OpFontReset,   OpMemoryLoad,
                                  OpCase,         OpDrawMessageWindow};
  std::set<int> scan;
  for (int code = 0; code < 256; ++code)
    if (ActsIn(FindOpcode(static_cast<uint8_t>(code)), RunScan)) scan.insert(code);
  EXPECT_EQ(scan, expected);
}

TEST(OpcodeTable, SkipModeKeepsStateAndDropsShowing) {
  const struct {
    int code;
    int normal, scan, skip, mode3;
  } cases[] = {
      {OpGoto, 1, 0, 1, 0},         {OpFlagSet, 1, 0, 1, 0},      {OpSleep, 1, 0, 0, 0},
      {OpSoundEffectPlay, 1, 0, 0, 0}, {OpSoundEffectPlayLoop, 1, 0, 1, 0}, {OpSelect, 1, 0, 1, 0},
      {OpCase, 0, 1, 0, 0},         {OpCgFull, 1, 0, 1, 1},       {OpCgFullClear, 1, 0, 0, 1},
      {OpCgMidAuto, 1, 0, 1, 0},    {OpAlias, 1, 0, 0, 0},        {OpProgram, 1, 0, 1, 0},
      {OpEventStart, 1, 0, 0, 0},   {OpTextDrawFlag, 1, 0, 1, 0}, {OpColorFill, 1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    const OpcodeInfo* info = FindOpcode(static_cast<uint8_t>(c.code));
    ASSERT_NE(info, nullptr) << c.code;
    EXPECT_EQ(ActsIn(info, RunNormal), c.normal) << info->name;
    EXPECT_EQ(ActsIn(info, RunScan), c.scan) << info->name;
    EXPECT_EQ(ActsIn(info, RunSkip), c.skip) << info->name;
    EXPECT_EQ(ActsIn(info, 3), c.mode3) << info->name;
  }
  EXPECT_EQ(ActsIn(nullptr, RunNormal), 0);
}

// Length of each instruction with all operand bytes 0: a ValueOperand or
// StrOperand with tag 0 then takes 5 bytes, a choice list with n = 0 one.
TEST(InstructionLength, EveryOpcodeWithZeroOperands) {
  const struct {
    int length;
    std::vector<int> codes;
  } groups[] = {
      {1, {1, 4, 13, 14, 21, 71, 84, 85, 91, 95, 98, 106, 107, 108, 109, 110, 111, 115, 120, 126, 145, 148, 155, 162,
           183, 184, 185}},
      {2, {2, 3, 36, 76, 77, 83, 90, 112, 123, 124, 150, 180, 181, 182, 200, 201}},
      {3, {79, 92, 97, 119}},
      {4, {128, 129, 159, 160, 161}},
      {5, {11, 12, 32, 33, 70, 81, 88, 93, 94, 99, 100, 113, 114, 143}},
      {6, {73, 74, 82, 105, 130}},
      {7, {31, 34, 49, 50, 51, 52, 53, 54, 96, 118, 156, 157, 158}},
      {8, {25, 26, 27, 28, 29, 30, 86, 87}},
      {9, {20, 64, 80, 140, 147, 233, 240}},
      {10, {72, 75}},
      {11, {55, 56, 57, 58, 59, 60, 61}},
      {12, {35, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48}},
      {13, {125, 231, 232}},
      {14, {131}},
      {15, {116, 117, 146}},
      {17, {141, 144, 230}},
      {21, {149, 151}},
      {22, {142}},
      {25, {127}},
      {29, {78}},
      {35, {152, 153}},
      {45, {154}},
  };
  std::set<int> covered;
  for (const auto& g : groups) {
    for (int code : g.codes) {
      EXPECT_TRUE(covered.insert(code).second) << "listed twice: " << code;
      std::vector<uint8_t> bytes(64, 0);
      bytes[0] = static_cast<uint8_t>(code);
      EXPECT_EQ(InstructionLength(bytes.data(), bytes.size(), 0), g.length) << "opcode " << code;
      // Every shorter stream is cut inside the instruction.
      for (int cut = 0; cut < g.length; ++cut)
        EXPECT_EQ(InstructionLength(bytes.data(), static_cast<size_t>(cut), 0), kLengthTruncated)
            << "opcode " << code << " cut at " << cut;
    }
  }
  EXPECT_EQ(covered.size(), static_cast<size_t>(kDefinedOpcodeCount));
}

TEST(InstructionLength, OperandsWhoseSizeTheirBytesDecide) {
  const struct {
    std::vector<uint8_t> bytes;
    int length;
  } cases[] = {
      // ValueOperand: a flag after 62 and 63, an i32 after every other tag.
      {{OpSleep, TagLocalFlag, 1, 0}, 4},
      {{OpSleep, TagGlobalFlag, 1, 0}, 4},
      {{OpSleep, TagImmediate, 1, 0, 0, 0}, 6},
      {{OpSleep, TagCgSeen, 1, 0, 0, 0}, 6},
      // FlagRef is three bytes whatever its tag.
      {{OpTimeGet, TagImmediate, 0, 0}, 4},
      {{OpJumpIfFlagEq, TagSceneSeen, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0}, 12},
      // StrOperand: a variable after 68, a TextRef after any other tag.
      {{OpTextOut, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, TagStringVar, 3, 0}, 20},
      {{OpTextOut, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, TagTextLiteral, 3, 0, 0, 0}, 22},
      // Choices: the count, then that many TextRefs.
      {{OpSelect, 1, 0, 0, 0, 0}, 6},
      {{OpSelectAlt, 3, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 14},
      // Mixed: an i32 layer and six values of both sizes.
      {{OpCgDrawKey, 0, 0, 0, 0, TagLocalFlag, 0, 0, TagImmediate, 0, 0, 0, 0, TagGlobalFlag, 0, 0, TagLocalFlag, 0,
        0, TagImmediate, 0, 0, 0, 0, TagLocalFlag, 0, 0},
       27},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstructionLength(c.bytes.data(), c.bytes.size(), 0), c.length) << "opcode " << int(c.bytes[0]);
    EXPECT_EQ(InstructionLength(c.bytes.data(), c.bytes.size() - 1, 0), kLengthTruncated) << int(c.bytes[0]);
  }
  // 255 choices need their 1020 bytes of references.
  std::vector<uint8_t> select(2 + 4 * 255, 0);
  select[0] = OpSelect;
  select[1] = 255;
  EXPECT_EQ(InstructionLength(select.data(), select.size(), 0), 1022);
  EXPECT_EQ(InstructionLength(select.data(), select.size() - 1, 0), kLengthTruncated);
}

TEST(InstructionLength, RefusesUnknownCodesAndOffsetsPastTheEnd) {
  const uint8_t bytes[] = {OpGoto, 12, 0, 0, 0, 5, OpEnd};
  EXPECT_EQ(InstructionLength(bytes, sizeof bytes, 0), 5);
  EXPECT_EQ(InstructionLength(bytes, sizeof bytes, 5), kLengthUnknownOpcode);
  EXPECT_EQ(InstructionLength(bytes, sizeof bytes, 6), 1);
  EXPECT_EQ(InstructionLength(bytes, sizeof bytes, 7), kLengthTruncated);
  EXPECT_EQ(InstructionLength(bytes, sizeof bytes, 1000), kLengthTruncated);
  EXPECT_EQ(InstructionLength(nullptr, 10, 0), kLengthTruncated);
}

}  // namespace
