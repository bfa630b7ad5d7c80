// The main keyword table from source to bytes: every row with its long and
// short forms, the statements that expand to several instructions, the flag
// comparisons, and the operands that must end the compile rather than be
// written in a form their instruction cannot read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "script/compiler_texts.h"

namespace {

using compiler_test::Bytes;
using compiler_test::Cat;
using compiler_test::CompilerTest;
using compiler_test::I32;
using compiler_test::Sjis;
using compiler_test::U16;

// Operand pieces, written out from the operand encodings.
Bytes Local(uint32_t i) { return Cat({{62}, U16(i)}); }
// The braces around 63 make a one-byte vector, not 63 zero bytes. The tag is followed by the index
// in two bytes, low byte first: Global(799) is 63, 31, 3.
Bytes Global(uint32_t i) { return Cat({{63}, U16(i)}); }
// The tag 65 tells a number apart from a flag in operands that accept both: Sleep takes 500, f3 or
// G2. Imm(500) is 65, 244, 1, 0, 0. An operand that can only be a number is written with I32 and
// no tag, as in TextInit.
Bytes Imm(int32_t v) { return Cat({{65}, I32(v)}); }
// A text operand is its index in the string table, without a tag. Equal texts share one entry, so
// two TOD statements with "hello" both carry Text(0). Where a tag is needed, as the 69 in TextOut,
// the row writes it out itself.
Bytes Text(int32_t i) { return I32(i); }
// Untagged 32-bit values in a row, four bytes for each, in the order given.
Bytes I32s(std::initializer_list<int32_t> values) {
  Bytes out;
  for (int32_t v : values) out = Cat({out, I32(v)});
  return out;
}
// The 16-bit counterpart of I32s, for operands such as the position and size of a movie. U16 keeps
// the low 16 bits, so expected values must stay at or below 65535.
Bytes U16s(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) out = Cat({out, U16(v)});
  return out;
}
// The ten sprite clears of the clear-all statements.
Bytes ClearAll() {
  Bytes out;
  // Slots run upwards from 0 to 9, and a different order would fail the comparison. Each step adds
  // the two bytes that "CMC slot" writes for a single sprite, giving 20 bytes in total. The
  // counter is a uint8_t so that it fits the byte list without a narrowing conversion.
  for (uint8_t slot = 0; slot < 10; ++slot) out = Cat({out, {76, slot}});
  return out;
}
// Label "L" stands first in every snippet that jumps, so it is at 12.
const Bytes kToL = I32(12);

// Compiles short snippets and takes the result apart for comparison. The order is Fresh, then
// Compile, then Code, Strings and Log, because those three read what the last compile left in the
// engine and in the test folder.
class KeywordTest : public CompilerTest {
 protected:
  // Called before each table row, so that string indices, code addresses and the log start over
  // and one row cannot influence the next.
  void Fresh() {
    engine_ = std::make_unique<ScriptEngine>();
    // SetUp gave the services to the engine that was just replaced, so the new one has to be given
    // them again before it compiles.
    engine_->services = &services_;
    // The pictures that the services report as present. "nothere" is left out on purpose: the rows
    // that use it depend on the lookup failing.
    services_.existing = {"bg01", "ch01", "mask"};
    // Log reads whatever file is in the folder, so a log left by an earlier row would be taken for
    // this row's. Removing a file that does not exist is no error.
    std::filesystem::remove(dir_.File("compile.log"));
  }
  // The code between the header and the label table, without its OpEnd.
  Bytes Code() {
    const Bytes plain = Plain();
    // Thirteen bytes are the 12-byte header plus the end instruction. Anything shorter gives an
    // empty result, so a compile that wrote nothing shows up as a failed comparison instead of a
    // read past the end.
    if (plain.size() < 13) return {};
    // The first header field is the offset of the label table, stored low byte first. The top byte
    // is widened before its shift because a value of 128 or more moved up by 24 would not fit a
    // signed int.
    const size_t labels = plain[0] | plain[1] << 8 | plain[2] << 16 | static_cast<size_t>(plain[3]) << 24;
    // The offset must leave room for the end instruction and lie inside the content, otherwise the
    // iterators below would leave the vector. An offset of exactly 13 is valid and means no code
    // before the end instruction.
    if (labels < 13 || labels > plain.size()) return {};
    // For "SkipStop" the code is one byte and the end instruction another, so the label table
    // starts at 14 and the range from 12 up to 13 holds the single byte 14.
    return Bytes(plain.begin() + 12, plain.begin() + static_cast<std::ptrdiff_t>(labels) - 1);
  }
  // Texts come back in table order and as UTF-8, so rows can list them as they are spelt in the
  // source. Their position in the list is the number that Text() refers to.
  std::vector<std::string> Strings() {
    std::vector<std::string> out;
    for (int i = 0; i < engine_->stringCount; ++i) out.push_back(sjis::ToUtf8(engine_->TextAt(i)));
    return out;
  }
};

// One snippet and what its compile must leave behind. The log comes last and has a default, so
// rows that expect no log can omit it.
struct Row {
  const char* source;
  // Starts at address 12 and leaves out the end instruction, as Code() returns it.
  Bytes code;
  std::vector<std::string> strings;
  std::string log = "";  // UTF-8 lines, "" for no compile.log
};

TEST_F(KeywordTest, EveryRowCompilesToItsInstructions) {
  // Jump targets are absolute addresses in the content, counted from the start of the header. In
  // the Alias row, TimeGet takes 4 bytes and StringSet 7, so label L lies at 12 + 4 + 7 = 23. The
  // Alias statements and the label itself write no code.
  const Row rows[] = {
      {"Program 1 0", Cat({{240}, I32s({1, 0})}), {}},
      {"AS AutoSave autosave", {21, 21, 21}, {}},
      {"Sleep 500 SLEEP f3 sleep G2", Cat({{105}, Imm(500), {105}, Local(3), {105}, Global(2)}), {}},
      {"KeyWaitMovie KeyWait keywait", {184, 185, 185}, {}},
      {"EventInit EventSet 1 2 3 4 5 6 EventStart", Cat({{126, 127}, I32s({1, 2, 3, 4, 5, 6}), {183}}), {}},
      {"TextInit 640 480", Cat({{140}, I32s({640, 480})}), {}},
      {"TextOutSet 1 2 3 4", Cat({{141}, I32s({1, 2, 3, 4})}), {}},
      {"TOD hello TextOutDefault hello", Cat({{143}, Text(0), {143}, Text(0)}), {"hello"}},
      {"TextOut 1 2 3 4 s5 TextOut 5 6 7 8 hi",
       Cat({{142}, I32s({1, 2, 3, 4}), {68}, U16(5), {142}, I32s({5, 6, 7, 8}), {69}, Text(0)}), {"hi"}},
      {"TDD TextDrawDefault", {145, 145}, {}},
      {"TextDraw 1 2 3 4", Cat({{144}, I32s({1, 2, 3, 4})}), {}},
      {"TextDrawFlag f1 g2 30 40", Cat({{146}, Local(1), Global(2), I32s({30, 40})}), {}},
      {"CgLoad 3 bg01", Cat({{147}, I32(3), Text(0)}), {"bg01"}},
      {"CgDraw 5", {150, 5}, {}},
      {"CgShow 1 f2 3 g4", Cat({{151}, Imm(1), Local(2), Imm(3), Global(4)}), {}},
      {"CgDrawInit CgInitRect 0 0 f1 f2", Cat({{148, 149}, Imm(0), Imm(0), Local(1), Local(2)}), {}},
      {"CgDrawKey 2 1 2 3 4 5 f6", Cat({{152}, I32(2), Imm(1), Imm(2), Imm(3), Imm(4), Imm(5), Local(6)}), {}},
      {"CgDrawColorDodge 1 0 0 0 0 0 0 CgDrawCD 2 0 0 0 0 0 0",
       Cat({{153}, I32(1), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), {153}, I32(2), Imm(0), Imm(0), Imm(0),
            Imm(0), Imm(0), Imm(0)}),
       {}},
      {"CgDrawBlendPattern 1 1 2 3 4 5 6 7 g8",
       Cat({{154}, I32(1), Imm(1), Imm(2), Imm(3), Imm(4), Imm(5), Imm(6), Imm(7), Global(8)}), {}},
      {"CgDrawBP 0 0 0 0 0 0 0 0 0", Cat({{154}, I32(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0)}),
       {}},
      {"DrawMessageWindow DrawMW", {155, 155}, {}},
      {"timeGetTime f1 TimeGet g2", Cat({{128}, Local(1), {128}, Global(2)}), {}},
      {"GetSEPPlayNow f1 GSEPN f2", Cat({{129}, Local(1), {129}, Local(2)}), {}},
      {"SaveGetDate s1 3 SaveGetTitle S2 4 SaveGetMemo s120 5",
       Cat({{156}, U16(1), I32(3), {157}, U16(2), I32(4), {158}, U16(120), I32(5)}), {}},
      {"ConfigGetEffect f1 SkipGet f2 CtrlGet f3", Cat({{159}, Local(1), {160}, Local(2), {161}, Local(3)}), {}},
      {"MemoryLoad MapLoad 2 FontSize 24", {162, 181, 2, 112, 24}, {}},
      {"AnimeFullOn AnimeFullOff AnimeMepachiOn AnimeMepachiOff AnimeKutiOn AnimeKutiOff",
       {106, 107, 108, 109, 110, 111}, {}},
      {"FontSetName gothic FontChange gothic FontReset", Cat({{114}, Text(0), {113}, Text(0), {115}}), {"gothic"}},
      {"AntiAliasSet 1 MessageWindowSet 4", {123, 1, 124, 4}, {}},
      {"SMTIME 1 2 3 SetMepachiTime 4 5 6", Cat({{125}, I32s({1, 2, 3}), {125}, I32s({4, 5, 6})}), {}},
      {"MV opening.mpg",
       Cat({{14, 116}, U16s({0, 0, 0, 1024, 768}), Text(0), {184, 120}}), {"opening.mpg"}},
      {"movie a.mpg", Cat({{14, 116}, U16s({0, 0, 0, 1024, 768}), Text(0), {184, 120}}), {"a.mpg"}},
      {"PlayCutMovie 1 0 0 320 240 a.mpg PlayCutMovieLoop 2 10 20 64 48 b.mpg",
       Cat({{116}, U16s({1, 0, 0, 320, 240}), Text(0), {117}, U16s({2, 10, 20, 64, 48}), Text(1)}),
       {"a.mpg", "b.mpg"}},
      {"PlayMovieRateSet 1 15 PlayMoviePause 1 ReleaseMovie", Cat({{118}, U16(1), I32(15), {119}, U16(1), {120}}),
       {}},
      {"SkipStop", {14}, {}},
      {"SS title sub SaveStatus title sub", Cat({{20}, Text(0), Text(1), {20}, Text(0), Text(1)}), {"title", "sub"}},
      {"StringSet s1 abc", Cat({{31}, U16(1), Text(0)}), {"abc"}},
      {"S2SS s1 s2 S2SSet s3 s4", Cat({{32}, U16(1), U16(2), {32}, U16(3), U16(4)}), {}},
      {"S2SC s1 s2 S2SConnect s0 s120", Cat({{33}, U16(1), U16(2), {33}, U16(0), U16(120)}), {}},
      {"S2TC s1 abc S2TextConnect s2 abc", Cat({{34}, U16(1), Text(0), {34}, U16(2), Text(0)}), {"abc"}},
      {"FlagRand f1 1 6", Cat({{35}, Local(1), I32s({1, 6})}), {}},
      {"F2FRand f1 0 g2", Cat({{55}, Local(1), I32(0), Global(2)}), {}},
      {"FlagCg 0 FlagCg 255", {36, 0, 36, 255}, {}},
      {"F2FAdd f1 g2 F2FSub f1 g2 F2FMul f1 g2 F2FDiv f1 g2 F2FExc f1 g2 F2FSet f1 g2",
       Cat({{49}, Local(1), Global(2), {50}, Local(1), Global(2), {51}, Local(1), Global(2), {52}, Local(1),
            Global(2), {53}, Local(1), Global(2), {54}, Local(1), Global(2)}),
       {}},
      {"CF bg01 CgFull bg01 CFC CgFullClear", Cat({{70}, Text(0), {70}, Text(0), {71, 71}}), {"bg01"}},
      {"CM 1 100 ch01 CgMid 2 -8 ch01", Cat({{72, 1}, I32(100), Text(0), {72, 2}, I32(-8), Text(0)}), {"ch01"}},
      {"CMA 2 ch01 CgMidAuto 3 ch01", Cat({{73, 2}, Text(0), {73, 3}, Text(0)}), {"ch01"}},
      {"CMC 3 CgMidClear 9", {76, 3, 76, 9}, {}},
      {"CMXY 1 10 20 CgMidXY 2 -1 0", Cat({{75, 1}, I32s({10, 20}), {75, 2}, I32s({-1, 0})}), {}},
      {"CMM 1 -5 CgMidMove 2 7", Cat({{74, 1}, I32(-5), {74, 2}, I32(7)}), {}},
      {"CMCA", ClearAll(), {}},
      {"CgMidClearAll", ClearAll(), {}},
      {"CFMC bg01", Cat({ClearAll(), {70}, Text(0)}), {"bg01"}},
      {"cgfullmidclear bg01", Cat({ClearAll(), {70}, Text(0)}), {"bg01"}},
      {"EF 5 Effect 96 ef 0", {77, 5, 77, 96, 77, 0}, {}},
      {"EF 90", Cat({{78}, I32s({0, 0, 0, 220, 220, 220, 200}), {77, 23}}), {}},
      {"Effect 91", Cat({{80}, U16s({0, 30, 80, 400})}), {}},
      {"EF 92", Cat({{80}, U16s({30, 0, 80, 400})}), {}},
      {"EF 93", Cat({{78}, I32s({0, 0, 0, 220, 220, 220, 10}), {77, 21}}), {}},
      // The wipe masks are not scenario pictures: no missing-picture line.
      {"EF 94 EF 95", Cat({{81}, Text(0), {81}, Text(1)}), {"pef_clo", "pef_cir"}},
      {"EFSCR 1 bg01 EffectScroll 2 bg01", Cat({{82, 1}, Text(0), {82, 2}, Text(0)}), {"bg01"}},
      {"EFP mask EffectPattern mask", Cat({{81}, Text(0), {81}, Text(0)}), {"mask"}},
      {"CModeFlash 1 2 3 4 5 6 7", Cat({{78}, I32s({1, 2, 3, 4, 5, 6, 7})}), {}},
      {"EFF 300 EffectFlash 65535", Cat({{79}, U16(300), {79}, U16(65535)}), {}},
      {"EFE 2 EffectEnv 3", {83, 2, 83, 3}, {}},
      {"EFELA snow EffectEnvLoadAlpha snow", Cat({{88}, Text(0), {88}, Text(0)}), {"snow"}},
      {"EFES EffectEnvStop EFESNC EffectEnvStopNoCreate", {84, 84, 85, 85}, {}},
      {"EFS 1 2 3 4 EffectShake 5 6 7 8", Cat({{80}, U16s({1, 2, 3, 4}), {80}, U16s({5, 6, 7, 8})}), {}},
      {"CFill 255 0 0 500 0 ColorFill 1 2 3 4 5",
       Cat({{86, 255, 0, 0}, U16s({500, 0}), {86, 1, 2, 3}, U16s({4, 5})}), {}},
      {"CMode 1 10 20 30 ColorMode 4 0 0 0", Cat({{87}, I32(1), {10, 20, 30}, {87}, I32(4), {0, 0, 0}}), {}},
      {"CModeLight 1 2 3 ColorModeLight 4 5 6", Cat({{87}, I32(2), {1, 2, 3}, {87}, I32(2), {4, 5, 6}}), {}},
      {"CModeDark 1 2 3 ColorModeDark 4 5 6", Cat({{87}, I32(1), {1, 2, 3}, {87}, I32(1), {4, 5, 6}}), {}},
      {"CModeSepia COLORMODESEPIA", Cat({{87}, I32(3), {0, 0, 0}, {87}, I32(3), {0, 0, 0}}), {}},
      {"CModeMono ColorModeMono", Cat({{87}, I32(4), {0, 0, 0}, {87}, I32(4), {0, 0, 0}}), {}},
      {"cmodenone ColorModeNone", Cat({{87}, I32(0), {0, 0, 0}, {87}, I32(0), {0, 0, 0}}), {}},
      {"MP 3 MusicPlay 4 MS MusicStop MM MSF 1000 MusicStopFade 0",
       Cat({{90, 3, 90, 4, 91, 91, 91, 92}, U16(1000), {92}, U16(0)}), {}},
      {"SEP a.wav SoundEffectPlay a.wav WavePlayDirect a.wav WPD a.wav",
       Cat({{93}, Text(0), {93}, Text(0), {93}, Text(0), {93}, Text(0)}), {"a.wav"}},
      {"SEPL a.wav SoundEffectPlayLoop a.wav WavePlayLoop a.wav WPL a.wav",
       Cat({{94}, Text(0), {94}, Text(0), {94}, Text(0), {94}, Text(0)}), {"a.wav"}},
      {"SEPLS SoundEffectPlayLoopStop WaveStop WS", {95, 95, 95, 95}, {}},
      {"SEPLAD 3 rain.wav SoundEffectPlayLoopABCD 21 rain.wav",
       Cat({{96}, U16(3), Text(0), {96}, U16(21), Text(0)}), {"rain.wav"}},
      {"SEPLSAD 3 SoundEffectPlayLoopStopABCD 21 SEPLSADALL SoundEffectPlayLoopStopABCDALL",
       Cat({{97}, U16(3), {97}, U16(21), {98, 98}}), {}},
      {"SEPITCH 22050 SoundEffectPitch 1 SETPITCH 2", Cat({{99}, I32(22050), {99}, I32(1), {99}, I32(2)}), {}},
      {"SEPITCHD 0 SoundEffectPitchDefault 4 SETPITCHD 2", Cat({{100}, I32(0), {100}, I32(4), {100}, I32(2)}), {}},
      {"VS 5 VideoStart 0 RecS 99 VSA 7 VideoStartAnime 99", {2, 5, 2, 0, 2, 99, 3, 7, 3, 99}, {}},
      // RecE's number is consumed, not written.
      {"VE VideoEnd RecE 7", {4, 4, 4}, {}},
      // The level is no instruction; at 1 pictures are not looked for.
      {"CompileLevel 1 CF nothere", Cat({{70}, Text(0)}), {"nothere"}},
      // An alias stands for a flag, a string variable and a compared flag.
      {"Alias hp g10 Alias name s7 Alias seen c7 TimeGet hp StringSet name x $ L FlagCheck seen = 1 L",
       Cat({{128}, Global(10), {31}, U16(7), Text(0), {37, 66}, U16(7), I32(1), I32(12 + 4 + 7)}), {"x"}},
  };
  // The checks are EXPECT, not ASSERT, so one wrong row does not hide the results of those after
  // it. The source is added to each message because the line number is the same for the whole
  // table.
  for (const Row& row : rows) {
    Fresh();
    EXPECT_EQ(Compile(row.source), 1) << row.source << "\n" << Log();
    EXPECT_EQ(Code(), row.code) << row.source;
    EXPECT_EQ(Strings(), row.strings) << row.source;
    // A successful compile that had something to report closes its log, hence the default framing.
    // Without anything to report the expected result is an empty string, not an empty frame.
    EXPECT_EQ(Log(), row.log.empty() ? "" : Framed(row.log)) << row.source;
  }
}

// The six comparisons have consecutive opcodes in the order =, !=, <, >, <=, >=. FlagCheck uses 37
// to 42, FlagCheckG and FlagCheckGosub 43 to 48, and F2FCheck 56 to 61. "=" and "==" give the same
// opcode.
TEST_F(KeywordTest, FlagComparisonsWriteTheJumpOfTheirComparison) {
  // The compared operand starts with a tag chosen by its first letter: 62 for f, 63 for g, 66 for
  // c and 67 for v, with capitals accepted too. Then come the index, the value or second flag, and
  // the jump address. In F2FCheck, v2 is read as local flag 2 instead.
  const Row rows[] = {
      {"$ L FlagCheck f10 == 3 L", Cat({{37}, Local(10), I32(3), kToL}), {}},
      {"$ L FlagCheck F10 = 3 L", Cat({{37}, Local(10), I32(3), kToL}), {}},
      {"$ L FlagCheck g1 != -1 L", Cat({{38}, Global(1), I32(-1), kToL}), {}},
      {"$ L flagcheck G1 < 0 L", Cat({{39}, Global(1), I32(0), kToL}), {}},
      {"$ L FlagCheck f1 > 2 L", Cat({{40}, Local(1), I32(2), kToL}), {}},
      {"$ L FlagCheck f1 <= 2 L", Cat({{41}, Local(1), I32(2), kToL}), {}},
      {"$ L FlagCheck c5 >= 1 L", Cat({{42, 66}, U16(5), I32(1), kToL}), {}},
      {"$ L FlagCheck C599 = 1 L", Cat({{37, 66}, U16(599), I32(1), kToL}), {}},
      // A bare number is a scene-seen test, its index from the second digit.
      {"$ L FlagCheck 12 = 1 L", Cat({{37, 67}, U16(2), I32(1), kToL}), {}},
      {"$ L FlagCheck v99 = 0 L", Cat({{37, 67}, U16(99), I32(0), kToL}), {}},
      {"$ L FlagCheckG f1 = 2 L", Cat({{43}, Local(1), I32(2), kToL}), {}},
      {"$ L FlagCheckG f1 != 2 L FlagCheckGosub f1 < 2 L",
       Cat({{44}, Local(1), I32(2), kToL, {45}, Local(1), I32(2), kToL}), {}},
      {"$ L FlagCheckGosub g1 > 2 L FlagCheckG c1 <= 2 L FlagCheckGosub 15 >= 2 L",
       Cat({{46}, Global(1), I32(2), kToL, {47, 66}, U16(1), I32(2), kToL, {48, 67}, U16(5), I32(2), kToL}), {}},
      {"$ L F2FCheck f1 = g2 L F2FCheck f1 == g2 L",
       Cat({{56}, Local(1), Global(2), kToL, {56}, Local(1), Global(2), kToL}), {}},
      // Everything but g is a local flag here, so c5 compares f5.
      {"$ L F2FCheck c5 != G3 L", Cat({{57}, Local(5), Global(3), kToL}), {}},
      {"$ L f2fcheck g1 < v2 L F2FCheck f1 > f2 L",
       Cat({{58}, Global(1), Local(2), kToL, {59}, Local(1), Local(2), kToL}), {}},
      {"$ L F2FCheck f1 <= f799 L F2FCheck G799 >= c0 L",
       Cat({{60}, Local(1), Local(799), kToL, {61}, Global(799), Local(0), kToL}), {}},
  };
  for (const Row& row : rows) {
    Fresh();
    EXPECT_EQ(Compile(row.source), 1) << row.source << "\n" << Log();
    EXPECT_EQ(Code(), row.code) << row.source;
    // Unlike the other tables, this one has no row with a log, so even a warning counts as a
    // failure here.
    EXPECT_EQ(Log(), "") << row.source;
  }
}

// Compiles that go on with their operand read as the language has always
// read it, and say so in the log.
TEST_F(KeywordTest, AcceptedEdgeCasesCompileAndLogWhatTheyDid) {
  // Follows the quoted number when it does not fit its operand. 4294967297 is 2^32 + 1, so Sleep
  // gets 1; EF has a one-byte operand, so 300 becomes 300 - 256 = 44. 4294967386 is cut to 90 but
  // stays a plain 77, 90 and is not expanded the way "EF 90" is.
  const std::string cut = "を検索してください。　--- 数値が範囲を超えています。下位の桁だけが書き込まれます。 ---(Line:1)\r\n";
  // Follows a word found where a number belongs. The compile goes on: "count" is written as 0.
  // "CompileLevel abc" logs neither this line nor the missing picture after it.
  const std::string notNumber =
      "を検索してください。　--- 数値を指定する所に、それ以外の文字が使用されている可能性があります。 ---(Line:1)\r\n";
  // The lowest 32-bit value is spelt as -2147483647 - 1 because 2147483648 by itself does not fit
  // an int, and the minus sign would be applied only afterwards.
  const Row rows[] = {
      {"Sleep 2147483647", Cat({{105}, Imm(2147483647)}), {}},
      {"Sleep -2147483648", Cat({{105}, Imm(-2147483647 - 1)}), {}},
      {"Sleep 4294967297", Cat({{105}, Imm(1)}), {}, "「4294967297」" + cut},
      {"EF 300", {77, 44}, {}, "「300」" + cut},
      // A cut number is no effect number, whatever its low bits are.
      {"EF 4294967386", {77, 90}, {}, "「4294967386」" + cut},
      {"RecE x", {4}, {}, "「x」" + notNumber},
      // A word that names no flag is a number with its warning, as always.
      {"$ L FlagCheck f1 = count L", Cat({{37}, Local(1), I32(0), I32(12)}), {}, "「count」" + notNumber},
      {"CompileLevel abc CF nothere", Cat({{70}, Text(0)}), {"nothere"}},
      {"CF nothere", Cat({{70}, Text(0)}), {"nothere"}, "画像ファイル「nothere」は存在しません。(Line:1)\r\n"},
      // A misspelt keyword is a message line.
      {"CModeSepa", Cat({{233}, Text(0), I32(0)}), {"CModeSepa"}},
  };
  for (const Row& row : rows) {
    Fresh();
    // The result stays 1 although most of these rows log something: such a line is a warning and
    // does not fail the compile.
    EXPECT_EQ(Compile(row.source), 1) << row.source << "\n" << Log();
    EXPECT_EQ(Code(), row.code) << row.source;
    EXPECT_EQ(Strings(), row.strings) << row.source;
    EXPECT_EQ(Log(), row.log.empty() ? "" : Framed(row.log)) << row.source;
  }
}

// Checks the return value and the log, not the bytes written so far. Where two checks complain
// about one operand, the range line comes first and the line quoting the whole operand second, as
// for c600.
TEST_F(KeywordTest, OperandsTheirInstructionCannotReadEndTheCompile) {
  // The shared middle of several messages. A row puts the offending word in front, quoted as it is
  // spelt in the source.
  const std::string search = "を検索してください。　--- ";
  const std::string flagFault = search + "フラグの指定に誤りがあります。 ---(Line:1)\r\n";
  const std::string comparison = search + "比較の指定に誤りがあります。 ---(Line:1)\r\n";
  // The value compared with must be a number, so anything that names a flag is refused, including
  // the bracket form G[3] and an alias. The alias is quoted under its own name, "hp", not as the
  // g1 it stands for.
  const std::string flagConstant = search + "比較する値にフラグが指定されています。数値を指定してください。 ---(Line:1)\r\n";
  // Scene numbers end at 99. For the bare number 1100 the first digit is dropped, which leaves
  // 100, one too many; the message names 100 and the next line quotes 1100.
  const std::string scene = "が指定されています。 --- シーン番号は「0-99」が有効です。 ---(Line:1)\r\n";
  // CG numbers end at 599, but FlagCg writes its number as a single byte. So 600 gets this line,
  // while 300, a valid CG number that does not fit the byte, gets a line with the narrower range
  // 0-255.
  const std::string cg = "が指定されています。 --- CG番号は「0-599」が有効です。 ---(Line:1)\r\n";
  // 800 is the first index refused; the comparison table covers 799 as the last one accepted, for
  // local and global flags.
  const std::string flag = "が指定されています。 --- フラグ番号は「0-799」が有効です。 ---(Line:1)\r\n";
  // A complete line rather than an ending, since there is no word to quote when the name is empty.
  // The same text serves pictures, movies, sounds and fonts.
  const std::string emptyName =
      "ファイル名が空になっています。 --- 画像・音・動画・フォントには名前を指定してください。 ---(Line:1)\r\n";
  const struct {
    const char* source;
    // The log lines in the order they are written, without the frame.
    std::string lines;
  } rows[] = {
      {"$ L FlagCheck f1 =< 3 L", "「=<」" + comparison},
      {"$ L FlagCheckG f1 <> 3 L", "「<>」" + comparison},
      {"$ L F2FCheck f1 === f2 L", "「===」" + comparison},
      {"$ L FlagCheck f1 = c5 L", "「c5」" + flagConstant},
      {"$ L FlagCheck f1 = v2 L", "「v2」" + flagConstant},
      {"$ L FlagCheck f1 = G[3] L", "「G[3]」" + flagConstant},
      {"Alias hp g1 $ L FlagCheck f1 = hp L", "「hp」" + flagConstant},
      {"$ L FlagCheck c600 = 1 L", "CG番号「600」" + cg + "「c600」" + flagFault},
      {"$ L FlagCheck 1100 = 1 L", "シーン番号「100」" + scene + "「1100」" + flagFault},
      {"$ L FlagCheck f800 = 1 L", "フラグ番号「800」" + flag + "「f800」" + flagFault},
      {"$ L F2FCheck f1 = g800 L", "フラグ番号「800」" + flag + "「g800」" + flagFault},
      // No bracket forms: f[12] would test local flag 0.
      {"$ L FlagCheck f[12] = 1 L", "「f[12]」" + flagFault},
      // A number where F2FCheck wants a flag: 15 would compare f5.
      {"$ L F2FCheck f1 = 15 L", "「15」" + flagFault},
      {"$ L F2FCheck f = f1 L", "「f」" + flagFault},
      {"TimeGet 5", "「5」" + flagFault},
      {"TextDrawFlag f1 10 0 0", "「10」" + flagFault},
      {"StringSet f1 abc", "「f1」" + search + "文字列フラグ以外が使用されている可能性があります。 ---(Line:1)\r\n"},
      {"S2SS s1 s121", "文字列フラグ番号「121」が指定されています。 --- 文字列フラグ番号は「0-120」が有効です。 ---(Line:1)\r\n"},
      {"VS 300", "シーン番号「300」" + scene},
      {"VideoStartAnime 100", "シーン番号「100」" + scene},
      {"RecS -1", "シーン番号「-1」" + scene},
      {"FlagCg 600", "CG番号「600」" + cg},
      {"FlagCg 300", "CG番号「300」が指定されています。 --- FlagCgで指定できるCG番号は「0-255」です。 ---(Line:1)\r\n"},
      {"CF \"\"", emptyName},
      {"CFMC \"\"", emptyName},
      {"MV \"\"", emptyName},
      {"SEP \"\"", emptyName},
      {"FontChange \"\"", emptyName},
      {"Program 1", "「Program」の後に続くはずの値がありません。 --- スクリプトの終わりに達しました。 ---(Line:1)\r\n"},
  };
  for (const auto& row : rows) {
    Fresh();
    EXPECT_EQ(Compile(row.source), 0) << row.source;
    // The compile stops at the error, so its log has the opening lines but not the closing one;
    // false leaves that out of the expected text.
    EXPECT_EQ(Log(), Framed(row.lines, false)) << row.source;
  }
}

// Needs no engine or folder, hence a plain TEST. Converting the constants to UTF-8 makes a wrong
// byte in them visible as a wrong character.
TEST(KeywordTexts, ShiftJisLiteralsSayWhatTheirCommentsSay) {
  namespace ct = compiler_texts;
  // The constant ends at the dashes; the line number and line break seen in the log are not part
  // of it.
  EXPECT_EQ(sjis::ToUtf8(ct::kFlagAsConstant), "比較する値にフラグが指定されています。数値を指定してください。 ---");
  // Begins with the bracket that closes the quoted number, so it is the second half of a message,
  // to be placed after the number.
  EXPECT_EQ(sjis::ToUtf8(ct::kFlagCgNumberClose), "」が指定されています。 --- FlagCgで指定できるCG番号は「0-255」です。 ---");
}

}  // namespace
