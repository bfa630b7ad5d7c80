// The content writer and the loader's checks: a sound program passes, and
// each kind of damage is refused, both by the check itself and by
// LoadScenario, which then tells the player and ends the program.
#include <gtest/gtest.h>

#include <functional>

#include "platform/sjis.h"
#include "script/script_texts.h"
#include "script_fixture.h"

namespace script_test {
namespace {

// The smallest sound content is the 12-byte header, one OpEnd and two tables that hold nothing but
// their closing 0: the label table at 13 (0x0D) and the string table at 14 (0x0E), 15 bytes in
// all.
TEST(ScenarioContent, EmptyProgramIsFifteenBytes) {
  Program p;
  p.Op(OpEnd);
  const std::vector<uint8_t> expected = {0x0D, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00};
  EXPECT_EQ(p.Content(), expected);
  const ScenarioCheck check = CheckScenarioContent(expected.data(), expected.size());
  EXPECT_EQ(check.fault, ScenarioSound);
  EXPECT_EQ(check.labelCount, 0);
  EXPECT_EQ(check.stringCount, 0);
}

TEST(ScenarioContent, TablesFollowTheCodeDirectly) {
  Program p;
  p.Label("start");
  p.Op(OpMessage).Text("hello").I32(0);
  p.Label("end");
  p.Op(OpEnd);
  const std::vector<uint8_t> c = p.Content();
  // code 12..22 (message 9 bytes, OpEnd), labels at 22, strings behind them.
  EXPECT_EQ(I32At(c, 0), 22);
  // A label entry is its name, a 0 and the code offset as a little-endian i32; a lone 0 where the
  // next name would begin closes the table. That makes 10 + 8 + 1 = 19 bytes, so the strings start
  // at 22 + 19 = 41.
  const std::vector<uint8_t> labels = {'s', 't', 'a', 'r', 't', 0, 12, 0, 0, 0, 'e', 'n', 'd', 0, 21, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(c.begin() + 22, c.begin() + 22 + labels.size()), labels);
  EXPECT_EQ(I32At(c, 4), 22 + static_cast<int32_t>(labels.size()));
  // The text's own 0 is followed by the table's closing 0. The length has to be given, since a
  // std::string built from the bare literal would stop at the first 0.
  EXPECT_EQ(std::string(c.end() - 7, c.end()), std::string("hello\0\0", 7));
  const ScenarioCheck check = CheckScenarioContent(c.data(), c.size());
  EXPECT_EQ(check.fault, ScenarioSound);
  EXPECT_EQ(check.labelCount, 2);
  EXPECT_EQ(check.stringCount, 1);
}

// An entry without characters would look like the 0 that closes a table, so the writer turns down
// empty and null texts and empty names with -1. The code in these cases is one OpEnd at 12, which
// makes 12 the sole valid label offset: 11 lies in the header and 13 is already the label table.
TEST(ScenarioContent, WriterRefusesWhatTheReaderCouldNotTakeBack) {
  const std::string longText(1000, 'x');
  const struct {
    const char* what;
    std::vector<const char*> labels;
    std::vector<int32_t> offsets;
    std::vector<const char*> strings;
  } cases[] = {
      {"empty text", {}, {}, {"a", ""}},
      {"null text", {}, {}, {nullptr}},
      {"text of 1000 bytes", {}, {}, {longText.c_str()}},
      {"empty label name", {""}, {12}, {}},
      {"label before the code", {"a"}, {11}, {}},
      {"label past the code", {"a"}, {13}, {}},
  };
  for (const auto& c : cases) {
    BinaryBuffer b;
    b.Allocate(4096);
    b.Seek(12);
    b.PutI8(OpEnd);
    EXPECT_EQ(FinishScenarioContent(&b, c.labels.data(), c.offsets.data(), static_cast<int>(c.labels.size()),
                                    c.strings.data(), static_cast<int>(c.strings.size())),
              -1)
        << c.what;
  }
  // A buffer too small for the tables.
  BinaryBuffer small;
  // Header and OpEnd take 13 of the 16 bytes; the text's 21 characters and their 0 cannot fit in
  // the 3 that are left.
  small.Allocate(16);
  small.Seek(12);
  small.PutI8(OpEnd);
  const char* text[] = {"too long for the room"};
  EXPECT_EQ(FinishScenarioContent(&small, nullptr, nullptr, 0, text, 1), -1);
}

// A sound program with a label, a jump, texts and a choice, damaged in one
// way per case.
std::vector<uint8_t> SoundContent() {
  // The damage cases write at fixed offsets into this layout: message at 12 with its text
  // reference at 13, choice at 21 with its count at 22 and references at 23 and 27, jump at 31
  // with its target at 32, OpEnd at 36, label table at 37. A change to the program moves them, and
  // the numbers in Damages() have to move along.
  Program p;
  p.Label("top");
  p.Op(OpMessage).Text("one").I32(0);
  p.Op(OpSelect).U8(2).Text("a").Text("b");
  p.Op(OpGoto).I32(12);
  p.Op(OpEnd);
  return p.Content();
}

struct Damage {
  const char* what;
  ScenarioFault fault;
  std::function<void(std::vector<uint8_t>*)> apply;
};

// Several entries sit right at a limit: text reference 3 is the first invalid one after 0..2, and
// a label target equal to the label table offset is the first one past the code. A choice count of
// 200 would need 800 bytes of references from offset 23, while the code ends at 37.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"header only", ScenarioTooShort, [](auto* c) { c->resize(12); }},
      {"label table offset past the content", ScenarioBadLabelTableOffset,
       [](auto* c) { PutI32At(c, 0, static_cast<int32_t>(c->size())); }},
      {"label table offset inside the header", ScenarioBadLabelTableOffset, [](auto* c) { PutI32At(c, 0, 4); }},
      {"negative string table offset", ScenarioBadStringTableOffset, [](auto* c) { PutI32At(c, 4, -1); }},
      {"string table offset past the content", ScenarioBadStringTableOffset,
       [](auto* c) { PutI32At(c, 4, static_cast<int32_t>(c->size()) + 100); }},
      {"label table without its final 0", ScenarioLabelUnterminated,
       [](auto* c) { (*c)[static_cast<size_t>(I32At(*c, 4)) - 1] = 'x'; }},
      {"label offset past the code", ScenarioBadLabelTarget,
       [](auto* c) { PutI32At(c, static_cast<size_t>(I32At(*c, 0)) + 4, I32At(*c, 0)); }},
      {"string table without its final 0", ScenarioStringUnterminated, [](auto* c) { c->back() = 'x'; }},
      {"bytes behind the string table", ScenarioTrailingBytes, [](auto* c) { c->push_back(0); }},
      {"unknown opcode", ScenarioUnknownOpcode, [](auto* c) { (*c)[12] = 5; }},
      {"choice count running into the tables", ScenarioInstructionOverrun, [](auto* c) { (*c)[22] = 200; }},
      {"jump outside the code", ScenarioBadJumpTarget, [](auto* c) { PutI32At(c, 32, 1000); }},
      {"jump into an instruction", ScenarioBadJumpTarget, [](auto* c) { PutI32At(c, 32, 13); }},
      {"text reference past the table", ScenarioBadTextRef, [](auto* c) { PutI32At(c, 13, 3); }},
      {"choice text reference past the table", ScenarioBadTextRef, [](auto* c) { PutI32At(c, 27, -1); }},
  };
  return damages;
}

TEST(ScenarioCheck, RefusesEachKindOfDamage) {
  ASSERT_EQ(CheckScenarioContent(SoundContent().data(), SoundContent().size()).fault, ScenarioSound);
  for (const Damage& d : Damages()) {
    std::vector<uint8_t> c = SoundContent();
    d.apply(&c);
    EXPECT_EQ(CheckScenarioContent(c.data(), c.size()).fault, d.fault) << d.what;
  }
}

// Table limits, built as raw content: a 1000-byte name or text, 3001 labels,
// 50,001 texts.
TEST(ScenarioCheck, RefusesTablesBeyondTheFormatsLimits) {
  // The bytes are laid by hand because the writer refuses a text of 1000 bytes. A label takes
  // labelLength + 5 bytes and points to the OpEnd at 12. Names are all equal within one content,
  // and so are texts, so the sound cases also show that the check accepts duplicates.
  auto build = [](int labels, size_t labelLength, int strings, size_t stringLength) {
    std::vector<uint8_t> c(12, 0);
    c.push_back(OpEnd);
    PutI32At(&c, 0, 13);
    for (int i = 0; i < labels; ++i) {
      c.insert(c.end(), labelLength, 'L');
      c.push_back(0);
      c.insert(c.end(), {12, 0, 0, 0});
    }
    c.push_back(0);
    PutI32At(&c, 4, static_cast<int32_t>(c.size()));
    for (int i = 0; i < strings; ++i) {
      c.insert(c.end(), stringLength, 'S');
      c.push_back(0);
    }
    c.push_back(0);
    return c;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> content;
    ScenarioFault fault;
  } cases[] = {
      {"999-byte name and text", build(1, 999, 1, 999), ScenarioSound},
      {"1000-byte label name", build(1, 1000, 0, 0), ScenarioLabelTooLong},
      {"1000-byte text", build(0, 0, 1, 1000), ScenarioStringTooLong},
      {"3000 labels", build(3000, 1, 0, 0), ScenarioSound},
      {"3001 labels", build(3001, 1, 0, 0), ScenarioTooManyLabels},
      {"50000 texts", build(0, 0, 50000, 1), ScenarioSound},
      {"50001 texts", build(0, 0, 50001, 1), ScenarioTooManyStrings},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckScenarioContent(c.content.data(), c.content.size()).fault, c.fault) << c.what;
}

class ScenarioLoadTest : public ScriptTest {};

TEST_F(ScenarioLoadTest, MalformedFileEndsTheProgramWithAMessage) {
  std::vector<Damage> all = Damages();
  all.push_back({"not scrambled", ScenarioTooShort, nullptr});
  for (const Damage& d : all) {
    engine_ = std::make_unique<ScriptEngine>();
    std::vector<uint8_t> c = SoundContent();
    std::vector<uint8_t> stored;
    if (d.apply) {
      d.apply(&c);
      stored = Scramble(c);
    } else {
      stored = c;  // the plain content, without the scrambler's header
    }
    WriteFile("vn_sce.dat", stored);
    // Boxes pile up over the cases, so the count before the load is what shows that this load
    // added exactly one.
    const size_t boxes = platform_->MessageBoxes().size();
    EXPECT_EQ(engine_->LoadScenario("vn_sce", 0), 0) << d.what;
    ASSERT_EQ(platform_->MessageBoxes().size(), boxes + 1) << d.what;
    const std::string text = platform_->MessageBoxes().back().textSjis;
    // rfind with position 0 tests for a prefix: the general message comes first and the text of
    // the fault follows behind it.
    EXPECT_EQ(text.rfind(script_texts::kBrokenScenario, 0), 0u) << d.what;
    EXPECT_NE(text.find(ScenarioFaultText(d.fault)), std::string::npos) << d.what << ": " << text;
    // Nothing of the broken file stays behind to be run.
    EXPECT_EQ(engine_->codeStream.GetData(), nullptr) << d.what;
    EXPECT_EQ(engine_->stringCount, 0) << d.what;
  }
}

// A file that is absent or has zero bytes yields 0 without a message box, unlike damaged content,
// which brings one up. A null name is refused with 0 as well.
TEST_F(ScenarioLoadTest, MissingOrEmptyFileEndsTheProgramQuietly) {
  EXPECT_EQ(engine_->LoadScenario("vn_sce", 0), 0);
  WriteFile("vn_sce.dat", std::string());
  EXPECT_EQ(engine_->LoadScenario("vn_sce", 0), 0);
  EXPECT_TRUE(platform_->MessageBoxes().empty());
  EXPECT_EQ(engine_->LoadScenario(nullptr, 0), 0);
}

TEST_F(ScenarioLoadTest, SoundFileLoadsItsTables) {
  Program p;
  p.Label("top");
  p.Op(OpMessage).Text("one").I32(0);
  p.Label("second");
  p.Op(OpMessage).Text("two").I32(1);
  p.Op(OpEnd);
  ASSERT_EQ(Load(p), 1);
  ASSERT_EQ(engine_->labelCount, 2);
  EXPECT_STREQ(engine_->labelNames[1], "second");
  // The first message covers 12..20, so "second" points to 21; its own nine bytes and the OpEnd at
  // 30 put CodeEnd at 31, one past the last code byte.
  EXPECT_EQ(engine_->labelOffsets[1], 21);
  ASSERT_EQ(engine_->stringCount, 2);
  EXPECT_STREQ(engine_->TextAt(0), "one");
  EXPECT_STREQ(engine_->TextAt(1), "two");
  // An index outside the table gives an empty string and not a null pointer, so a caller can use
  // the result without a test.
  EXPECT_STREQ(engine_->TextAt(2), "");
  EXPECT_STREQ(engine_->TextAt(-1), "");
  EXPECT_EQ(engine_->CodeEnd(), 31);
  EXPECT_EQ(Cursor(), 12);
  EXPECT_TRUE(platform_->MessageBoxes().empty());
}

TEST(ScriptTexts, ShiftJisLiteralsSayWhatTheirCommentsSay) {
  EXPECT_EQ(sjis::ToUtf8(script_texts::kBrokenScenario), "シナリオファイル「vn_sce.dat」が壊れているため、ゲームを終了します。");
  EXPECT_EQ(sjis::ToUtf8(script_texts::kSourceLinesFull),
            "デバッグ用のシナリオを保持する領域の限界を超えました。\r\nプログラマに連絡ください。");
  EXPECT_EQ(sjis::ToUtf8(script_texts::kAliasListHeading), "*** alias できる文字列リスト ***");
}

}  // namespace
}  // namespace script_test
