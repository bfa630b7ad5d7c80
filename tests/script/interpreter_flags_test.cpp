// Flags, string variables and their queries: arithmetic at the edges of the
// i32 range, the mirror of story flags, which writes save vn_system.dat,
// refused indices, the seen tables' bounds, random ranges, texts cut on a
// character boundary and the save-slot queries.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "interpreter_fixture.h"
#include "platform/sjis.h"
#include "script/script_texts.h"

namespace {

using interp_test::InterpreterTest;
using interp_test::Program;

// Runs short programs to a key wait and compares what they leave behind: local flags, strings and
// the flow history in the save record, global flags and the seen tables in the system data.
// LoadUnchecked puts the programs in, so a test can choose indices and tags freely. The stores are
// globals that the fixture resets for each test but not for each run, so loops set their own start
// values and delete the files they look for. Several targets start with a marker such as 9 or
// "old", because a written 0 or empty text would otherwise look like no write.
class FlagTest : public InterpreterTest {
 protected:
  // Runs one instruction (then OpKeyWait stops the run).
  void RunOne(const std::function<void(Program&)>& emit) {
    Program p;
    emit(p);
    p.Op(OpKeyWait);
    p.Op(OpEnd);
    LoadUnchecked(p);
    engine_->RunUntilWait(RunNormal);
    // OpEnd lies behind the wait, so 0 tells that the run stopped at the wait.
    ASSERT_EQ(engine_->runEnded, 0);
  }
  bool SystemFileWritten() { return Exists("vn_system.dat"); }
};

// Results keep their low 32 bits: 65536 times 65536 is 2 to the 32nd, which leaves 0. 7 divided by
// -2 is -3, so the remainder is 7 - 6 = 1, with the sign of the dividend. A divisor of 0 leaves
// the flag as it was, here 9. INT_MIN divided by -1 has no i32 quotient and is undefined in C++,
// so it needs its own answer: INT_MIN, with remainder 0.
TEST_F(FlagTest, ArithmeticWrapsAndDividesTowardZero) {
  const struct {
    uint8_t op;
    int32_t start, n, expect;
  } cases[] = {
      {OpFlagAdd, INT_MAX, 1, INT_MIN},     {OpFlagSub, INT_MIN, 1, INT_MAX},
      {OpFlagMul, 65536, 65536, 0},          {OpFlagMul, INT_MIN, -1, INT_MIN},
      {OpFlagAdd, -5, 3, -2},                {OpFlagDiv, -6, 2, -3},
      {OpFlagDiv, 7, -2, -3},                {OpFlagExc, -7, 2, -1},
      {OpFlagExc, 7, -2, 1},                 {OpFlagDiv, 9, 0, 9},
      {OpFlagExc, 9, 0, 9},                  {OpFlagDiv, INT_MIN, -1, INT_MIN},
      {OpFlagExc, INT_MIN, -1, 0},           {OpFlagSet, 4, -8, -8},
  };
  for (const auto& c : cases) {
    for (uint8_t tag : {TagLocalFlag, TagGlobalFlag}) {
      Record().SetLocalFlag(7, c.start);
      System().GlobalFlags[7] = c.start;
      RunOne([&](Program& p) { p.Op(c.op).U8(tag).U16(7).I32(c.n); });
      const int32_t got = tag == TagLocalFlag ? Record().LocalFlag(7) : System().GlobalFlags[7];
      EXPECT_EQ(got, c.expect) << int(c.op) << " " << c.start << " " << c.n << " tag " << int(tag);
    }
  }
}

TEST_F(FlagTest, FlagToFlagArithmeticTakesTheSecondFlagsValue) {
  const struct {
    uint8_t op;
    int32_t a, b, expect;
  } cases[] = {
      {OpF2FAdd, INT_MAX, 2, INT_MIN + 1}, {OpF2FSub, 3, 5, -2}, {OpF2FMul, -4, 5, -20},
      {OpF2FDiv, -6, 2, -3},                {OpF2FExc, -7, 2, -1}, {OpF2FDiv, 5, 0, 5},
      {OpF2FDiv, INT_MIN, -1, INT_MIN},     {OpF2FSet, 1, 150, 150},
  };
  for (const auto& c : cases) {
    Record().SetLocalFlag(10, c.a);
    System().GlobalFlags[11] = c.b;
    // The first flag is both left operand and target; the second is only read. They lie in
    // different stores, so a tag taken for the wrong flag would read an unset 0 instead of b.
    RunOne([&](Program& p) { p.Op(c.op).U8(TagLocalFlag).U16(10).U8(TagGlobalFlag).U16(11); });
    EXPECT_EQ(Record().LocalFlag(10), c.expect) << int(c.op);
  }
  // A flag-to-flag set is no story flag: no mirror, no history.
  EXPECT_EQ(System().GlobalFlags[10], 0);
  EXPECT_EQ(Record().flowHistoryCount(), 0);
}

TEST_F(FlagTest, SettingAStoryFlagMirrorsItWithoutSavingAndAGlobalWriteSaves) {
  RunOne([](Program& p) { p.Op(OpFlagSet).U8(TagLocalFlag).U16(150).I32(3); });
  EXPECT_EQ(Record().LocalFlag(150), 3);
  // 150 is above 100, so the set also goes to the global flag of the same number and appends 150
  // to the history. This copy does not bring the save that a script's own write to a global flag
  // does.
  EXPECT_EQ(System().GlobalFlags[150], 3);
  EXPECT_EQ(Record().flowHistoryCount(), 1);
  EXPECT_EQ(Record().flowHistory(0), 150);
  EXPECT_FALSE(SystemFileWritten());

  // Below 101 a set is only the flag.
  RunOne([](Program& p) { p.Op(OpFlagSet).U8(TagLocalFlag).U16(100).I32(3); });
  EXPECT_EQ(System().GlobalFlags[100], 0);
  EXPECT_EQ(Record().flowHistoryCount(), 1);

  // A full history takes no more entries.
  Record().SetFlowHistoryCount(800);
  RunOne([](Program& p) { p.Op(OpFlagSet).U8(TagLocalFlag).U16(151).I32(1); });
  EXPECT_EQ(Record().flowHistoryCount(), 800);

  // Every script write of a g flag saves at once: arithmetic, random and
  // queries alike; the file holds the new value.
  const std::function<void(Program&)> globalWrites[] = {
      [](Program& p) { p.Op(OpFlagSet).U8(TagGlobalFlag).U16(150).I32(4); },
      [](Program& p) { p.Op(OpFlagAdd).U8(TagGlobalFlag).U16(150).I32(4); },
      [](Program& p) { p.Op(OpFlagRand).U8(TagGlobalFlag).U16(150).I32(4).I32(4); },
      [](Program& p) { p.Op(OpF2FSet).U8(TagGlobalFlag).U16(150).U8(TagLocalFlag).U16(150); },
      [](Program& p) { p.Op(OpConfigGetEffect).U8(TagGlobalFlag).U16(150); },
  };
  for (const auto& write : globalWrites) {
    // The file of the write before is removed, so finding one proves that this write made it.
    std::filesystem::remove(dir_.File("vn_system.dat"));
    System().GlobalFlags[150] = -1;
    RunOne(write);
    EXPECT_TRUE(SystemFileWritten());
    const int32_t written = System().GlobalFlags[150];
    // 12345 goes into memory only, so the earlier value can come back only from the file.
    System().GlobalFlags[150] = 12345;
    ASSERT_EQ(gSystemData.Load(), 1);
    EXPECT_EQ(System().GlobalFlags[150], written);
  }
}

TEST_F(FlagTest, AFlagNumberOf800OrMoreIsLoggedWritesNothingAndKeepsTheOperands) {
  // The valid numbers are 0 to 799. In the flag-to-flag cases one refused number, on either side,
  // is enough to drop the write.
  const std::function<void(Program&)> refused[] = {
      [](Program& p) { p.Op(OpFlagSet).U8(TagLocalFlag).U16(800).I32(5); },
      [](Program& p) { p.Op(OpFlagAdd).U8(TagGlobalFlag).U16(65535).I32(5); },
      [](Program& p) { p.Op(OpFlagRand).U8(TagLocalFlag).U16(900).I32(5).I32(6); },
      [](Program& p) { p.Op(OpTimeGet).U8(TagLocalFlag).U16(800); },
      [](Program& p) { p.Op(OpF2FSet).U8(TagLocalFlag).U16(800).U8(TagLocalFlag).U16(1); },
      [](Program& p) { p.Op(OpF2FSet).U8(TagLocalFlag).U16(1).U8(TagLocalFlag).U16(800); },
      [](Program& p) { p.Op(OpF2FRand).U8(TagLocalFlag).U16(1).I32(0).U8(TagGlobalFlag).U16(801); },
      // An unknown tag reads as a local flag and is bounded the same way.
      [](Program& p) { p.Op(OpFlagSet).U8(0x20).U16(800).I32(5); },
  };
  for (const auto& write : refused) {
    std::filesystem::remove(dir_.File("compile.log"));
    // Flag 1 is the target of the two cases whose second flag is refused; 77 would be lost if the
    // target were written before the second number was checked.
    Record().SetLocalFlag(1, 77);
    RunOne(write);  // the key wait behind it is reached: nothing was lost
    EXPECT_EQ(Record().LocalFlag(1), 77);
    EXPECT_FALSE(SystemFileWritten());
    const std::string log = Log();
    EXPECT_EQ(log.find(script_texts::kFlagNumberOpen) != std::string::npos &&
                  log.find(script_texts::kFlagNumberClose) != std::string::npos,
              true)
        << log;
  }
  EXPECT_EQ(sjis::ToUtf8(script_texts::kFlagNumberOpen), "フラグ番号「");
  EXPECT_EQ(sjis::ToUtf8(script_texts::kFlagNumberClose), "」が指定されています。 --- フラグ番号は「0-799」が有効です。 ---");
}

// Two limits apply. A number of 800 or more is refused, and the comparison is false even against
// 0. A number below 800 but past a shorter seen table, such as CG 600 or scene 100, reads as 0 and
// is compared as usual, so "equal to 0" jumps and "not equal to 0" does not.
TEST_F(FlagTest, ComparisonsReadTheirStoreAndCountARefusedOrMissingEntryAsZeroOrFalse) {
  System().CgSeenFlags[599] = 1;
  System().sceneSeen[99] = 1;
  Record().SetLocalFlag(66, 1);
  System().GlobalFlags[5] = -3;
  const struct {
    const char* what;
    uint8_t op, tag;
    uint16_t index;
    int32_t constant;
    bool jumps;
  } cases[] = {
      {"last CG seen", OpJumpIfFlagEq, TagCgSeen, 599, 1, true},
      {"CG 600 reads 0", OpJumpIfFlagEq, TagCgSeen, 600, 0, true},
      {"last scene seen", OpJumpIfFlagEq, TagSceneSeen, 99, 1, true},
      {"scene 100 reads 0", OpJumpIfFlagNe, TagSceneSeen, 100, 0, false},
      {"scene 799 reads 0", OpJumpIfFlagEq, TagSceneSeen, 799, 0, true},
      {"index 800 never jumps", OpJumpIfFlagEq, TagLocalFlag, 800, 0, false},
      {"signed less", OpJumpIfFlagLt, TagGlobalFlag, 5, -2, true},
      {"signed greater", OpJumpIfFlagGt, TagGlobalFlag, 5, -2, false},
      {"less or equal", OpJumpIfFlagLe, TagGlobalFlag, 5, -3, true},
      {"greater or equal", OpJumpIfFlagGe, TagGlobalFlag, 5, -3, true},
      {"another tag is local", OpJumpIfFlagEq, 0x20, 66, 1, true},
      {"CG tag in a call", OpGosubIfFlagEq, TagCgSeen, 599, 1, true},
  };
  for (const auto& c : cases) {
    Program p;
    p.Op(c.op).U8(c.tag).U16(c.index).I32(c.constant).I32(0);
    const int32_t fallThrough = p.Here();
    p.Op(OpKeyWait);
    const int32_t target = p.Here();
    // Opcode 1 byte, tag 1, index 2 and constant 4 put the jump target at byte 8 of the code,
    // where a 0 has held its place.
    script_test::PutI32At(&p.code, 8, target);
    p.Op(OpKeyWait).Op(OpEnd);
    // Each case starts outside any subroutine, whatever depth the case before left.
    Record().SetGosubDepth(0);
    LoadUnchecked(p);
    engine_->RunUntilWait(RunNormal);
    // Each path ends in its own key wait, and the cursor rests one byte past the wait it reached,
    // which tells the paths apart.
    EXPECT_EQ(Cursor(), (c.jumps ? target : fallThrough) + 1) << c.what;
  }

  // Flag-to-flag comparisons: a refused index compares false.
  for (uint16_t b : {uint16_t{66}, uint16_t{800}}) {
    Program p;
    p.Op(OpJumpIfFlagsEq).U8(TagLocalFlag).U16(66).U8(TagLocalFlag).U16(b).I32(24);  // 12..22
    p.Op(OpKeyWait).Op(OpKeyWait).Op(OpEnd);                                          // 23, 24
    LoadUnchecked(p);
    engine_->RunUntilWait(RunNormal);
    // Flag 66 equals itself, so the jump reaches the wait at 24 and the cursor rests at 25. With
    // 800 the run falls through to the wait at 23 and rests at 24.
    EXPECT_EQ(Cursor(), b == 66 ? 25 : 24) << b;
  }
}

// A high end below the low one gives the low one: 7 to 3 gives 7. Over the full i32 range the
// results stay within 32767 of the low end.
TEST_F(FlagTest, RandomRangesWithASeededGenerator) {
  const struct {
    int32_t lo, hi;
    int32_t min, max;
  } flagRand[] = {
      {5, 5, 5, 5}, {7, 3, 7, 7}, {0, 9, 0, 9}, {INT_MIN, INT_MAX, INT_MIN, INT_MIN + 32767}, {-3, -1, -3, -1},
  };
  for (const auto& c : flagRand) {
    plat::SetRandomSource({});
    plat::SeedRandom(99);
    int32_t seenMin = INT_MAX, seenMax = INT_MIN;
    Program p;
    for (int i = 0; i < 200; ++i) p.Op(OpFlagRand).U8(TagLocalFlag).U16(i).I32(c.lo).I32(c.hi);
    p.Op(OpKeyWait).Op(OpEnd);
    LoadUnchecked(p);
    engine_->RunUntilWait(RunNormal);
    for (int i = 0; i < 200; ++i) {
      seenMin = std::min(seenMin, Record().LocalFlag(i));
      seenMax = std::max(seenMax, Record().LocalFlag(i));
    }
    EXPECT_GE(seenMin, c.min) << c.lo << ".." << c.hi;
    EXPECT_LE(seenMax, c.max) << c.lo << ".." << c.hi;
    // In 200 draws a narrow range must show both its ends, which proves that the high end is
    // included. The wide range is checked for its bounds only.
    if (c.max - static_cast<int64_t>(c.min) < 20) {
      EXPECT_EQ(seenMin, c.min);
      EXPECT_EQ(seenMax, c.max);
    }
  }
  // F2FRand's range is b - lo, without the + 1: lo 5 and b 10 give 5..9.
  plat::SetRandomSource([n = 0]() mutable { return n++; });
  Record().SetLocalFlag(700, 10);
  Program p;
  for (int i = 0; i < 10; ++i) p.Op(OpF2FRand).U8(TagLocalFlag).U16(i).I32(5).U8(TagLocalFlag).U16(700);
  p.Op(OpF2FRand).U8(TagLocalFlag).U16(20).I32(INT_MAX).U8(TagLocalFlag).U16(701);  // b - lo <= 0: lo
  p.Op(OpKeyWait).Op(OpEnd);
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  // The source counts 0, 1, 2 and so on, and the span is 10 - 5 = 5. Draw 4 gives 5 + 4 = 9 and
  // draw 5 is back at 5; a span of 6 would give 10 there.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Record().LocalFlag(i), 5 + i % 5) << i;
  EXPECT_EQ(Record().LocalFlag(20), INT_MAX);
}

TEST_F(FlagTest, StringVariablesStayInTheirStoreAndCutOnACharacterBoundary) {
  const std::string fifty(50, 'a');
  // 99 single bytes and a double-byte character: the 101st byte would split it.
  const std::string split = std::string(99, 'b') + "\x82\xa0";
  Program p;
  p.Op(OpStringSet).U16(1).Text(fifty + fifty + fifty);  // 150 bytes into 100
  p.Op(OpStringSet).U16(2).Text(split);
  p.Op(OpStringSet).U16(3).Text(fifty);
  // s3 is both source and target: 50 bytes doubled make 100, and the next join finds no room.
  p.Op(OpS2SConnect).U16(3).U16(3);                      // 100
  p.Op(OpS2SConnect).U16(3).U16(3);                      // stays 100
  p.Op(OpStringSet).U16(4).Text("x");
  p.Op(OpS2TextConnect).U16(4).Text(split);              // 1 + 99 + a cut character
  p.Op(OpS2SSet).U16(5).U16(121);                        // no s121: empty
  p.Op(OpStringSet).U16(121).Text("lost");
  p.Op(OpStringSet).U16(65535).Text("lost");
  p.Op(OpS2SSet).U16(6).U16(2);
  p.Op(OpKeyWait).Op(OpEnd);
  // The last variable is s120. The old text shows that a refused source empties the target instead
  // of leaving it alone.
  Record().SetStringVariable(5, "old");
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(std::string(Record().StringVariable(1)), std::string(100, 'a'));
  EXPECT_EQ(std::string(Record().StringVariable(2)), std::string(99, 'b'));
  EXPECT_EQ(std::string(Record().StringVariable(3)), std::string(100, 'a'));
  EXPECT_EQ(std::string(Record().StringVariable(4)), "x" + std::string(99, 'b'));
  EXPECT_STREQ(Record().StringVariable(5), "");
  EXPECT_STREQ(Record().StringVariable(6), Record().StringVariable(2));
  EXPECT_NE(Log().find("string variable 121"), std::string::npos);
  EXPECT_NE(Log().find("string variable 65535"), std::string::npos);
}

TEST_F(FlagTest, TextOperandsResolveVariablesAndAliasesWithinBounds) {
  Record().SetStringVariable(0, "zero");  // what a name that is no alias must not reach
  Record().SetStringVariable(7, "seven");
  Record().SetStringVariable(120, "last");
  engine_->AddAlias("hero", "s7");
  engine_->AddAlias("far", "s121");
  const std::string longName = "@{" + std::string(400, 'n') + "}";
  const struct {
    std::string text;
    std::string expect;
  } cases[] = {
      {"@s7", "seven"},  {"@s120", "last"}, {"@s121", ""},         {"@s-1", ""},
      {"@s99999999999999", ""}, {"@{hero}", "seven"}, {"@{HERO}", "seven"}, {"@{far}", ""},
      {"@{hero", "seven"}, {longName, ""},   {"plain", "plain"},    {"@x", "@x"},
      // A brace byte inside a double-byte character does not end the name.
      {"@{\x83}}", ""},
  };
  // hero leads to s7 in either case and even without its closing brace, while far leads to s121,
  // which does not exist. @x has neither form and stays as it is. In the last case 7D is the
  // second byte of the character that 83 begins, so only the next brace closes the name.
  for (const auto& c : cases) EXPECT_EQ(engine_->ResolveTextOperand(c.text.c_str()), c.expect) << c.text;
  EXPECT_STREQ(engine_->ResolveTextOperand(nullptr), "");
  // A TextRef beyond the table is "".
  Program p;
  // The references are written as plain numbers; this program puts no text in its table, so 5000
  // and -1 miss it on either side.
  p.Op(OpStringSet).U16(8).I32(5000);
  p.Op(OpStringSet).U16(9).I32(-1);
  p.Op(OpKeyWait).Op(OpEnd);
  Record().SetStringVariable(8, "old");
  Record().SetStringVariable(9, "old");
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_STREQ(Record().StringVariable(8), "");
  EXPECT_STREQ(Record().StringVariable(9), "");
}

TEST_F(FlagTest, SaveSlotQueriesAndTheStatusTexts) {
  SaveRecord& slot = gSaveDataStore.slots[299];
  slot.SetSaveYear(2007);
  slot.SetSaveMonth(3);
  slot.SetSaveDay(5);
  slot.SetSaveHour(9);
  slot.SetSaveMinute(7);
  slot.SetStatusTitle("title");
  slot.SetStatusText("memo");
  // 199 bytes and a double-byte character: 140 bytes would end inside one.
  const std::string title = std::string(139, 't') + "\x88\x9f" + std::string(59, 'u');
  Program p;
  p.Op(OpSaveGetDate).U16(1).I32(299);
  p.Op(OpSaveGetTitle).U16(2).I32(299);
  p.Op(OpSaveGetMemo).U16(3).I32(299);
  p.Op(OpSaveGetTitle).U16(4).I32(-1);
  p.Op(OpSaveGetDate).U16(5).I32(300);
  // The title has room for 140 bytes. Byte 140 would be the first half of the character after the
  // 139 t, so the cut falls back to 139. The second text is single bytes and is cut at exactly
  // 100.
  p.Op(OpSaveStatus).Text(title).Text(std::string(120, 's'));
  p.Op(OpKeyWait).Op(OpEnd);
  Record().SetStringVariable(4, "old");
  Record().SetStringVariable(5, "old");
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_STREQ(Record().StringVariable(1), "2007/03/05 09:07");
  EXPECT_STREQ(Record().StringVariable(2), "title");
  EXPECT_STREQ(Record().StringVariable(3), "memo");
  EXPECT_STREQ(Record().StringVariable(4), "");
  EXPECT_STREQ(Record().StringVariable(5), "");
  EXPECT_EQ(std::string(Record().statusTitle()), std::string(139, 't'));
  EXPECT_EQ(std::string(Record().statusText()), std::string(100, 's'));
}

TEST_F(FlagTest, ValueQueriesFillTheirFlag) {
  platform_->SetTime(123456);
  System().TransitionMode = 1;
  // Mode 6 on the game screen is what makes OpSkipGet answer 1 below.
  Game()->mode = 6;
  Program p;
  p.Op(OpTimeGet).U8(TagLocalFlag).U16(1);
  p.Op(OpConfigGetEffect).U8(TagLocalFlag).U16(2);
  p.Op(OpSkipGet).U8(TagLocalFlag).U16(3);
  p.Op(OpGetSEPPlayNow).U8(TagLocalFlag).U16(4);
  p.Op(OpMemoryLoad);
  p.Op(OpKeyWait).Op(OpEnd);
  // Flags 4 and 289 start at 9, so the zeros below must have been written. OpMemoryLoad takes no
  // operand; 289 is the flag it clears by itself.
  Record().SetLocalFlag(4, 9);
  Record().SetLocalFlag(289, 9);
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(Record().LocalFlag(1), 123456);
  EXPECT_EQ(Record().LocalFlag(2), 1);
  EXPECT_EQ(Record().LocalFlag(3), 1);
  EXPECT_EQ(Record().LocalFlag(4), 0);
  EXPECT_EQ(Record().LocalFlag(289), 0);
}

}  // namespace
