// Message lines: voice, speaker and text taken apart by hand-laid bytes,
// the tokens that only look like a voice or a bracket, and the refused
// speaker name.
#include <gtest/gtest.h>

#include <string>

#include "compiler_fixture.h"

namespace {

using compiler_test::Bytes;
using compiler_test::Cat;
using compiler_test::CompilerTest;
using compiler_test::Content;
using compiler_test::I32;
using compiler_test::Sjis;

TEST_F(CompilerTest, MessageLinesSplitIntoVoiceSpeakerAndText) {
  const std::string voice = "w0010001", hai = Sjis("「はい」");
  const struct {
    std::string source;
    Bytes code;  // without the closing OpEnd
    std::vector<std::string> strings;
  } cases[] = {
      {"w0010001太郎「はい」", Cat({{230}, I32(0), I32(1), I32(2), I32(0)}), {voice, Sjis("太郎"), hai}},
      // A round bracket opens the text too; the bracket stays with it.
      {"太郎（考え）", Cat({{231}, I32(0), I32(1), I32(0)}), {Sjis("太郎"), Sjis("（考え）")}},
      {"W0010001@!「はい」", Cat({{232}, I32(0), I32(1), I32(0)}), {"W0010001", hai}},
      {"@!太郎「はい」", Cat({{233}, I32(0), I32(0)}), {Sjis("太郎「はい」")}},
      // A bracket at the start leaves an empty speaker: no speaker at all.
      {"w0010001「はい」", Cat({{232}, I32(0), I32(1), I32(0)}), {voice, hai}},
      {"「はい」", Cat({{233}, I32(0), I32(0)}), {hai}},
      // Any w token of eight bytes or more has a voice, whatever it says.
      {"walking!「はい」", Cat({{232}, I32(0), I32(1), I32(0)}), {"walking!", hai}},
      // Shorter than a voice name, or cut inside a character at byte 8:
      // plain text that begins with a w.
      {"wait", Cat({{233}, I32(0), I32(0)}), {"wait"}},
      {"w001000太「はい」", Cat({{231}, I32(0), I32(1), I32(0)}), {Sjis("w001000太"), hai}},
      // ＝ is 81 81: its trail byte and the u behind it are no 「.
      {"＝u「はい」", Cat({{231}, I32(0), I32(1), I32(0)}), {Sjis("＝u"), hai}},
      {"＝u", Cat({{233}, I32(0), I32(0)}), {Sjis("＝u")}},
      // A quoted token keeps its blanks; the numbers go on in source order.
      {"\"a b\" a", Cat({{233}, I32(0), I32(0), {233}, I32(1), I32(1)}), {"a b", "a"}},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &services_;
    EXPECT_EQ(Compile(c.source), 1) << c.source << "\n" << Log();
    EXPECT_EQ(Plain(), Content(Cat({c.code, {1}}), {}, c.strings)) << c.source;
    EXPECT_EQ(Log(), "") << c.source;
  }
}

TEST_F(CompilerTest, AMessageWithoutTextShowsABlankAndIsLogged) {
  ASSERT_EQ(Compile("\r\nw0010001"), 1);
  EXPECT_EQ(Plain(), Content(Cat({{232}, I32(0), I32(1), I32(0), {1}}), {}, {"w0010001", " "}));
  EXPECT_EQ(Log(), Framed("テキストが空になっています。空白1文字として登録します。 ---(Line:2)\r\n"));
}

TEST_F(CompilerTest, SpeakerNamesAreRefusedFromTwoHundredBytes) {
  std::string longest = "a";
  for (int i = 0; i < 99; ++i) longest += "あ";  // 199 bytes
  ASSERT_EQ(Compile(longest + "「x」"), 1) << Log();
  EXPECT_EQ(Plain(), Content(Cat({{231}, I32(0), I32(1), I32(0), {1}}), {}, {Sjis(longest), Sjis("「x」")}));

  engine_ = std::make_unique<ScriptEngine>();
  engine_->services = &services_;
  std::filesystem::remove(dir_.File("vn_sce.dat"));
  const std::string tooLong = "a" + longest + "「x」";  // a 200-byte name
  EXPECT_EQ(Compile(tooLong), 0);
  EXPECT_EQ(Log(), Framed("「" + tooLong + "」を検索してください。　--- 名前が長すぎます（199バイトまで）。 ---(Line:1)\r\n",
                          false));
  EXPECT_FALSE(Exists("vn_sce.dat"));
}

}  // namespace
