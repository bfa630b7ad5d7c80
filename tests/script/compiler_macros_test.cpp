// Macro calls: the instructions that carry each argument into its parameter,
// the call of the body, and the arguments and definitions that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "script/define_data.h"

namespace {

using compiler_test::Bytes;
using compiler_test::Cat;
using compiler_test::CompilerTest;
using compiler_test::Content;
using compiler_test::I32;
using compiler_test::U16;

MacroEntry Macro(const char* name, std::vector<MacroParameter> parameters, bool endMark = true) {
  MacroEntry entry{};
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  for (size_t i = 0; i < parameters.size() && i <= MacroEntry::kMaxParameters; ++i) entry.parameters[i] = parameters[i];
  if (endMark) entry.parameters[parameters.size()] = {kMacroListEnd, 0};
  return entry;
}

// The definition data's lookup: names compared without regard to case.
class MacroServices : public compiler_test::TestServices {
 public:
  const MacroEntry* FindMacro(const char* name) override {
    for (const MacroEntry& m : macros) {
      if (sjis::CompareNoCase(m.name, name) == 0) return &m;
    }
    return nullptr;
  }
  std::vector<MacroEntry> macros;
};

class MacroTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    std::vector<MacroParameter> unterminated(MacroEntry::kMaxParameters + 1, MacroParameter{62, 1});
    macros_.macros = {
        Macro("Greet", {{62, 10}, {63, 5}, {68, 3}}),
        Macro("Pass", {{65, 0}, {69, 0}, {62, 0}}),
        Macro("Str", {{68, 120}}),
        Macro("Flag", {{62, 799}}),
        Macro("Bare", unterminated, false),
        Macro("BadIndex", {{62, 800}}),
        Macro("BadString", {{68, 121}}),
        Macro("BadKind", {{1, 0}}),
    };
    Fresh();
  }
  void Fresh() {
    engine_ = std::make_unique<ScriptEngine>();
    engine_->services = &macros_;
    std::filesystem::remove(dir_.File("compile.log"));
  }
  MacroServices macros_;
};

TEST_F(MacroTest, ArgumentsAreSetIntoTheParametersBeforeTheCall) {
  const struct {
    const char* source;
    Bytes code;  // from 13, behind "Macro <name> MacroEnd" at 12
    const char* label;
    std::vector<std::string> strings;
  } cases[] = {
      // A number, a flag and a text; the call is spelt in another case and
      // jumps to the label as declared.
      {"Macro Greet MacroEnd greet 3 f2 Hello",
       Cat({{30, 62}, U16(10), I32(3), {54, 63}, U16(5), {62}, U16(2), {31}, U16(3), I32(0), {12}, I32(12)}), "Greet",
       {"Hello"}},
      {"Macro Greet MacroEnd Greet g7 G799 s120",
       Cat({{54, 62}, U16(10), {63}, U16(7), {54, 63}, U16(5), {63}, U16(799), {32}, U16(3), U16(120), {12}, I32(12)}),
       "Greet", {}},
      // Number and text parameters take their argument and write nothing.
      {"Macro Pass MacroEnd Pass 1 text f9", Cat({{54, 62}, U16(0), {62}, U16(9), {12}, I32(12)}), "Pass", {}},
      // "sample" is a text, not string variable 0.
      {"Macro Str MacroEnd Str sample", Cat({{31}, U16(120), I32(0), {12}, I32(12)}), "Str", {"sample"}},
      {"Macro Flag MacroEnd Alias hp g3 Flag HP", Cat({{54, 62}, U16(799), {63}, U16(3), {12}, I32(12)}), "Flag", {}},
      // A list without its end mark has no parameters: nothing is read.
      {"Macro Bare MacroEnd Bare", Cat({{12}, I32(12)}), "Bare", {}},
  };
  for (const auto& c : cases) {
    Fresh();
    EXPECT_EQ(Compile(c.source), 1) << c.source << "\n" << Log();
    EXPECT_EQ(Plain(), Content(Cat({{13}, c.code, {1}}), {{c.label, 12}}, c.strings)) << c.source;
  }
}

TEST_F(MacroTest, AFlagForAStringParameterIsSkippedAndLogged) {
  ASSERT_EQ(Compile("Macro Greet MacroEnd\r\nGreet 1 2 f4"), 1);
  EXPECT_EQ(Plain(),
            Content(Cat({{13}, {30, 62}, U16(10), I32(1), {30, 63}, U16(5), I32(2), {12}, I32(12), {1}}),
                    {{"Greet", 12}}, {}));
  EXPECT_EQ(Log(), Framed("「Greet」のマクロ呼出で、指定されたパラメータと違う型で実行しようとしています。　--- "
                          "マクロの設定と呼出を確認してください。 ---(Line:2)\r\n"));
}

TEST_F(MacroTest, RefusedArgumentsAndDefinitionsFailTheCompile) {
  const std::string flagFault = "を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n";
  const struct {
    const char* source;
    std::string lines;
  } cases[] = {
      // A flag operand never carries the string tag.
      {"Flag s3", "「Flag」のマクロ呼出で、指定されたパラメータと違う型で実行しようとしています。　--- "
                  "マクロの設定と呼出を確認してください。 ---(Line:1)\r\n"},
      {"Flag f800", "フラグ番号「800」が指定されています。 --- フラグ番号は「0-799」が有効です。 ---(Line:1)\r\n"
                    "「f800」" + flagFault},
      {"Flag fx", "「fx」" + flagFault},
      {"Str s121", "文字列フラグ番号「121」が指定されています。 --- 文字列フラグ番号は「0-120」が有効です。 ---(Line:1)\r\n"},
      {"BadIndex 1", "「BadIndex」のマクロ定義のパラメータ番号が範囲外です。 --- 定義スクリプトを確認してください。 ---(Line:1)\r\n"},
      {"BadString a", "「BadString」のマクロ定義のパラメータ番号が範囲外です。 --- 定義スクリプトを確認してください。 ---(Line:1)\r\n"},
      {"BadKind a", "「BadKind」のマクロ定義のパラメータ番号が範囲外です。 --- 定義スクリプトを確認してください。 ---(Line:1)\r\n"},
      {"Greet 1 2", "「Greet」の後に続くはずの値がありません。 --- スクリプトの終わりに達しました。 ---(Line:1)\r\n"},
  };
  for (const auto& c : cases) {
    Fresh();
    EXPECT_EQ(Compile(c.source), 0) << c.source;
    EXPECT_EQ(Log(), Framed(c.lines, false)) << c.source;
  }
}

}  // namespace
