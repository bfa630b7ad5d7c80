// The older statement set behind the "BriselScript" marker: what changes
// when the marker stands in front, every statement of the set by its bytes,
// the words it refuses, and the conditions and choice counts it accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler_fixture.h"

namespace {

using compiler_test::Bytes;
using compiler_test::Cat;
using compiler_test::CompilerTest;
using compiler_test::Content;
using compiler_test::I32;
using compiler_test::U16;

// The generated labels of the first block in a source: an "if" makes its
// else label, then its endif label; a "Select" its continue label, then its
// break label.
const std::string kFirstLabel = "_SYSLABEL_00000";
const std::string kSecondLabel = "_SYSLABEL_00001";

const std::string kNotNumber =
    "を検索してください。　--- 数値を指定する所に、それ以外の文字が使用されている可能性があります。 ---(Line:1)\r\n";
const std::string kCut = "を検索してください。　--- 数値が範囲を超えています。下位の桁だけが書き込まれます。 ---(Line:1)\r\n";
const std::string kFlagFault = "を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n";
const std::string kNothingDone =
    "を検索してください。　--- WARNING : この命令で行う処理はありません。数値は読み飛ばしました。 ---(Line:1)\r\n";
const std::string kChoiceCount =
    "WARNING : Select文で、指定された選択肢の個数と、実際のcaseの数が一致していません。「Select」を検索して調査"
    "してください。「case」の数を基準にしたので、動作には影響有りません。\r\n";
const std::string kComparison = "を検索してください。　--- 比較の指定に誤りがあります。 ---";
const std::string kFlagMul =
    "「FlagMul」「FMul」命令は実装していません。\r\n「FAdd」命令などで代用してください。どうしても必要ならプログラマに"
    "連絡お願いします。\r\n";
const std::string kFlagDiv =
    "「FlagDiv」「FDiv」命令は実装していません。\r\n「FSub」命令などで代用してください。どうしても必要ならプログラマに"
    "連絡お願いします。\r\n";
const std::string kFlagExc =
    "「FlagExc」「FExc」命令は実装していません。\r\n「FSub」命令などで代用してください。どうしても必要ならプログラマに"
    "連絡お願いします。\r\n";
const std::string kFlagRnd =
    "「FlagRnd」「FRnd」命令は実装していません。\r\nどうしても必要ならプログラマに連絡お願いします。\r\n";
const std::string kSubJumps =
    "「JS??」系の命令は実装していません。\r\n通常のジャンプ命令、IF等で代用お願いします。どうしても必要ならプログラマに"
    "連絡お願いします。\r\n";
const std::string kSpriteRange = "」が指定されています。 --- スプライト番号は「1-20」が有効です。 ---";
const std::string kFlagRefused =
    "「Flag」命令は実装していません。\r\n「Alias」命令で置き換えをお願いします。　どうしても「Flag」命令が必要だとしても"
    "、「Alias」を使用してください\r\n\r\n予想でしかないですが、「Flag」命令で使用するフラグ番号を指定しない場合、スク"
    "リプトでは、バグになり得る可能性が高いと思われるからです。\r\nそのため、コンパイル処理はここで終了します。\r\n";

// One compile's result: the plain content (for a compile that succeeded)
// and the log's lines between its frame ("" for no log).
struct Outcome {
  int ok;
  Bytes content;
  std::string lines;
};

// "if (f1 <cmp> 5) endif": the jump, its operands and the hole that the
// endif label at 24 fills.
Bytes IfFive(uint8_t opcode) {
  return Content(Cat({{opcode, 62}, U16(1), I32(5), I32(24), {1}}), {{kSecondLabel, 24}}, {});
}

class DialectTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    services_.existing = {"bg"};
  }

  // On a fresh engine, with no log left from the case before.
  void Check(const std::string& source, const Outcome& expected) {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    std::filesystem::remove(dir_.File("compile.log"));
    std::filesystem::remove(dir_.File("vn_sce.dat"));
    EXPECT_EQ(Compile(source), expected.ok) << source << "\n" << Log();
    if (expected.ok) {
      EXPECT_EQ(Plain(), expected.content) << source;
    }
    // A failed compile leaves its log open and writes no scenario.
    EXPECT_EQ(Log(), expected.lines.empty() ? "" : Framed(expected.lines, expected.ok == 1)) << source;
    EXPECT_EQ(Exists("vn_sce.dat"), expected.ok == 1) << source;
  }
};

TEST_F(DialectTest, TheMarkerChangesWhatTheseStatementsMean) {
  const struct {
    const char* source;
    Outcome dialect;  // behind the marker
    Outcome main;     // without it
  } cases[] = {
      // The right side of a flag statement may be a flag in the dialect; the
      // main table takes a number there.
      {"FlagSet f3 g4", {1, Content(Cat({{54, 62}, U16(3), {63}, U16(4), {1}}), {}, {}), ""},
       {1, Content(Cat({{30, 62}, U16(3), I32(0), {1}}), {}, {}), "「g4」" + kNotNumber}},
      // A bare number on the left is a local flag in the dialect.
      {"FlagAdd 7 f2", {1, Content(Cat({{49, 62}, U16(7), {62}, U16(2), {1}}), {}, {}), ""},
       {0, {}, "「7」" + kFlagFault}},
      // The numbered effect; without the marker two message lines.
      {"V 15", {1, Content(Cat({{79}, U16(32), {77, 23, 1}}), {}, {}), ""},
       {1, Content(Cat({{233}, I32(0), I32(0), {233}, I32(1), I32(1), {1}}), {}, {"V", "15"}), ""}},
      // The slot follows the image in the dialect and the dialect's own
      // opcode is written.
      {"CMA bg 3", {1, Content(Cat({{130, 3}, I32(0), {1}}), {}, {"bg"}), ""},
       {1, Content(Cat({{73, 0}, I32(0), {1}}), {}, {"3"}),
        "「bg」" + kNotNumber + "画像ファイル「3」は存在しません。(Line:1)\r\n"}},
      // No sprite is cleared: both numbers are dropped.
      {"CMC 1 2", {1, Content({1}, {}, {}), "「CMC」" + kNothingDone},
       {1, Content(Cat({{76, 1, 233}, I32(0), I32(0), {1}}), {}, {"2"}), ""}},
      // One title; the subtitle is a full-width blank.
      {"SS a b",
       {1, Content(Cat({{20}, I32(0), I32(1), {233}, I32(2), I32(0), {1}}), {}, {"a", "\x81\x40", "b"}), ""},
       {1, Content(Cat({{20}, I32(0), I32(1), {1}}), {}, {"a", "b"}), ""}},
      // Three colour bytes and a zero rectangle; the main form reads all five.
      {"CFill 1 2 3 4 5",
       {1, Content(Cat({{86, 1, 2, 3}, U16(0), U16(0), {233}, I32(0), I32(0), {233}, I32(1), I32(1), {1}}), {},
                   {"4", "5"}),
        ""},
       {1, Content(Cat({{86, 1, 2, 3}, U16(4), U16(5), {1}}), {}, {}), ""}},
      // The parentheses of the dialect's condition; the main "if" reads
      // "(f1" as a flag and refuses it.
      {"if (f1 == 5) endif", {1, IfFive(38), ""}, {0, {}, "「(f1」" + kFlagFault}},
      // The declared count is consumed; the main block makes it a message line.
      {"Select (2) case a case b endselect",
       {1, Content(Cat({{200, 2}, I32(0), I32(1), {201, 1, 201, 2, 1}}), {{kFirstLabel, 12}, {kSecondLabel, 26}},
                   {"a", "b"}),
        ""},
       {1, Content(Cat({{200, 2}, I32(0), I32(1), {233}, I32(2), I32(0), {201, 1, 201, 2, 1}}),
                   {{kFirstLabel, 12}, {kSecondLabel, 35}}, {"a", "b", "(2)"}),
        ""}},
  };
  for (const auto& c : cases) {
    Check(std::string("BriselScript ") + c.source, c.dialect);
    Check(c.source, c.main);
  }
}

TEST_F(DialectTest, EveryStatementWritesItsInstructions) {
  const Bytes clearFive = {76, 0, 76, 1, 76, 2, 76, 3, 76, 4};
  const Bytes shake = Cat({U16(80), U16(400)});
  const struct {
    const char* source;
    Outcome expected;
  } cases[] = {
      {"CB bg", {1, Content(Cat({clearFive, {70}, I32(0), {1}}), {}, {"bg"}), ""}},
      {"cgbg bg", {1, Content(Cat({clearFive, {70}, I32(0), {1}}), {}, {"bg"}), ""}},
      {"CgMidAuto bg 19", {1, Content(Cat({{130, 19}, I32(0), {1}}), {}, {"bg"}), ""}},
      {"CM bg 2 10 -20", {1, Content(Cat({{131, 2}, I32(10), I32(-20), I32(0), {1}}), {}, {"bg"}), ""}},
      {"CgMid bg 0 0 0", {1, Content(Cat({{131, 0}, I32(0), I32(0), I32(0), {1}}), {}, {"bg"}), ""}},
      // The numbered effects, and one that is only its number.
      {"V 19", {1, Content({77, 21, 1}, {}, {}), ""}},
      {"V 20", {1, Content(Cat({{80}, U16(0), U16(30), shake, {1}}), {}, {}), ""}},
      {"V 21", {1, Content(Cat({{80}, U16(30), U16(0), shake, {1}}), {}, {}), ""}},
      {"V 7", {1, Content({77, 7, 1}, {}, {}), ""}},
      // Numbers are cut as the number writers cut them, with one line each.
      {"V 300", {1, Content({77, 44, 1}, {}, {}), "「300」" + kCut}},
      {"V 4294967311", {1, Content(Cat({{79}, U16(32), {77, 23, 1}}), {}, {}), "「4294967311」" + kCut}},
      {"RT ReturnTitle", {1, Content(Cat({{240}, I32(1), I32(0), {240}, I32(1), I32(0), {1}}), {}, {}), ""}},
      // Slots count from 1.
      {"CMD 1 CgMidDelete 3 CMD 20", {1, Content({76, 0, 76, 2, 76, 19, 1}, {}, {}), ""}},
      {"RecordStart 4 RecS 0", {1, Content({2, 4, 2, 0, 1}, {}, {}), ""}},
      {"RecordEnd 3 RecE 0", {1, Content({4, 4, 1}, {}, {}), ""}},
      // Tenths of a second into milliseconds, as an immediate value.
      {"Wait 5", {1, Content(Cat({{105, 65}, I32(500), {1}}), {}, {}), ""}},
      {"W 0", {1, Content(Cat({{105, 65}, I32(0), {1}}), {}, {}), ""}},
      {"FlagStand f3 FS g2",
       {1, Content(Cat({{30, 62}, U16(3), I32(1), {30, 63}, U16(2), I32(1), {1}}), {}, {}), ""}},
      {"FSet f3 -7", {1, Content(Cat({{30, 62}, U16(3), I32(-7), {1}}), {}, {}), ""}},
      {"FAdd f1 9 FlagAdd f1 f2",
       {1, Content(Cat({{25, 62}, U16(1), I32(9), {49, 62}, U16(1), {62}, U16(2), {1}}), {}, {}), ""}},
      // A CG-seen flag on the right is a flag reference: the flag-to-flag form.
      {"FSub g1 c5 FlagSub 12 3",
       {1, Content(Cat({{50, 63}, U16(1), {66}, U16(5), {26, 62}, U16(12), I32(3), {1}}), {}, {}), ""}},
      {"FlagInc f3 FDec f3",
       {1, Content(Cat({{25, 62}, U16(3), I32(1), {26, 62}, U16(3), I32(1), {1}}), {}, {}), ""}},
      {"FlagClear v2 FC f[4]",
       {1, Content(Cat({{30, 67}, U16(2), I32(0), {30, 62}, U16(4), I32(0), {1}}), {}, {}), ""}},
      // The jumps, each with a number and then a flag on the right.
      {"$ t JP f1 1 t JPZ f1 1 t JZ f1 1 t JNZ f1 1 t JMI f1 1 t JMZ f1 1 t",
       {1, Content(Cat({{40, 62}, U16(1), I32(1), I32(12), {42, 62}, U16(1), I32(1), I32(12),
                        {37, 62}, U16(1), I32(1), I32(12), {38, 62}, U16(1), I32(1), I32(12),
                        {39, 62}, U16(1), I32(1), I32(12), {41, 62}, U16(1), I32(1), I32(12), {1}}),
                   {{"t", 12}}, {}),
        ""}},
      {"$ t JP f1 g2 t JPZ f1 g2 t JZ f1 g2 t JNZ f1 g2 t JMI f1 g2 t JMZ f1 g2 t",
       {1, Content(Cat({{59, 62}, U16(1), {63}, U16(2), I32(12), {61, 62}, U16(1), {63}, U16(2), I32(12),
                        {56, 62}, U16(1), {63}, U16(2), I32(12), {57, 62}, U16(1), {63}, U16(2), I32(12),
                        {58, 62}, U16(1), {63}, U16(2), I32(12), {60, 62}, U16(1), {63}, U16(2), I32(12), {1}}),
                   {{"t", 12}}, {}),
        ""}},
      {"ColorFill 9 8 7 CFDark 0 0 0",
       {1, Content(Cat({{86, 9, 8, 7}, U16(0), U16(0), {86, 0, 0, 0}, U16(0), U16(0), {1}}), {}, {}), ""}},
      {"CgMidCenterCancel 5", {1, Content({1}, {}, {}), "「CgMidCenterCancel」" + kNothingDone}},
      {"CgMidCenter 1 x",
       {1, Content({1}, {}, {}), "「x」" + kNotNumber + "「CgMidCenter」" + kNothingDone}},
      {"SaveStatus title", {1, Content(Cat({{20}, I32(0), I32(1), {1}}), {}, {"title", "\x81\x40"}), ""}},
      {"SkipStop SkSt", {1, Content({14, 14, 1}, {}, {}), ""}},
      // The main table's words the dialect leaves alone.
      {"Goto e $ e", {1, Content(Cat({{11}, I32(17), {1}}), {{"e", 17}}, {}), ""}},
  };
  for (const auto& c : cases) Check(std::string("BriselScript ") + c.source, c.expected);
}

TEST_F(DialectTest, ConditionsWithAndWithoutParentheses) {
  const struct {
    const char* source;
    Outcome expected;
  } cases[] = {
      {"if (f1 == 5) endif", {1, IfFive(38), ""}},
      {"if f1 == 5 endif", {1, IfFive(38), ""}},
      {"if (f1 != 5 endif", {1, IfFive(37), ""}},
      {"if f1 < 5) endif", {1, IfFive(42), ""}},
      {"if (f1 > 5) endif", {1, IfFive(41), ""}},
      {"if (f1 <= 5) endif", {1, IfFive(40), ""}},
      {"if (f1 >= 5) endif", {1, IfFive(39), ""}},
      // A flag on the right; a bracket form on the left.
      {"if (f[1] < g2) endif",
       {1, Content(Cat({{61, 62}, U16(1), {63}, U16(2), I32(23), {1}}), {{kSecondLabel, 23}}, {}), ""}},
      // With an else branch: the jump goes there, the branch ends in a jump
      // to the endif label.
      {"if (f1 != 0) else endif",
       {1, Content(Cat({{37, 62}, U16(1), I32(0), I32(29), {11}, I32(29), {1}}),
                   {{kFirstLabel, 29}, {kSecondLabel, 29}}, {}),
        ""}},
      // Parentheses standing alone are tokens of their own: "f1" is then
      // read where the comparison stands.
      {"if ( f1 == 5 ) endif", {0, {}, "「f1」" + kComparison + "(Line:1)\r\n"}},
      {"if (f1 == 5)", {0, {}, "「endif」が存在しないため、「if」の終了が判別できません。(Line:1)\r\n"}},
  };
  for (const auto& c : cases) Check(std::string("BriselScript ") + c.source, c.expected);
}

TEST_F(DialectTest, ChoiceCountsAreTakenFromTheCases) {
  const struct {
    const char* source;
    Outcome expected;
  } cases[] = {
      {"Select (3) case a case b case c endselect",
       {1, Content(Cat({{200, 3}, I32(0), I32(1), I32(2), {201, 1, 201, 2, 201, 3, 1}}),
                   {{kFirstLabel, 12}, {kSecondLabel, 32}}, {"a", "b", "c"}),
        ""}},
      // More cases than declared: the count of cases is written.
      {"Select (2) case a case b case c endselect",
       {1, Content(Cat({{200, 3}, I32(0), I32(1), I32(2), {201, 1, 201, 2, 201, 3, 1}}),
                   {{kFirstLabel, 12}, {kSecondLabel, 32}}, {"a", "b", "c"}),
        kChoiceCount}},
      // Tokens too short to hold "(n)" declare none.
      {"Select (1 case a endselect",
       {1, Content(Cat({{200, 1}, I32(0), {201, 1, 1}}), {{kFirstLabel, 12}, {kSecondLabel, 20}}, {"a"}),
        kChoiceCount}},
      {"Select ( case a endselect",
       {1, Content(Cat({{200, 1}, I32(0), {201, 1, 1}}), {{kFirstLabel, 12}, {kSecondLabel, 20}}, {"a"}),
        kChoiceCount}},
      {"Select (12) case a endselect",
       {1, Content(Cat({{200, 1}, I32(0), {201, 1, 1}}), {{kFirstLabel, 12}, {kSecondLabel, 20}}, {"a"}),
        kChoiceCount}},
      {"Select (x) case a endselect",
       {1, Content(Cat({{200, 1}, I32(0), {201, 1, 1}}), {{kFirstLabel, 12}, {kSecondLabel, 20}}, {"a"}),
        kChoiceCount}},
      // "break" leaves the block, "continue" shows the choice again.
      {"Select (1) case a break continue endselect",
       {1, Content(Cat({{200, 1}, I32(0), {201, 1, 11}, I32(30), {11}, I32(12), {1}}),
                   {{kFirstLabel, 12}, {kSecondLabel, 30}}, {"a"}),
        ""}},
  };
  for (const auto& c : cases) Check(std::string("BriselScript ") + c.source, c.expected);
}

TEST_F(DialectTest, RefusedWordsEndTheCompileAfterTheirLogLine) {
  const struct {
    const char* source;
    std::string lines;
  } cases[] = {
      {"Flag", kFlagRefused},
      {"FMul f1 2", kFlagMul},
      {"FDiv f1 2", kFlagDiv},
      {"FExc f1 2", kFlagExc},
      {"FlagRnd f1 2", kFlagRnd},
      {"frnd f1 2", kFlagRnd},
      {"JSP f1 2 t", kSubJumps},
      {"JSPZ f1 2 t", kSubJumps},
      {"JSZ f1 2 t", kSubJumps},
      {"JSNZ f1 2 t", kSubJumps},
      {"JSMI f1 2 t", kSubJumps},
      {"JSME f1 2 t", kSubJumps},
      // A lone "=" is no comparison here, nor is anything unknown; the line
      // mark is the condition's.
      {"if (f1 = 5) endif", "「=」" + kComparison + "(Line:1)\r\n"},
      {"Return\r\nif (f1 <> 5) endif", "「<>」" + kComparison + "(Line:2)\r\n"},
      // Sprite slots are checked whole, before they become a byte.
      {"CMD 0", "スプライト番号「0" + kSpriteRange + "(Line:1)\r\n"},
      {"CMD 21", "スプライト番号「21" + kSpriteRange + "(Line:1)\r\n"},
      {"CMD 4294967297",
       "「4294967297」" + kCut + "スプライト番号「4294967297" + kSpriteRange + "(Line:1)\r\n"},
      // An operand writer's refusal ends the compile as in the main table.
      {"FInc x", "「x」" + kFlagFault},
      {"JP f1 2", "「JP」の後に続くはずの値がありません。 --- スクリプトの終わりに達しました。 ---(Line:1)\r\n"},
  };
  for (const auto& c : cases) Check(std::string("BriselScript ") + c.source, {0, {}, c.lines});
}

TEST_F(DialectTest, AcceptedEdgeCases) {
  const struct {
    const char* source;
    Outcome expected;
  } cases[] = {
      // The three words the main table knows: logged, then compiled there.
      {"FlagMul f1 2 FlagDiv g1 3 FlagExc f2 4",
       {1, Content(Cat({{27, 62}, U16(1), I32(2), {28, 63}, U16(1), I32(3), {29, 62}, U16(2), I32(4), {1}}), {}, {}),
        kFlagMul + kFlagDiv + kFlagExc}},
      // Waits saturate instead of wrapping.
      {"Wait 30000000", {1, Content(Cat({{105, 65}, I32(2147483647), {1}}), {}, {}), ""}},
      {"Wait -30000000", {1, Content(Cat({{105, 65}, I32(-2147483647 - 1), {1}}), {}, {}), ""}},
  };
  for (const auto& c : cases) Check(std::string("BriselScript ") + c.source, c.expected);

  // The marker works in any case, and only from where it stands.
  Check("FlagSet f3 g4 briselSCRIPT FlagSet f3 g4",
        {1, Content(Cat({{30, 62}, U16(3), I32(0), {54, 62}, U16(3), {63}, U16(4), {1}}), {}, {}), "「g4」" + kNotNumber});
}

}  // namespace
