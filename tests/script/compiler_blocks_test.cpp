// "if" blocks, "Select" blocks and the "SP" list: the exact content they
// compile to, hand-laid from the instruction format, and the blocks that
// must fail the compile.
#include <gtest/gtest.h>

#include <string>

#include "compiler_fixture.h"

namespace {

using compiler_test::Bytes;
using compiler_test::Cat;
using compiler_test::CompilerTest;
using compiler_test::Content;
using compiler_test::I32;
using compiler_test::U16;

// The generated label names, in the order they are made.
const std::string kL0 = "_SYSLABEL_00000", kL1 = "_SYSLABEL_00001", kL2 = "_SYSLABEL_00002",
                  kL3 = "_SYSLABEL_00003";

TEST_F(CompilerTest, BlocksCompileToTheirJumpsAndChoices) {
  const struct {
    const char* source;
    Bytes expected;
  } cases[] = {
      // Two deep. Outer jump at 12 (hole at 20) to the outer else at 63;
      // inner jump at 24 (hole at 31) to the inner else at 49; each else
      // jumps over its branch to its endif (58 and 72).
      {"if f1 == 3\r\n if f2 < g4\r\n  A\r\n else\r\n  B\r\n endif\r\nelse\r\n C\r\nendif\r\n",
       Content(Cat({{38, 62}, U16(1), I32(3), I32(63),      // 12: f1 != 3 -> else
                    {61, 62}, U16(2), {63}, U16(4), I32(49),  // 24: f2 >= g4 -> inner else
                    {233}, I32(0), I32(0),                    // 35: A
                    {11}, I32(58),                            // 44: to the inner endif
                    {233}, I32(1), I32(1),                    // 49: B
                    {11}, I32(72),                            // 58: to the outer endif
                    {233}, I32(2), I32(2),                    // 63: C
                    {1}}),
               {{kL2, 49}, {kL3, 58}, {kL0, 63}, {kL1, 72}}, {"A", "B", "C"})},
      // Without else the jump goes to the endif; the else label is never
      // defined. The last token of the source may be the endif.
      {"if g7 >= 2 A endif",
       Content(Cat({{39, 63}, U16(7), I32(2), I32(33), {233}, I32(0), I32(0), {1}}), {{kL1, 33}}, {"A"})},
      // Every comparison is the negated jump; c and v on the right are
      // references, so the flag-to-flag jump reads them.
      {"if f1 != 0 endif if f1 > 0 endif if f1 <= c5 endif if 12 = v3 endif",
       Content(Cat({{37, 62}, U16(1), I32(0), I32(24), {41, 62}, U16(1), I32(0), I32(36), {59, 62}, U16(1), {66},
                    U16(5), I32(47), {57, 62}, U16(12), {67}, U16(3), I32(58), {1}}),
               {{kL1, 24}, {kL3, 36}, {"_SYSLABEL_00005", 47}, {"_SYSLABEL_00007", 58}}, {})},
      // Only a lowercase f or g on the right is a flag: F12 is the number 0.
      {"if f1 == F12 endif",
       Content(Cat({{38, 62}, U16(1), I32(0), I32(24), {1}}), {{kL1, 24}}, {})},
      // A Select with break and continue: the continue label stands before
      // the choice, the break label at endselect.
      {"Select\r\ncase Yes\r\n A\r\n break\r\ncase No\r\n continue\r\nendselect",
       Content(Cat({{200, 2}, I32(0), I32(1),  // 12: two choices
                    {201, 1},                  // 22
                    {233}, I32(2), I32(0),     // 24: A
                    {11}, I32(45),             // 33: break
                    {201, 2},                  // 38
                    {11}, I32(12),             // 40: continue
                    {1}}),
               {{kL0, 12}, {kL1, 45}}, {"Yes", "No", "A"})},
      // Without break each branch runs into the next case, which the player
      // does not see: the interpreter passes over it.
      {"Select case Yes A case No B endselect",
       Content(Cat({{200, 2}, I32(0), I32(1), {201, 1}, {233}, I32(2), I32(0), {201, 2}, {233}, I32(3), I32(1), {1}}),
               {{kL0, 12}, {kL1, 44}}, {"Yes", "No", "A", "B"})},
      // Two blocks in a row each get labels of their own.
      {"Select case a endselect Select case b endselect",
       Content(Cat({{200, 1}, I32(0), {201, 1}, {200, 1}, I32(1), {201, 1}, {1}}),
               {{kL0, 12}, {kL1, 20}, {kL2, 20}, {kL3, 28}}, {"a", "b"})},
      // SP and SD: no labels; "end" in any case ends the list.
      {"SP Yes No END SD 1 A SelectDefault 2 B",
       Content(Cat({{200, 2}, I32(0), I32(1), {201, 1}, {233}, I32(2), I32(0), {201, 2}, {233}, I32(3), I32(1), {1}}),
               {}, {"Yes", "No", "A", "B"})},
      {"SelectPrint a b c d e f end",
       Content(Cat({{200, 6}, I32(0), I32(1), I32(2), I32(3), I32(4), I32(5), {1}}), {},
               {"a", "b", "c", "d", "e", "f"})},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    EXPECT_EQ(Compile(c.source), 1) << c.source << "\n" << Log();
    EXPECT_EQ(Plain(), c.expected) << c.source;
  }
}

TEST_F(CompilerTest, BrokenBlocksFailTheCompileWithTheirLine) {
  std::string deep;
  for (int i = 0; i < 20; ++i) deep += "if f1 == 1\r\n";
  for (int i = 0; i < 20; ++i) deep += "endif\r\n";
  const struct {
    std::string source;
    std::string lines;
  } cases[] = {
      {deep, "「if」の入れ子が深すぎます（19段まで）。 ---(Line:20)\r\n"},
      {"A\r\nelse", "「else」に対応する「if」がありません。 ---(Line:2)\r\n"},
      {"if f1 == 1 endif endif", "「endif」に対応する「if」がありません。 ---(Line:1)\r\n"},
      // The if's own line, not the line the search ended on.
      {"\r\nif f1 == 1\r\nA\r\nelse\r\n", "「endif」が存在しないため、「if」の終了が判別できません。(Line:2)\r\n"},
      // An inner endif is not the outer block's.
      {"if f1 == 1 if f2 == 2 endif", "「endif」が存在しないため、「if」の終了が判別できません。(Line:1)\r\n"},
      // Nothing of the statement is written without its opcode.
      {"if f1 =< 1 endif", "「=<」を検索してください。　--- 比較の指定に誤りがあります。 ---(Line:1)\r\n"},
      {"Select\r\ncase a\r\nSelect case b endselect\r\nendselect",
       "「Select」の中に「Select」は書けません。 --- 先の「Select」を「endselect」で閉じてください。 ---(Line:3)\r\n"},
      {"Select endselect", "選択肢がありません。 ---(Line:1)\r\n"},
      {"Select case 1 case 2 case 3 case 4 case 5 case 6 case 7 endselect", "選択肢が多すぎます（6個まで）。 ---(Line:1)\r\n"},
      {"SP end", "選択肢がありません。 ---(Line:1)\r\n"},
      {"SP 1 2 3 4 5 6 7 end", "選択肢が多すぎます（6個まで）。 ---(Line:1)\r\n"},
      {"SP 1 2 3 4 5 6 7\r\nReturn",
       "「Return」が意味のある情報かわかりませんが、できるなら検索してみてください。　--- 選択肢(SP命令)で end "
       "を入れ忘れている可能性があります。 ---(Line:2)\r\n"},
      {"\r\nSelect case a", "「endselect」が存在しないため、「select」の終了が判別できません。(Line:2)\r\n"},
      {"break", "「break」が「Select」の外で使用されています。 ---(Line:1)\r\n"},
      {"Select case a endselect continue", "「continue」が「Select」の外で使用されています。 ---(Line:1)\r\n"},
      {"endselect", "「endselect」が「Select」の外で使用されています。 ---(Line:1)\r\n"},
      {"case a", "「case」が「Select」の外で使用されています。 ---(Line:1)\r\n"},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    std::filesystem::remove(dir_.File("compile.log"));
    EXPECT_EQ(Compile(c.source), 0) << c.source;
    EXPECT_EQ(Log(), Framed(c.lines, false)) << c.source;
    EXPECT_FALSE(Exists("vn_sce.dat")) << c.source;
  }
}

TEST_F(CompilerTest, EmptyChoiceTextsAreStoredAsABlankAndLogged) {
  ASSERT_EQ(Compile("SP \"\" b end"), 1);
  EXPECT_EQ(Plain(), Content(Cat({{200, 2}, I32(0), I32(1), {1}}), {}, {" ", "b"}));
  EXPECT_EQ(Log(), Framed("テキストが空になっています。空白1文字として登録します。 ---(Line:1)\r\n"));
}

}  // namespace
