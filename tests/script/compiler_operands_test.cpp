// The operand writers one by one, the string table, the image list and its
// report, and the limits of the compiler's tables and buffers.
#include <gtest/gtest.h>

#include <string>

#include "compiler_fixture.h"

namespace {

using compiler_test::Bytes;
using compiler_test::Cat;
using compiler_test::CompilerTest;
using compiler_test::I32;
using compiler_test::Sjis;
using compiler_test::U16;

// A compiler on the fixture's engine with its buffers ready, as a compile
// has them when the first statement starts.
class WriterTest : public CompilerTest {
 protected:
  // The base fixture goes first, because Begin builds on its engine_ and dir_.
  void SetUp() override {
    CompilerTest::SetUp();
    Begin();
  }
  // Sets up by hand the state a single writer needs, so that it can be called without a whole
  // compile. Both streams get bufferSize zeroed bytes. The compiler is bound to the current
  // *engine_, so after engine_ is replaced this has to run again before compiler_ is used.
  void Begin(int bufferSize = 4096) {
    compiler_ = std::make_unique<ScenarioCompiler>(*engine_, dir_.path() + "/", bufferSize);
    engine_->codeStream.Allocate(bufferSize);
    engine_->codeStream.FillBytes(0);
    // Written() copies from this same offset; the two numbers have to change together.
    engine_->codeStream.Seek(12);
    engine_->lineMap.Allocate(bufferSize);
    engine_->lineMap.FillBytes(0);
    engine_->lineMap.Seek(0);
  }
  // What was written since offset 12.
  Bytes Written() {
    // The end is the stream's position and not its size, so the zero fill behind the last write is
    // left out. After one flag operand the position is 15, and the result is the three bytes at
    // 12, 13 and 14.
    const uint8_t* d = engine_->codeStream.GetData();
    return Bytes(d + 12, d + engine_->codeStream.GetPosition());
  }
  // The log's lines without its opening frame, or "" without a log.
  std::string Lines() {
    const std::string log = Log();
    const std::string frame = Framed("", false);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. A log that does not begin with the frame comes back whole, so that the
    // comparison in the test shows it.
    return log.rfind(frame, 0) == 0 ? log.substr(frame.size()) : log;
  }

  // One call of a writer and its outcome. A token can succeed and still be logged, so ok and lines
  // are independent: "abc" as a value returns 1, writes 0 and leaves a warning.
  struct WriterCase {
    const char* token;
    int ok;
    Bytes bytes;        // written when ok
    std::string lines;  // logged, UTF-8
  };
  // Each case on a fresh engine and compiler.
  template <size_t N, typename Write>
  void RunCases(const WriterTest::WriterCase (&cases)[N], Write write) {
    // The bytes are compared only after a success; what a refused token may have left in the
    // stream is not part of the expectation. The log is compared either way, so a case with empty
    // lines also proves that nothing was reported.
    for (const WriterCase& c : cases) {
      Fresh();
      EXPECT_EQ(write(*compiler_, c.token), c.ok) << c.token;
      if (c.ok) {
      EXPECT_EQ(Written(), c.bytes) << c.token;
    }
      EXPECT_EQ(Lines(), c.lines) << c.token;
    }
  }
  // The order matters: the new engine needs its services, and Begin must come last because it
  // allocates the streams of the engine that is current then. The string table and counters start
  // over with the engine.
  void Fresh() {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    // The log is a file in the fixture's directory and outlives the engine, so lines of the case
    // before would otherwise show up in the next one.
    std::filesystem::remove(dir_.File("compile.log"));
    Begin();
  }

  std::unique_ptr<ScenarioCompiler> compiler_;
};

// The three texts are tails of log lines. A case puts the quoted token in front, and the line mark
// is 1 because each source here is a single line.
const std::string kFlagFault = "を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n";
const std::string kNotNumber =
    "を検索してください。　--- 数値を指定する所に、それ以外の文字が使用されている可能性があります。 ---(Line:1)\r\n";
const std::string kCut = "を検索してください。　--- 数値が範囲を超えています。下位の桁だけが書き込まれます。 ---(Line:1)\r\n";

// A flag is written as a kind byte, 62 for f or 63 for g, and a 16-bit number; anything taken as
// an immediate is byte 65 and 32 bits. 4294967296 is 2 to the 32nd, so its low 32 bits are 0, and
// the loss is logged without failing the call. f800 is refused with two lines, first the range and
// then the faulty token.
TEST_F(WriterTest, ValueOperandTakesBothCasesOfFlagsAndImmediates) {
  const WriterTest::WriterCase cases[] = {
      {"f5", 1, Cat({{62}, U16(5)}), ""},
      {"F5", 1, Cat({{62}, U16(5)}), ""},
      {"g799", 1, Cat({{63}, U16(799)}), ""},
      {"G7", 1, Cat({{63}, U16(7)}), ""},
      {"100", 1, Cat({{65}, I32(100)}), ""},
      {"-1", 1, Cat({{65}, I32(-1)}), ""},
      {"abc", 1, Cat({{65}, I32(0)}), "「abc」" + kNotNumber},
      {"4294967296", 1, Cat({{65}, I32(0)}), "「4294967296」" + kCut},
      {"f800", 0, {}, "フラグ番号「800」が指定されています。 --- フラグ番号は「0-799」が有効です。 ---(Line:1)\r\n「f800」" + kFlagFault},
      {"f[3]", 0, {}, "「f[3]」" + kFlagFault},
  };
  RunCases(cases, [](ScenarioCompiler& c, const char* t) { return c.EmitValueOperand(t); });
}

// The second argument decides what a token without a flag letter means. With 1 the token must name
// a flag, so "12" becomes byte 62 and number 12. With 0 it may be a constant, and "7" is written
// as four bytes with no kind byte in front.
TEST_F(WriterTest, FlagRefTakesTheLowercaseFormsOfAComparison) {
  const WriterTest::WriterCase local[] = {
      {"f12", 1, Cat({{62}, U16(12)}), ""},
      {"f[12]", 1, Cat({{62}, U16(12)}), ""},
      {"flag[12]", 1, Cat({{62}, U16(12)}), ""},
      {"f[12", 1, Cat({{62}, U16(12)}), ""},  // a missing ] ends at the token's end
      {"global[3]", 1, Cat({{63}, U16(3)}), ""},
      {"g3", 1, Cat({{63}, U16(3)}), ""},
      {"c599", 1, Cat({{66}, U16(599)}), ""},
      {"v99", 1, Cat({{67}, U16(99)}), ""},
      {"12", 1, Cat({{62}, U16(12)}), ""},  // a bare number is a local flag
      {"c600", 0, {}, "CG番号「600」が指定されています。 --- CG番号は「0-599」が有効です。 ---(Line:1)\r\n「c600」" + kFlagFault},
      {"v100", 0, {}, "シーン番号「100」が指定されています。 --- シーン番号は「0-99」が有効です。 ---(Line:1)\r\n「v100」" + kFlagFault},
      {"f[00800]", 0, {}, "フラグ番号「800」が指定されています。 --- フラグ番号は「0-799」が有効です。 ---(Line:1)\r\n「f[00800]」" + kFlagFault},
      // Each of these would have become local flag 0 without a word.
      {"F12", 0, {}, "「F12」" + kFlagFault},
      {"f[12]x", 0, {}, "「f[12]x」" + kFlagFault},
      {"f[]", 0, {}, "「f[]」" + kFlagFault},
      {"fl", 0, {}, "「fl」" + kFlagFault},
      {"flag12", 0, {}, "「flag12」" + kFlagFault},
  };
  RunCases(local, [](ScenarioCompiler& c, const char* t) { return c.EmitFlagRef(t, 1); });

  // As the right side of a comparison, anything but a lowercase flag is a
  // plain constant.
  const WriterTest::WriterCase constant[] = {
      {"7", 1, I32(7), ""},
      {"-3", 1, I32(-3), ""},
      {"F12", 1, I32(0), "「F12」" + kNotNumber},
      {"g2", 1, Cat({{63}, U16(2)}), ""},
  };
  // Here F12 is no refusal: the call returns 1, writes 0 and logs the number warning, while the
  // same token fails in the table above.
  RunCases(constant, [](ScenarioCompiler& c, const char* t) { return c.EmitFlagRef(t, 0); });
}

TEST_F(WriterTest, NumbersAreWrittenInTheirWidthAndLoggedWhenCut) {
  // These writers take no token argument but read it from the source, so Source has to be called
  // before the member pointer. The get() is needed because unique_ptr has no operator for member
  // pointers.
  const auto read = [this](const char* token, int (ScenarioCompiler::*emit)()) {
    Source(token);
    return (compiler_.get()->*emit)();
  };
  // A number that does not fit keeps its low bits and the call still returns 1. 256 is 0x100 and
  // leaves the byte 0x00, -1 leaves 0xFFFF in 16 bits, and 2147483648 is 0x80000000, which reads
  // back as INT32_MIN. The token 0x10 gives 16 but is logged as not being a plain number.
  const struct {
    const char* token;
    int (ScenarioCompiler::*emit)();
    Bytes bytes;
    std::string lines;
  } cases[] = {
      {"255", &ScenarioCompiler::EmitU8Number, {0xFF}, ""},
      {"256", &ScenarioCompiler::EmitU8Number, {0x00}, "「256」" + kCut},
      {"0x10", &ScenarioCompiler::EmitU8Number, {0x10}, "「0x10」" + kNotNumber},
      {"65535", &ScenarioCompiler::EmitU16Number, U16(65535), ""},
      {"-1", &ScenarioCompiler::EmitU16Number, U16(65535), "「-1」" + kCut},
      {"-2147483648", &ScenarioCompiler::EmitI32Number, I32(INT32_MIN), ""},
      {"2147483648", &ScenarioCompiler::EmitI32Number, I32(INT32_MIN), "「2147483648」" + kCut},
  };
  for (const auto& c : cases) {
    // Fresh comes before the token is loaded, since it replaces both the engine and the compiler
    // that reads from it.
    Fresh();
    EXPECT_EQ(read(c.token, c.emit), 1) << c.token;
    EXPECT_EQ(Written(), c.bytes) << c.token;
    EXPECT_EQ(Lines(), c.lines) << c.token;
  }
}

// With varOnly set, only a string variable is accepted and its 16-bit number stands alone. Without
// it a kind byte tells the two forms apart: 68 for a variable, 69 for an index into the string
// table. An s followed by digits counts as a variable even then, so s800 is refused for its range
// and not stored as text.
TEST_F(WriterTest, StrOperandTakesStringVariablesUpTo120) {
  const struct {
    const char* token;
    int varOnly;
    int ok;
    Bytes bytes;
    std::string lines;
  } cases[] = {
      {"s120", 1, 1, U16(120), ""},
      {"S7", 0, 1, Cat({{68}, U16(7)}), ""},
      {"sample", 0, 1, Cat({{69}, I32(0)}), ""},  // a text, not string variable 0
      {"s121", 1, 0, {},
       "文字列フラグ番号「121」が指定されています。 --- 文字列フラグ番号は「0-120」が有効です。 ---(Line:1)\r\n"},
      {"s800", 0, 0, {},
       "文字列フラグ番号「800」が指定されています。 --- 文字列フラグ番号は「0-120」が有効です。 ---(Line:1)\r\n"},
      {"f1", 1, 0, {}, "「f1」を検索してください。　--- 文字列フラグ以外が使用されている可能性があります。 ---(Line:1)\r\n"},
  };
  for (const auto& c : cases) {
    Fresh();
    Source(c.token);
    EXPECT_EQ(compiler_->EmitStrOperand(c.varOnly), c.ok) << c.token;
    if (c.ok) {
      EXPECT_EQ(Written(), c.bytes) << c.token;
    }
    EXPECT_EQ(Lines(), c.lines) << c.token;
  }
}

TEST_F(WriterTest, TextsAreStoredOnceAndImagesCheckedOnTheirFirstUse) {
  services_.existing = {"bg01"};
  engine_->compileLevel = 2;
  // A message text first: when it comes again as a picture it is neither
  // checked nor listed.
  ASSERT_EQ(compiler_->AddText("ev01", TextUse::Plain), 1);
  // ev01 is not among the existing images, so a check here would add a log line; the text is found
  // in the table as number 0 and the check is passed by.
  ASSERT_EQ(compiler_->AddText("ev01", TextUse::Image), 1);
  ASSERT_EQ(compiler_->AddText("bg01", TextUse::Image), 1);
  ASSERT_EQ(compiler_->AddText("ev02", TextUse::Image), 1);
  ASSERT_EQ(compiler_->AddText("bg01", TextUse::Image), 1);
  // Each call writes the number of its text, whether new or found: ev01 is 0 both times, bg01 is
  // 1, ev02 is 2, and bg01 is 1 again. That makes five numbers for three stored strings, of which
  // bg01 and ev02 count as images.
  EXPECT_EQ(Written(), Cat({I32(0), I32(0), I32(1), I32(2), I32(1)}));
  EXPECT_EQ(engine_->stringCount, 3);
  EXPECT_EQ(engine_->imageUseCount, 2);
  EXPECT_EQ(Lines(), "画像ファイル「ev02」は存在しません。(Line:1)\r\n");

  // Below level 2 nothing is checked.
  engine_->compileLevel = 1;
  // ev03 does not exist either, so the unchanged log shows that the level alone switches the check
  // off.
  ASSERT_EQ(compiler_->AddText("ev03", TextUse::Image), 1);
  EXPECT_EQ(Lines(), "画像ファイル「ev02」は存在しません。(Line:1)\r\n");
}

TEST_F(WriterTest, EmptyFileNamesAreRefusedAndEmptyTextsStoredAsABlank) {
  for (TextUse use : {TextUse::Image, TextUse::Name}) {
    EXPECT_EQ(compiler_->AddText("", use), 0);
  }
  EXPECT_EQ(Lines(),
            "ファイル名が空になっています。 --- 画像・音・動画・フォントには名前を指定してください。 ---(Line:1)\r\n"
            "ファイル名が空になっています。 --- 画像・音・動画・フォントには名前を指定してください。 ---(Line:1)\r\n");
  ASSERT_EQ(compiler_->AddText("", TextUse::Plain), 1);
  // The blank sits at index 0, which also shows that the two refused names took no place in the
  // string table.
  EXPECT_STREQ(engine_->TextAt(0), " ");
}

TEST_F(WriterTest, SystemLabelsAreNumberedInTurn) {
  EXPECT_STREQ(compiler_->NewSystemLabel(), "_SYSLABEL_00000");
  EXPECT_STREQ(compiler_->NewSystemLabel(), "_SYSLABEL_00001");
}

TEST_F(CompilerTest, UnusedPicturesAreReportedAtLevelThreeOnly) {
  services_.existing = {"bg01", "ev01"};
  services_.systemParts = {"sys_frame"};
  // Names are compared without their extension and without regard to case, so BG01.bmp counts as
  // the used bg01. sys_frame is excused as a system part and the entry flagged true is skipped,
  // which leaves abc and ev09 for the report.
  services_.cgEntries = {{"BG01.bmp", false}, {"ev01.png", false}, {"sys_frame.bmp", false},
                         {"sub", true},       {"abc", false},      {"ev09.bmp", false}};
  ScenarioCompiler compiler(*engine_, dir_.path() + "/");
  // The picture statements come later; their text writer is enough here.
  Source("$ a");
  // AddText writes its number into the code stream, which has no memory before a compile has
  // started.
  engine_->codeStream.Allocate(64);
  ASSERT_EQ(compiler.AddText("bg01", TextUse::Image), 1);
  ASSERT_EQ(compiler.AddText("ev01", TextUse::Image), 1);
  std::filesystem::remove(dir_.File("compile.log"));
  // The compile starts its own buffers and keeps the string table.
  ASSERT_EQ(compiler.Compile(), 1);
  EXPECT_EQ(Log(), Framed("画像ファイル「abc」は、スクリプト内で使用されていません。\r\n"
                          "画像ファイル「ev09」は、スクリプト内で使用されていません。\r\n"));

  engine_->compileLevel = 2;
  ASSERT_EQ(compiler.Compile(), 1);
  // The log of the compile before was not removed by the test, so its absence shows that a compile
  // clears an old log and leaves none when it has nothing to report.
  EXPECT_FALSE(Exists("compile.log"));

  // Without a cg folder the report is skipped with a box.
  engine_->compileLevel = 3;
  services_.cgFolder = false;
  ASSERT_EQ(compiler.Compile(), 1);
  ASSERT_EQ(platform_->MessageBoxes().size(), 1u);
  EXPECT_EQ(sjis::ToUtf8(platform_->MessageBoxes()[0].textSjis), "CGフォルダが存在しない");
}

// The limits are exclusive: limit - 1 entries compile and the entry that makes it limit fails. The
// sources differ in what they repeat, so that one table fills at a time; the texts must be
// different because equal ones share an entry, while jumps to the same label each take a fixup.
TEST_F(CompilerTest, TableLimitsEndTheCompileWithTheirBox) {
  // n statements: n labels, n jumps to one label, n different texts.
  const struct {
    std::string (*source)(int n);
    int limit;
    std::string box;
  } cases[] = {
      {[](int n) {
         std::string s;
         for (int i = 0; i < n; ++i) s += "$ l" + std::to_string(i) + "\r\n";
         return s;
       },
       ScriptEngine::kMaxLabels, "登録できるラベル数に限界がきてしまいました。"},
      {[](int n) {
         std::string s = "$ l\r\n";
         for (int i = 0; i < n; ++i) s += "Goto l\r\n";
         return s;
       },
       ScriptEngine::kMaxFixups, "登録できるジャンプラベル数に限界がきてしまいました。"},
      {[](int n) {
         std::string s;
         for (int i = 0; i < n; ++i) s += "m" + std::to_string(i) + "\r\n";
         return s;
       },
       ScriptEngine::kMaxStrings, "登録できるテキスト数に限界がきてしまいました。"},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    EXPECT_EQ(Compile(c.source(c.limit - 1)), 1) << c.box;
    // The platform keeps the boxes of earlier cases, so only the increase by one is tested.
    const size_t boxesBefore = platform_->MessageBoxes().size();
    // The first compile has nearly filled this engine's table; the failing one needs an empty
    // engine for its count to be exact.
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    EXPECT_EQ(Compile(c.source(c.limit)), 0) << c.box;
    ASSERT_EQ(platform_->MessageBoxes().size(), boxesBefore + 1) << c.box;
    const plat::MessageBoxRecord& box = platform_->MessageBoxes().back();
    EXPECT_EQ(sjis::ToUtf8(box.textSjis), c.box + "\r\nプログラムに変更を加える必要があると思われるので、連絡ください。");
    EXPECT_EQ(sjis::ToUtf8(box.captionSjis), "スクリプトメッセージ");
  }
}

TEST_F(WriterTest, FullBuffersFailTheCompileInsteadOfWritingPastThem) {
  const std::string full =
      "スクリプトが大きすぎるため、コンパイルできません。 --- コードと行情報の領域（各3000000バイト）を使い切りました。 ---";
  // Messages fill the code first (nine bytes per line map entry of eight),
  // returns the line map.
  for (const char* statement : {"w0000001A\r\n", "Return\r\n"}) {
    std::string source;
    for (int i = 0; i < 200; ++i) source += statement;
    std::filesystem::remove(dir_.File("compile.log"));
    // With 600 bytes for each buffer, 200 statements are far too many: at eight bytes an entry the
    // line map alone would need 1600. The message names 3000000 bytes all the same, because its
    // text is fixed.
    ScenarioCompiler small(*engine_, dir_.path() + "/", 600);
    Source(source);
    EXPECT_EQ(small.Compile(), 0) << statement;
    // Only the text is searched for, since the line at which a buffer runs full depends on the
    // sizes of the entries.
    EXPECT_NE(Log().find(full), std::string::npos) << statement << Log();
    EXPECT_FALSE(Exists("vn_sce.dat"));
  }
}

}  // namespace
