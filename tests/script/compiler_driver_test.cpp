// The compiler's frame from source to files: the exact content of small
// scenarios, the line map, the outputs, and the compiles that must fail
// without touching the last good files.
#include <gtest/gtest.h>

#include <string>

#include "compiler_fixture.h"

namespace {

using compiler_test::Bytes;
using compiler_test::Cat;
using compiler_test::Content;
using compiler_test::CompilerTest;
using compiler_test::I32;
using compiler_test::Sjis;
using compiler_test::U16;

TEST_F(CompilerTest, EmptySourcesCompileToTheFifteenByteScenario) {
  const Bytes empty = {0x0D, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0};
  for (const char* source : {"", "\r\n\r\n   \t\r\n", "// a comment\r\n/* a block\r\n comment */\r\n\r\n"}) {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    ASSERT_EQ(Compile(source), 1) << source;
    EXPECT_EQ(Plain(), empty) << source;
    EXPECT_FALSE(Exists("compile.log")) << source;
  }
}

TEST_F(CompilerTest, SourcesCompileToTheirExactContent) {
  const std::string hello = "Hello";
  const std::string voice = "w0010001", taro = Sjis("太郎"), hai = Sjis("「はい」");
  const struct {
    const char* source;
    Bytes expected;
  } cases[] = {
      // A label defined before its use, and one defined after.
      {"$ top Goto top", Content(Cat({{11}, I32(12), {1}}), {{"top", 12}}, {})},
      {"Goto end Label end", Content(Cat({{11}, I32(17), {1}}), {{"end", 17}}, {})},
      // Both definitions stay in the table; the jump takes the first.
      {"$ a Return $ a g a", Content(Cat({{13}, {11}, I32(12), {1}}), {{"a", 12}, {"a", 13}}, {})},
      // Calls and returns, a macro body being an ordinary label.
      {"Macro m MacroEnd gs m Gosub m Return",
       Content(Cat({{13}, {12}, I32(12), {12}, I32(12), {13}, {1}}), {{"m", 12}}, {})},
      // Keywords match without regard to case; label names do not.
      {"GOTO A $ a $ A", Content(Cat({{11}, I32(17), {1}}), {{"a", 17}, {"A", 17}}, {})},
      // Unknown tokens, a misspelt keyword among them, are message lines;
      // a repeated text keeps its index, the message number goes on.
      {"Hello Gotoo Hello",
       Content(Cat({{233}, I32(0), I32(0), {233}, I32(1), I32(1), {233}, I32(0), I32(2), {1}}), {},
               {hello, "Gotoo"})},
      // Voice and speaker; voice only with "@!" (no speaker); speaker only.
      {"w0010001太郎「はい」 w0010001@!「はい」 太郎「はい」",
       Content(Cat({{230}, I32(0), I32(1), I32(2), I32(0), {232}, I32(0), I32(2), I32(1), {231}, I32(1), I32(2),
                    I32(2), {1}}),
               {}, {voice, taro, hai})},
      // Each flag form of the value writer, and each opcode of the row.
      {"FlagSet f12 5 FlagSet F12 -1 FlagAdd g3 2 FlagSub G799 0x10",
       Content(Cat({{30, 62}, U16(12), I32(5), {30, 62}, U16(12), I32(-1), {25, 63}, U16(3), I32(2), {26, 63},
                    U16(799), I32(16), {1}}),
               {}, {})},
      {"FlagMul f1 2 FlagDiv f1 3 FlagExc f1 4",
       Content(Cat({{27, 62}, U16(1), I32(2), {28, 62}, U16(1), I32(3), {29, 62}, U16(1), I32(4), {1}}), {}, {})},
      // An alias stands for its flag from the statement on.
      {"Alias hp g10 FlagSet HP 3", Content(Cat({{30, 63}, U16(10), I32(3), {1}}), {}, {})},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    EXPECT_EQ(Compile(c.source), 1) << c.source << "\n" << Log();
    EXPECT_EQ(Plain(), c.expected) << c.source;
  }
}

TEST_F(CompilerTest, OutputsAreTheScrambledContentAndTheLineMap) {
  // The statement on the second line, the return on the fourth.
  ASSERT_EQ(Compile("\nFlagSet f1 2\n\nReturn"), 1);
  const Bytes plain = Plain();
  MemoryFile stored, decoded;
  ASSERT_EQ(stored.LoadFromFile(dir_.File("vn_sce.dat").c_str(), 0), ResultOk);
  StreamScrambler scrambler;
  ASSERT_EQ(scrambler.DecodeStream(&stored, &decoded), ResultOk);
  EXPECT_EQ(Bytes(decoded.GetData(), decoded.GetData() + decoded.GetSize()), plain);

  // One record per opcode and tag byte: the offset behind it, the reader's
  // line count minus one.
  const Bytes lineMap = Cat({I32(13), I32(0), I32(14), I32(0), I32(21), I32(2), I32(22), I32(2)});
  const std::string file = ReadFile("modebug.bin");
  EXPECT_EQ(Bytes(file.begin(), file.end()), lineMap);
  EXPECT_FALSE(Exists("compile.log"));
}

TEST_F(CompilerTest, ACleanCompileDeletesAStaleLog) {
  WriteFile("compile.log", std::string("old"));
  ASSERT_EQ(Compile("Return"), 1);
  EXPECT_FALSE(Exists("compile.log"));
}

TEST_F(CompilerTest, WarningsAreLoggedWithTheirLineAndTheCompileGoesOn) {
  ASSERT_EQ(Compile("Return\r\nFlagSet f1 0x10\r\nFlagSet f2 99999999999"), 1);
  EXPECT_EQ(Log(), Framed("「0x10」を検索してください。　--- 数値を指定する所に、それ以外の文字が使用されている可能性があります。 "
                          "---(Line:2)\r\n"
                          "「99999999999」を検索してください。　--- 数値が範囲を超えています。下位の桁だけが書き込まれます。 "
                          "---(Line:3)\r\n"));
  EXPECT_TRUE(Exists("vn_sce.dat"));
  EXPECT_TRUE(Exists("modebug.bin"));
}

TEST_F(CompilerTest, AMissingLabelIsLoggedWithoutLineAndWritesNoFiles) {
  ASSERT_EQ(Compile("$ here\r\nGoto nowhere\r\nGoto here\r\nGosub elsewhere"), 0);
  EXPECT_EQ(Log(), Framed("飛び先ラベル「nowhere」が発見できませんでした。\r\n"
                          "飛び先ラベル「elsewhere」が発見できませんでした。\r\n"));
  EXPECT_FALSE(Exists("vn_sce.dat"));
  EXPECT_FALSE(Exists("modebug.bin"));
}

TEST_F(CompilerTest, RefusedStatementsFailTheCompileWithTheirLine) {
  const std::string longName(40, 'n');
  const struct {
    std::string source;
    std::string lines;
  } cases[] = {
      {"\r\nFlagSet f800 1",
       "フラグ番号「800」が指定されています。 --- フラグ番号は「0-799」が有効です。 ---(Line:2)\r\n"
       "「f800」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:2)\r\n"},
      // Numbers are checked whole, before any cut to 16 or 32 bits.
      {"FlagSet f65536 1",
       "フラグ番号「65536」が指定されています。 --- フラグ番号は「0-799」が有効です。 ---(Line:1)\r\n"
       "「f65536」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
      {"FlagAdd g4294967296 1",
       "フラグ番号「4294967296」が指定されています。 --- フラグ番号は「0-799」が有効です。 ---(Line:1)\r\n"
       "「g4294967296」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
      // The value writer would read these as local flag 0, or write an
      // immediate where a flag instruction reads a flag.
      {"FlagSet flag[12] 5", "「flag[12]」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
      {"FlagSet f 5", "「f」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
      {"FlagSet 12 5", "「12」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
      {"Alias " + longName + " f1",
       "「" + longName + "」を検索してください。　--- Alias名が長すぎます（39バイトまで）。 ---(Line:1)\r\n"},
      {"Alias hp f123456789",
       "「f123456789」を検索してください。　--- Aliasの置き換え文字列が長すぎます（9バイトまで）。 ---(Line:1)\r\n"},
      {"Return\r\nGoto", "「Goto」の後に続くはずの値がありません。 --- スクリプトの終わりに達しました。 ---(Line:2)\r\n"},
      {"Label \"\"", "ラベル名が空になっています。 --- ラベルには名前を指定してください。 ---(Line:1)\r\n"},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    EXPECT_EQ(Compile(c.source), 0) << c.source;
    // A statement that fails ends the compile: no closing line.
    EXPECT_EQ(Log(), Framed(c.lines, false)) << c.source;
    EXPECT_FALSE(Exists("vn_sce.dat")) << c.source;
    EXPECT_FALSE(Exists("modebug.bin")) << c.source;
  }
}

TEST_F(CompilerTest, ATokenOfAThousandBytesFailsWithTheOverflowLine) {
  const std::string fits(999, 'a');
  ASSERT_EQ(Compile(fits), 1);
  const std::string tooLong = "Return " + std::string(1000, 'b');
  ASSERT_EQ(Compile(tooLong), 0);
  EXPECT_EQ(Log(), Framed("「 " + std::string(30, 'b') +
                              " 」を検索してください。　--- \"を囲み忘れている可能性があります。バッファオーバーフローのため強制終了します。 ---\r\n",
                          false));
}

TEST_F(CompilerTest, AFullAliasTableFailsTheCompile) {
  std::string source;
  for (int i = 0; i < kMaxAliases; ++i) source += "Alias a" + std::to_string(i) + " f" + std::to_string(i) + "\r\n";
  ASSERT_EQ(Compile(source + "Alias extra f1"), 0);
  EXPECT_EQ(engine_->aliasCount, kMaxAliases);
  EXPECT_EQ(Log(), Framed("Alias命令で登録できる数（200）を超えました。(Line:201)\r\n", false));
}

TEST_F(CompilerTest, DuplicateAliasesAreWarnedAbout) {
  ASSERT_EQ(Compile("Alias a f1\r\nAlias b F1\r\nAlias A f2"), 1);
  EXPECT_EQ(Log(), Framed("WARNING : 別名で同一のフラグ「F1」が、Alias命令で登録されています。通常に動作しますが、特殊な場合を除き、"
                          "混乱を招くおそれがありますので、やらないほうが無難です。(Line:2)\r\n"
                          "WARNING : 同一のAlias名「A」が登録されています。通常に動作しますが、先に登録した方が優先されます。"
                          "同一名の２回目以降は検索されることがないので、やる意味がありません。(Line:3)\r\n"));
}

TEST_F(CompilerTest, AFailedCompileLeavesTheLastGoodFiles) {
  ASSERT_EQ(Compile("$ a Goto a"), 1);
  const std::string dat = ReadFile("vn_sce.dat"), map = ReadFile("modebug.bin");
  for (const char* failing : {"Goto missing", "FlagSet f800 1"}) {
    EXPECT_EQ(Compile(failing), 0) << failing;
    EXPECT_EQ(ReadFile("vn_sce.dat"), dat) << failing;
    EXPECT_EQ(ReadFile("modebug.bin"), map) << failing;
  }
}

TEST_F(CompilerTest, ProgressIsRecordedOnceAtTheStartAndOnceAtTheEnd) {
  // The headless clock stands still, so the throttle lets only the first
  // line and the final count through, not one entry per token.
  ASSERT_EQ(Compile("Return Return\r\nReturn\r\n\r\nReturn\r\n"), 1);
  std::vector<std::string> texts;
  for (const std::string& line : platform_->RecordLines()) {
    if (line.rfind("text ", 0) == 0) texts.push_back(line);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"text 0 0 処理済みの行：1", "text 0 0 処理済みの行：5"}));
}

}  // namespace
