// The definition compiler against hand-derived record bytes: every statement,
// the running numbers, the group a record belongs to, and every bound it
// keeps, each refusal with its log line and no file written.
#include <string>
#include <vector>

#include "define_fixture.h"

namespace {

using define_test::Anime;
using define_test::Bytes;
using define_test::Cat;
using define_test::I32;
using define_test::Text;

class DefineCompileTest : public define_test::DefineTest {};

// One script and all the content its file must have. Since the whole of it is compared, a surplus
// record fails a case just as a missing one does.
struct RecordCase {
  const char* name;
  std::string source;
  Bytes expected;
};

TEST_F(DefineCompileTest, StatementsWriteTheirRecords) {
  // Each record starts with a 32-bit kind and then its fields, not always in source order. The
  // full-body form puts its tenth value before the seventh to ninth, and the two slots after the
  // first four stay 0 unless the alpha form fills them with its last two values. The pattern
  // reader takes a star as 1 and a dash as 0: **-- is binary 1100, or 12, and -1 is 01, or 1.
  // SceneTest writes a running number in place of its fifth word.
  const std::vector<RecordCase> cases = {
      {"cg names count from 0", "FCGNS bg01 FlagCGNameSet bg02",
       Cat({I32(2), I32(0), Text("bg01"), I32(2), I32(1), Text("bg02")})},
      {"blink record", "SetMepachi eye 1 2 3 4 5 6", Cat({I32(3), Anime("eye", "", {1, 2, 3, 4, 0, 0, 5, 6})})},
      {"blink timing", "SMTIME 3000 2000 7", Cat({I32(4), I32(3000), I32(2000), I32(7)})},
      {"debug cg list", "DCL DebugCgList", Cat({I32(5), I32(5)})},
      {"language", "SetLanguage 2", Cat({I32(10), I32(2)})},
      {"numbers through the bit-pattern reader", "SetLanguage 0x10 SetLanguage **-- SetLanguage -1",
       Cat({I32(10), I32(16), I32(10), I32(12), I32(10), I32(1)})},
      {"mouth record before any group", "SKA mouth 1 2 3 4 5 6",
       Cat({I32(6), Anime("mouth", "", {1, 2, 3, 4, 0, 0, 5, 6})})},
      {"mouth record names its group", "SKG 3 hero SetKutiAnime m1 1 2 3 4 5 6 SKG 4 villain SKA m2 0 0 0 0 0 0",
       Cat({I32(7), I32(3), Text("hero"), I32(6), Anime("m1", "hero", {1, 2, 3, 4, 0, 0, 5, 6}), I32(7), I32(4),
            Text("villain"), I32(6), Anime("m2", "villain", {})})},
      {"full-body record carries its group's name",
       "SFG 4 park SFA 1 2 3 4 5 6 7 8 9 10",
       Cat({I32(8), I32(4), Text("park"), I32(9), Anime("park", "", {1, 2, 3, 4, 0, 0, 5, 6, 10, 7, 8, 9})})},
      {"full-body record with alpha", "SetFullGroup 0 sea SetFullAnimeAlpha 1 2 3 4 5 6 7 8 9 10 11 12",
       Cat({I32(8), I32(0), Text("sea"), I32(9), Anime("sea", "", {1, 2, 3, 4, 11, 12, 5, 6, 10, 7, 8, 9})})},
      {"alias entry", "Alias hp f10",
       Cat({I32(13), [] {
              // An entry has 50 bytes: the name from 0 and the replacement from 40, both padded
              // with zeros. That leaves 39 and 9 bytes of text before a closing zero, the lengths
              // the refusals name.
              Bytes e(50, 0);
              e[0] = 'h', e[1] = 'p', e[40] = 'f', e[41] = '1', e[42] = '0';
              return e;
            }()})},
      {"scene tests number their fifth value", "SceneTest 1 2 3 4 x 6 SceneTest 7 8 9 10 y 11",
       Cat({I32(16), I32(1), I32(2), I32(3), I32(4), I32(0), I32(6), I32(16), I32(7), I32(8), I32(9), I32(10),
            I32(1), I32(11)})},
      {"memory text", "MemoryText 5 first second", Cat({I32(14), I32(5), Text("first"), Text("second")})},
      {"system message keeps its @g", "SystemMessage 2 a@gb", Cat({I32(18), I32(2), Text("a@gb")})},
      {"flow node", "FlowXYSet 1 2 3 4 5 6", Cat({I32(11), I32(1), I32(2), I32(3), I32(4), I32(5), I32(6)})},
      {"flow text", "FlowTextSet 7 node", Cat({I32(12), I32(7), Text("node")})},
      {"compile-only statements write nothing", "SystemPartsFile frame MacroEntry m ( f10 g5 s3 ) MEnt n -", {}},
      {"other words and comments are passed over", "hello // SMPC x\n/* DCL */ world smpc e 0 0 0 0 0 0",
       Cat({I32(3), Anime("e", "", {})})},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New data for each case, so that running numbers, counts and the current group start over;
    // the case with a mouth record before any group depends on that. The engine is shared, which
    // is why the pointer is set again and the alias count is put back by hand.
    data_ = std::make_unique<DefineData>();
    data_->engine = engine_.get();
    engine_->aliasCount = 0;
    EXPECT_EQ(Compile(c.source), 1);
    EXPECT_EQ(Plain(), c.expected);
    EXPECT_EQ(Log(), "");
  }
}

// Macros and system parts leave nothing in the record file, so they are checked in the data
// itself. The x after idle opens no list and is passed over as an ordinary word.
TEST_F(DefineCompileTest, MacrosAndSystemPartsAreListed) {
  ASSERT_EQ(Compile("MacroEntry walk ( f10 g5 s3 t2 42 ) MEnt idle x SystemPartsFile frame"), 1);
  ASSERT_EQ(data_->macroCount, 2);
  const MacroEntry& walk = data_->macros[0];
  EXPECT_STREQ(walk.name, "walk");
  // Pairs of kind and index in the order of the list: f, g, s and t give 62, 63, 68 and 69, a bare
  // number gives 65, and -1 ends the list. The ending entry is tested for its kind alone.
  const int32_t expected[][2] = {{62, 10}, {63, 5}, {68, 3}, {69, 2}, {65, 42}, {-1, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(walk.parameters[i].kind, expected[i][0]) << i;
    if (expected[i][0] != -1) {
      EXPECT_EQ(walk.parameters[i].index, expected[i][1]) << i;
    }
  }
  // Declared without a list: an empty one.
  EXPECT_EQ(data_->macros[1].parameters[0].kind, kMacroListEnd);
  // One statement gives a count of three because the table begins with the entries . and .. and
  // frame lands at index 2.
  EXPECT_EQ(data_->systemPartCount, 3);
  EXPECT_STREQ(data_->systemParts[2], "frame");
}

TEST_F(DefineCompileTest, AliasesEnterTheEngineWithTheDuplicateWarnings) {
  ASSERT_EQ(Compile("Alias hp f10\nAlias HP f11\nAlias mp f10"), 1);
  ASSERT_EQ(engine_->aliasCount, 3);
  EXPECT_STREQ(engine_->ResolveAlias("hp"), "f10");
  EXPECT_EQ(Log(),
            Framed("WARNING : 同一のAlias名「HP」が登録されています。通常に動作しますが、"
                   "先に登録した方が優先されます。同一名の２回目以降は検索されることがないので、"
                   "やる意味がありません。(Line:2)\r\n"
                   "WARNING : 別名で同一のフラグ「f10」が、Alias命令で登録されています。通常に動作しますが、"
                   "特殊な場合を除き、混乱を招くおそれがありますので、やらないほうが無難です。(Line:3)\r\n"));
}

// A script that must be refused and the single line it must log; the loop adds the line end and
// the frame.
struct ErrorCase {
  const char* name;
  std::string source;
  std::string line;  // the log line, UTF-8, with its line mark
};

std::string Repeat(const std::string& statement, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += statement + "\n";
  return s;
}

// Six full groups 0..5 of 50 records each, one statement a line: 306 lines.
std::string Groups(const std::string& group, const std::string& record) {
  std::string s;
  for (int g = 0; g < 6; ++g) s += group + " " + std::to_string(g) + " a\n" + Repeat(record, 50);
  return s;
}

// Most cases go one step past a bound, and the log has to name the statement as it was spelled in
// the script, short form or long.
TEST_F(DefineCompileTest, ValuesOutsideTheirTablesFailTheCompile) {
  // With a b added these are 120 and 260 bytes, one more than the names may have.
  const std::string n119(119, 'a');
  const std::string n259(259, 'a');
  // The log quotes at most 30 bytes of a name that is too long. When a double-byte character would
  // straddle that limit, the quote stops before it: 29 letters and あ are quoted as the 29 letters.
  const std::string cut30(30, 'a');
  const std::vector<ErrorCase> cases = {
      {"mouth group index", "SKG 20 hero",
       "「SKG」の値「20」は範囲外です。　--- 有効な値は「0-19」です。 ---(Line:1)"},
      {"negative group index", "SFG 0xFFFFFFFF park",
       "「SFG」の値「-1」は範囲外です。　--- 有効な値は「0-499」です。 ---(Line:1)"},
      {"full-body group index", "\nSetFullGroup 500 park",
       "「SetFullGroup」の値「500」は範囲外です。　--- 有効な値は「0-499」です。 ---(Line:2)"},
      {"mouth group name", "SKG 0 " + n119 + "b",
       "「SKG」の「" + cut30 + "」が長すぎます。　--- 有効な長さは119バイトまでです。 ---(Line:1)"},
      {"full-body group name", "SFG 0 " + n259 + "b",
       "「SFG」の「" + cut30 + "」が長すぎます。　--- 有効な長さは259バイトまでです。 ---(Line:1)"},
      {"blink record name", "SMPC " + n259 + "b 0 0 0 0 0 0",
       "「SMPC」の「" + cut30 + "」が長すぎます。　--- 有効な長さは259バイトまでです。 ---(Line:1)"},
      {"mouth record name", "SKA " + n259 + "b 0 0 0 0 0 0",
       "「SKA」の「" + cut30 + "」が長すぎます。　--- 有効な長さは259バイトまでです。 ---(Line:1)"},
      {"301st blink record", Repeat("SMPC e 0 0 0 0 0 0", 301),
       "「SMPC」の登録数が上限の300件に達しました。 ---(Line:301)"},
      {"301st mouth record", Groups("SKG", "SKA m 0 0 0 0 0 0") + "SKG 7 b SKA m 0 0 0 0 0 0",
       "「SKA」の登録数が上限の300件に達しました。 ---(Line:307)"},
      {"301st full-body record", Groups("SFG", "SFA 0 0 0 0 0 0 0 0 0 0") + "SFG 7 b SFA 0 0 0 0 0 0 0 0 0 0",
       "「SFA」の登録数が上限の300件に達しました。 ---(Line:307)"},
      {"51st member of a mouth group", "SKG 2 a\n" + Repeat("SKA m 0 0 0 0 0 0", 51),
       "「SKA」でグループ「2」に登録できるのは50件までです。 ---(Line:52)"},
      {"51st member over two declarations",
       "SFG 3 a\n" + Repeat("SFA 0 0 0 0 0 0 0 0 0 0", 25) + "SFG 3 b\n" +
           Repeat("SFAA 0 0 0 0 0 0 0 0 0 0 0 0", 26),
       "「SFAA」でグループ「3」に登録できるのは50件までです。 ---(Line:53)"},
      {"601st cg name", Repeat("FCGNS x", 601), "「FCGNS」の登録数が上限の600件に達しました。 ---(Line:601)"},
      {"299th system part after . and ..", Repeat("SystemPartsFile p", 299),
       "「SystemPartsFile」の登録数が上限の300件に達しました。 ---(Line:299)"},
      {"system part name", "SystemPartsFile " + n259 + "b",
       "「SystemPartsFile」の「" + cut30 +
           "」が長すぎます。　--- 有効な長さは259バイトまでです。 ---(Line:1)"},
      {"201st macro", Repeat("MEnt m ( )", 201), "「MEnt」の登録数が上限の200件に達しました。 ---(Line:201)"},
      {"macro name", "MacroEntry " + std::string(199, 'a') + "b ( )",
       "「MacroEntry」の「" + cut30 + "」が長すぎます。　--- 有効な長さは199バイトまでです。 ---(Line:1)"},
      {"16 macro parameters", "MEnt walk ( f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11 f12 f13 f14 f15\nf16 )",
       "「walk」のパラメータが多すぎます。　--- パラメータは15個までが有効です。 ---(Line:2)"},
      {"alias name", "Alias " + std::string(40, 'a') + " f1",
       "「Alias」の「" + cut30 + "」が長すぎます。　--- 有効な長さは39バイトまでです。 ---(Line:1)"},
      {"alias replacement", "Alias hp s1234567890",
       "「Alias」の「s1234567890」が長すぎます。　--- 有効な長さは9バイトまでです。 ---(Line:1)"},
      {"scene test b", "SceneTest 1 20 0 0 x 0",
       "「SceneTest」の値「20」は範囲外です。　--- 有効な値は「0-19」です。 ---(Line:1)"},
      {"scene test c", "SceneTest 1 0 30 0 x 0",
       "「SceneTest」の値「30」は範囲外です。　--- 有効な値は「0-29」です。 ---(Line:1)"},
      {"scene test d", "SceneTest 1 0 0 120 x 0",
       "「SceneTest」の値「120」は範囲外です。　--- 有効な値は「0-119」です。 ---(Line:1)"},
      {"memory text index", "MemoryText 100 a b",
       "「MemoryText」の値「100」は範囲外です。　--- 有効な値は「0-99」です。 ---(Line:1)"},
      {"memory text length", "MemoryText 0 a " + std::string(400, 'b'),
       "「MemoryText」の「" + std::string(30, 'b') +
           "」が長すぎます。　--- 有効な長さは399バイトまでです。 ---(Line:1)"},
      {"system message index", "SystemMessage 10 a",
       "「SystemMessage」の値「10」は範囲外です。　--- 有効な値は「0-9」です。 ---(Line:1)"},
      {"system message length", "SystemMessage 0 " + std::string(270, 'a'),
       "「SystemMessage」の「" + cut30 + "」が長すぎます。　--- 有効な長さは269バイトまでです。 ---(Line:1)"},
      {"flow text index", "FlowTextSet 500 a",
       "「FlowTextSet」の値「500」は範囲外です。　--- 有効な値は「0-499」です。 ---(Line:1)"},
      {"501st flow node", Repeat("FlowXYSet 0 0 0 0 0 0", 501),
       "「FlowXYSet」の登録数が上限の500件に達しました。 ---(Line:501)"},
      {"operand missing at the end", "SMPC eye 1 2 3",
       "「SMPC」の後に続くはずの値がありません。 --- スクリプトの終わりに達しました。 ---(Line:1)"},
      {"macro list without its close", "MEnt walk ( f1",
       "「MEnt」の後に続くはずの値がありません。 --- スクリプトの終わりに達しました。 ---(Line:1)"},
      {"cut in the middle of a double-byte name", "SKG 0 " + std::string(29, 'a') + "あ" + n119,
       "「SKG」の「" + std::string(29, 'a') +
           "」が長すぎます。　--- 有効な長さは119バイトまでです。 ---(Line:1)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    data_ = std::make_unique<DefineData>();
    data_->engine = engine_.get();
    // The alias table belongs to the shared engine and would carry entries from one case to the
    // next.
    engine_->aliasCount = 0;
    EXPECT_EQ(Compile(c.source), 0);
    // The whole log is compared, so a refusal has to end the compile at once: a second message
    // from the rest of the script would fail the case.
    EXPECT_EQ(Log(), Framed(c.line + "\r\n"));
    EXPECT_FALSE(Exists("vn_define.dat"));
  }
}

TEST_F(DefineCompileTest, AFullAliasTableFailsTheCompile) {
  // The table is filled directly through the engine, with different names. A compile does not
  // empty it first, so these entries count and the first Alias of the script is already one too
  // many.
  for (int i = 0; i < kMaxAliases; ++i) engine_->AddAlias(("a" + std::to_string(i)).c_str(), "f1");
  EXPECT_EQ(Compile("Alias hp f10"), 0);
  EXPECT_EQ(Log(), Framed("「Alias」の登録数が上限の200件に達しました。 ---(Line:1)\r\n"));
}

TEST_F(DefineCompileTest, AFullRecordStreamFailsAndTheLastGoodFileStays) {
  WriteFile("vn_define.dat", std::string("old"));
  data_->recordStreamSize = 10;
  EXPECT_EQ(Compile("DCL\nDCL\nDCL"), 0);
  EXPECT_EQ(Log(),
            Framed("定義データが大きすぎるため、コンパイルできません。　--- 記録の領域（3000000バイト）を"
                   "使い切りました。 ---(Line:3)\r\n"));
  // The old content is still complete although two records had been accepted, so nothing reaches
  // the file before the whole script has compiled.
  EXPECT_EQ(ReadFile("vn_define.dat"), "old");
  EXPECT_EQ(FailedDefineCompileCount() > 0, true);
}

// A script with no statements is a success and not a refusal: the file has to exist, with no
// records in it.
TEST_F(DefineCompileTest, AnEmptyScriptWritesAnEmptyFile) {
  EXPECT_EQ(Compile("// nothing\n"), 1);
  EXPECT_TRUE(Exists("vn_define.dat"));
  EXPECT_EQ(Plain(), Bytes());
}

}  // namespace
