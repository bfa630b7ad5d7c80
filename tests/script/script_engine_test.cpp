// The engine object: what LoadScenario does at each debug level against real
// files, the debug data of levels 1, 5 and 6, the string table, and the run
// entry points over hand-built programs (with the stand-in Step, which only
// walks the code).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "script/disassembler.h"
#include "script/script_texts.h"
#include "script_fixture.h"

namespace script_test {
namespace {

Program TwoMessages() {
  Program p;
  p.Op(OpMessage).Text("one").I32(0);
  p.Op(OpMessage).Text("two").I32(1);
  p.Op(OpEnd);
  return p;
}

// A line map of two records, and a source file.
std::vector<uint8_t> LineMap() {
  // A record is two i32 values, code offset and line, eight bytes in all: {13, 0} and {22, 1}.
  // Each offset lies one byte behind a message's opcode in TwoMessages.
  std::vector<uint8_t> m(16, 0);
  PutI32At(&m, 0, 13);
  PutI32At(&m, 4, 0);
  PutI32At(&m, 8, 22);
  PutI32At(&m, 12, 1);
  return m;
}

class LoadLevelTest : public ScriptTest {};

// Levels 0, 1, 5 and 6 fail without the compiled file even though a source is there. The debug
// column is the expected debugDisplay and also tells whether line map and source lines are loaded;
// at level 0 both files exist and must leave no entries.
TEST_F(LoadLevelTest, PlayLevelsNeedTheCompiledFileAndKeepDebugDataInOneFiveSix) {
  const struct {
    int level;
    bool compiled;
    int result;
    int debug;
  } cases[] = {
      {0, true, 1, 0}, {0, false, 0, 0}, {1, true, 1, 1}, {1, false, 0, 0}, {5, true, 1, 1},
      {5, false, 0, 0}, {6, true, 1, 1}, {6, false, 0, 0},
      // Level 3 without a source has nothing to compile and plays the file
      // that is there; level 2 ends the program whatever happens.
      {3, true, 1, 0}, {2, true, 0, 0}, {2, false, 0, 0},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    // All cases share one directory, so the files of the previous case have to go, or a case
    // without a compiled file would load the old one.
    std::filesystem::remove(dir_.File("vn_sce.dat"));
    std::filesystem::remove(dir_.File("vn_sce.txt"));
    // Every level starts by deleting the compile log.
    WriteFile("compile.log", std::string("old"));
    if (c.compiled) WriteFile("vn_sce.dat", Scramble(TwoMessages().Content()));
    if (c.level != 3) WriteFile("vn_sce.txt", std::string("line one\nline two\n"));
    WriteFile("modebug.bin", LineMap());
    EXPECT_EQ(engine_->LoadScenario("vn_sce", c.level), c.result) << "level " << c.level << " compiled " << c.compiled;
    EXPECT_FALSE(Exists("compile.log")) << "level " << c.level;
    if (c.result != 1) continue;
    EXPECT_EQ(engine_->debugDisplay, c.debug) << "level " << c.level;
    EXPECT_EQ(engine_->stringCount, 2) << "level " << c.level;
    if (c.debug) {
      EXPECT_EQ(engine_->lineEntryCount, 2);
      EXPECT_EQ(engine_->lineEntries[1].codeOffset, 22);
      EXPECT_EQ(engine_->lineEntries[1].line, 1);
      ASSERT_EQ(engine_->sourceLineCount, 2);
      // A stored line begins with its number, counted from 1, and a space, while the array counts
      // from 0. The source's final newline adds no third line.
      EXPECT_STREQ(engine_->sourceLines[0], "1 line one");
      EXPECT_STREQ(engine_->sourceLines[1], "2 line two");
    } else {
      EXPECT_EQ(engine_->lineEntryCount, 0);
      EXPECT_EQ(engine_->sourceLineCount, 0);
    }
  }
}

// A CR before the LF is dropped, an empty line keeps its number, a last line without a line end
// still counts and a final line end opens no fifth line. The bytes \x82\xa0 form one Shift-JIS
// character and must come through unchanged.
TEST_F(LoadLevelTest, SourceLinesOfLfAndCrlfFilesAreNumberedAlike) {
  const struct {
    const char* what;
    std::string source;
  } cases[] = {
      {"LF", "first\n\nthird \x82\xa0\nlast"},
      {"CRLF", "first\r\n\r\nthird \x82\xa0\r\nlast"},
      {"CRLF, final line ended", "first\r\n\r\nthird \x82\xa0\r\nlast\r\n"},
  };
  const char* expected[] = {"1 first", "2 ", "3 third \x82\xa0", "4 last"};
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    WriteFile("vn_sce.dat", Scramble(TwoMessages().Content()));
    WriteFile("vn_sce.txt", c.source);
    ASSERT_EQ(engine_->LoadScenario("vn_sce", 6), 1) << c.what;
    ASSERT_EQ(engine_->sourceLineCount, 4) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(engine_->sourceLines[i], expected[i]) << c.what << " line " << i + 1;
    // A missing line map leaves the map empty.
    EXPECT_EQ(engine_->lineEntryCount, 0);
  }
}

TEST_F(LoadLevelTest, LineMapKeepsWholeRecordsOnly) {
  std::vector<uint8_t> map = LineMap();
  map.resize(map.size() + 5, 0x7f);  // a torn record at the end
  WriteFile("modebug.bin", map);
  WriteFile("vn_sce.dat", Scramble(TwoMessages().Content()));
  ASSERT_EQ(engine_->LoadScenario("vn_sce", 1), 1);
  EXPECT_EQ(engine_->lineEntryCount, 2);
  // The file has 16 + 5 = 21 bytes, which is two records of eight and five bytes to drop. Had
  // those 0x7f bytes been copied in, this offset would read 0x7f7f7f7f instead of 0.
  EXPECT_EQ(engine_->lineEntries[2].codeOffset, 0);
}

TEST_F(LoadLevelTest, ReleaseTablesEmptiesAndMayRunTwice) {
  WriteFile("vn_sce.dat", Scramble(TwoMessages().Content()));
  WriteFile("vn_sce.txt", std::string("a\nb\n"));
  ASSERT_EQ(engine_->LoadScenario("vn_sce", 5), 1);
  engine_->ReleaseTables();
  EXPECT_EQ(engine_->stringCount, 0);
  EXPECT_EQ(engine_->labelCount, 0);
  EXPECT_EQ(engine_->sourceLineCount, 0);
  EXPECT_EQ(engine_->sourceLines[0], nullptr);
  engine_->ReleaseTables();
  // The index goes with the table: the same text is new again.
  int32_t index = -1;
  EXPECT_EQ(engine_->StoreText("one", &index), 1);
  EXPECT_EQ(index, 0);
}

// ---------------------------------------------------------------- strings

TEST_F(ScriptTest, StoreTextKeepsOneEntryPerTextAndNoEmptyOnes) {
  // StoreText answers 1 for a new text and 2 for a known one. Three entries result: "bg01", "BG01"
  // and " ". An empty or null text is stored as a single space, since an empty entry could not be
  // told from the end of a table, and the optional third argument reports that replacement.
  int32_t a = -1, b = -1, c = -1, blank = -1, again = -1;
  bool blanked = true;
  EXPECT_EQ(engine_->StoreText("bg01", &a, &blanked), 1);
  EXPECT_FALSE(blanked);
  EXPECT_EQ(engine_->StoreText("BG01", &b), 1);  // byte-exact: another text
  EXPECT_EQ(engine_->StoreText("bg01", &c), 2);
  EXPECT_EQ(c, a);
  EXPECT_EQ(engine_->StoreText("", &blank, &blanked), 1);
  EXPECT_TRUE(blanked);
  EXPECT_STREQ(engine_->TextAt(blank), " ");
  EXPECT_EQ(engine_->StoreText(nullptr, &again, &blanked), 2);
  EXPECT_EQ(again, blank);
  EXPECT_EQ(engine_->stringCount, 3);
  EXPECT_EQ(engine_->StoreText(std::string(1000, 'x').c_str(), &again), -1);
  EXPECT_EQ(engine_->StoreText(std::string(999, 'x').c_str(), &again), 1);
}

TEST_F(ScriptTest, StoreTextStopsAtTheTablesLimit) {
  char text[16];
  int32_t index = -1;
  for (int i = 0; i < ScriptEngine::kMaxStrings; ++i) {
    std::snprintf(text, sizeof text, "t%d", i);
    ASSERT_EQ(engine_->StoreText(text, &index), 1) << i;
  }
  EXPECT_EQ(index, ScriptEngine::kMaxStrings - 1);
  // A full table answers 0, while -1 stands for a text that is too long. The lookup comes before
  // the limit, which is why t123 is still found at index 123.
  EXPECT_EQ(engine_->StoreText("one more", &index), 0);
  EXPECT_EQ(engine_->StoreText("t123", &index), 2);  // found texts still answer
  EXPECT_EQ(index, 123);
}

// ---------------------------------------------------------------- running

class RunTest : public ScriptTest {
 protected:
  std::string LogText() { return ReadFile("compile.log"); }
};

TEST_F(RunTest, RunUntilWaitStopsAtEachWaitingInstruction) {
  Program p;
  p.Op(OpFlagSet).U8(TagLocalFlag).U16(3).I32(1);  // 12
  p.Op(OpMessage).Text("one").I32(0);              // 20
  p.Op(OpSleep).U8(TagImmediate).I32(100);         // 29
  p.Op(OpKeyWait);                                 // 35
  p.Op(OpCase).U8(1);                              // 36
  p.Op(OpEnd);                                     // 38
  ASSERT_EQ(Load(p), 1);
  // These are cursors behind the stopping instruction: the flag assignment at 12 passes without a
  // stop, the message at 20 leaves 29, the sleep 35, the key wait 36 and the case 38. Each call
  // goes on from the cursor the last one left, and the OpEnd at 38 has not run yet.
  const int32_t stops[] = {29, 35, 36, 38};
  for (int32_t at : stops) {
    engine_->RunUntilWait(RunNormal);
    EXPECT_EQ(Cursor(), at);
  }
  EXPECT_EQ(engine_->runEnded, 0);
}

// A skip run goes past the message, the sleep, the key wait and OpSelectAlt; OpSelect and
// OpProgram stop it, with the cursor behind them.
TEST_F(RunTest, SkipRunsPassWaitsAndStopAtSelectOrProgram) {
  Program p;
  p.Op(OpMessage).Text("one").I32(0);  // 12
  p.Op(OpSleep).U8(TagLocalFlag).U16(2);
  p.Op(OpKeyWait);
  p.Op(OpSelectAlt).U8(1).Text("x");
  p.Op(OpSelect).U8(1).Text("y");
  const int32_t afterSelect = p.Here();
  p.Op(OpMessage).Text("two").I32(1);
  p.Op(OpProgram).I32(3).I32(0);
  const int32_t afterProgram = p.Here();
  p.Op(OpEnd);
  ASSERT_EQ(Load(p), 1);
  engine_->RunUntilWait(RunSkip);
  EXPECT_EQ(Cursor(), afterSelect);
  engine_->RunUntilWait(RunSkip);
  EXPECT_EQ(Cursor(), afterProgram);
}

TEST_F(RunTest, ScanToCasePassesTheOtherCases) {
  Program p;
  p.Op(OpSelect).U8(3).Text("a").Text("b").Text("c");
  p.Op(OpCase).U8(1);
  p.Op(OpMessage).Text("in one").I32(0);
  p.Op(OpCase).U8(2);
  p.Op(OpKeyWait);
  p.Op(OpCase).U8(3);
  const int32_t third = p.Here();
  p.Op(OpMessage).Text("in three").I32(1);
  p.Op(OpEnd);
  ASSERT_EQ(Load(p), 1);
  engine_->RunUntilWait(RunNormal);
  // The scan goes on from where the normal run stopped, passes the instructions of the other
  // branches without stopping at the key wait, and ends behind the OpCase with the wanted number,
  // at the first instruction of its branch.
  EXPECT_EQ(engine_->ScanToCase(3), 1);
  EXPECT_EQ(Cursor(), third);
  EXPECT_EQ(engine_->wantedCase, 3);
  EXPECT_EQ(engine_->runEnded, 0);
}

// The code ends at 30. A jump to 5000 is held there and reported as the end of the code. The scan
// for case 2 passes OpCase 1 and runs into the OpEnd at 29, as does the skip from 27, which meets
// no OpSelect.
TEST_F(RunTest, EveryWayOutOfTheCodeEndsTheRunAtTheDemoTitle) {
  Program p;
  p.Op(OpMessage).Text("one").I32(0);  // 12
  p.Op(OpSelect).U8(1).Text("a");      // 21
  p.Op(OpCase).U8(1);                  // 27
  p.Op(OpEnd);                         // 29
  const struct {
    const char* what;
    std::function<void(ScriptEngine*)> run;
    const char* logged;
  } cases[] = {
      {"OpEnd", [](ScriptEngine* e) { e->JumpTo(29); e->RunUntilWait(RunNormal); }, "OpEnd at offset 29"},
      {"a jump past the code", [](ScriptEngine* e) { e->JumpTo(5000); e->RunUntilWait(RunNormal); },
       "end of the code at offset 30"},
      {"a scan for a case that is not there", [](ScriptEngine* e) { e->ScanToCase(2); }, "OpEnd at offset 29"},
      {"a skip that finds no choice", [](ScriptEngine* e) { e->JumpTo(27); e->RunUntilWait(RunSkip); },
       "OpEnd at offset 29"},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptEngine>();
    ASSERT_EQ(Load(p), 1);
    // Three of the four cases expect the same line, so an old log could satisfy the search for the
    // next one.
    std::filesystem::remove(dir_.File("compile.log"));
    // Screen and input code are globals that outlast the engine; starting from values other than
    // the expected ones shows that the run itself changed them.
    gApplication.currentScreen = ScreenGame;
    gInputState.code = 1;
    c.run(engine_.get());
    EXPECT_EQ(engine_->runEnded, 1) << c.what;
    EXPECT_EQ(gApplication.currentScreen, ScreenDemoTitle) << c.what;
    EXPECT_EQ(gInputState.code, 0) << c.what;
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.what << ": " << LogText();
    // An ended run stays ended until the next jump, without more lines.
    const std::string log = LogText();
    EXPECT_EQ(engine_->Step(RunNormal), 180);
    EXPECT_EQ(LogText(), log);
  }
}

TEST_F(RunTest, EndOfTheCodeInASceneReplayGoesBackToTheSceneMemory) {
  Program p;
  p.Op(OpEnd);
  ASSERT_EQ(Load(p), 1);
  // The play mode decides where an ended run goes: in a scene replay it is the scene memory in
  // place of the demo title.
  engine_->SetReplayMode(PlaySceneReplay);
  gApplication.currentScreen = ScreenGame;
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(gApplication.currentScreen, ScreenSceneMemory);
}

TEST_F(RunTest, JumpsAndRestartStayInsideTheCode) {
  Program p = TwoMessages();
  ASSERT_EQ(Load(p), 1);
  // Targets are held between 12 and the end of the code: 0, -40 and 11 become 12, and 1 << 30
  // becomes 31. The value 31 itself is accepted, one past the OpEnd at 30, and JumpTo returns 1
  // even for a target it moved.
  const struct {
    int32_t target;
    int32_t cursor;
  } cases[] = {{0, 12}, {-40, 12}, {11, 12}, {21, 21}, {30, 30}, {31, 31}, {1 << 30, 31}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine_->JumpTo(c.target), 1);
    EXPECT_EQ(Cursor(), c.cursor) << c.target;
  }
  engine_->sprites[3].x = 7;
  std::strcpy(engine_->sprites[12].name, "old");
  engine_->sprites[12].x = 9;
  EXPECT_EQ(engine_->Restart(), 1);
  EXPECT_EQ(Cursor(), 12);
  const int32_t startX[10] = {200, 400, 600, 200, 400, 200, 400, 600, 200, 400};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(engine_->sprites[i].x, startX[i]) << i;
    EXPECT_EQ(engine_->sprites[i].y, 300) << i;
  }
  EXPECT_EQ(engine_->sprites[12].x, 0);
  EXPECT_STREQ(engine_->sprites[12].name, "");
  engine_->memoryCursor = 4;
  engine_->SetReplayMode(PlayStaffRoom);
  EXPECT_EQ(engine_->playMode, PlayStaffRoom);
  EXPECT_EQ(engine_->memoryCursor, 0);
}

TEST_F(RunTest, OperandReadersStopAtTheEndOfTheCode) {
  Program p;
  p.Op(OpGoto).I32(12);  // 12..16
  p.Op(OpEnd);           // 17
  ASSERT_EQ(Load(p), 1);
  EXPECT_EQ(engine_->ReadU8(), OpGoto);
  EXPECT_EQ(engine_->ReadI32(), 12);
  EXPECT_EQ(engine_->ReadU8(), OpEnd);
  EXPECT_EQ(engine_->readPastCode, 0);
  // The label table's terminator and the strings are not code.
  EXPECT_EQ(engine_->ReadU16(), 0);
  EXPECT_EQ(engine_->readPastCode, 1);
  EXPECT_EQ(Cursor(), 18);
  engine_->JumpTo(16);
  EXPECT_EQ(engine_->ReadU16(), 0x0100);  // the last byte of the jump's target, then OpEnd
  engine_->JumpTo(17);
  // Bytes beyond the code count as 0, so the 1 of OpEnd becomes the low byte of the little-endian
  // value and the other three add nothing.
  EXPECT_EQ(engine_->ReadI32(), 1);  // only OpEnd was there
  EXPECT_EQ(engine_->readPastCode, 1);
}

// ---------------------------------------------------------------- listing

TEST(Disassembler, ListsAHandBuiltProgram) {
  Program p;
  p.Op(OpFlagSet).U8(TagGlobalFlag).U16(5).I32(-2);
  p.Op(OpJumpIfFlagEq).U8(TagCgSeen).U16(7).I32(1).I32(12);
  p.Op(OpSleep).U8(TagImmediate).I32(250);
  p.Op(OpSleep).U8(TagLocalFlag).U16(4);
  p.Op(OpTextOut).I32(1).I32(2).I32(3).I32(4).U8(TagStringVar).U16(9);
  p.Op(OpTextOut).I32(1).I32(2).I32(3).I32(4).U8(TagTextLiteral).Text("hi");
  p.Op(OpSelect).U8(2).Text("yes").Text("no");
  p.Op(OpStringSet).U16(3).Text("hi");
  p.Op(OpMessageName).Text("name").Text("text").I32(70000);
  p.Op(OpEnd);
  const std::vector<uint8_t> c = p.Content();
  std::vector<const char*> strings;
  for (const auto& s : p.strings) strings.push_back(s.c_str());
  std::string listing;
  // The range ends at the label table offset taken from the header, so the tables are not decoded
  // as instructions. The result is the number of instructions listed.
  EXPECT_EQ(Disassemble(c.data(), 12, static_cast<size_t>(I32At(c, 0)), &listing, strings.data(),
                        static_cast<int>(strings.size())),
            10);
  // A prefix shows the kind of operand: g and f for global and local flags, = for an immediate, s
  // for a string variable, t for a text reference with its text, @ for a jump target. "hi" is t0
  // both times because Program keeps one entry per text. Offsets grow by the instruction's length:
  // OpSleep takes 6 bytes with an immediate (32 to 38) and 4 with a flag (38 to 42).
  EXPECT_EQ(listing,
            "    12  OpFlagSet g5, -2\n"
            "    20  OpJumpIfFlagEq cg7, 1, @12\n"
            "    32  OpSleep =250\n"
            "    38  OpSleep f4\n"
            "    42  OpTextOut 1, 2, 3, 4, s9\n"
            "    62  OpTextOut 1, 2, 3, 4, t0\"hi\"\n"
            "    84  OpSelect [t1\"yes\" t2\"no\"]\n"
            "    94  OpStringSet s3, t0\"hi\"\n"
            "   101  OpMessageName t3\"name\", t4\"text\", #70000\n"
            "   114  OpEnd\n");
}

TEST(Disassembler, SaysWhereItLostTheWay) {
  const uint8_t code[] = {OpKeyWait, 7, OpGoto, 1, 2};
  std::string listing;
  // The instruction before the stop is counted; the unknown byte gets a line of its own but does
  // not add to the result.
  EXPECT_EQ(Disassemble(code, 0, sizeof code, &listing), 1);
  EXPECT_EQ(listing, "     0  OpKeyWait\n     1  unknown opcode 0x07\n");
  listing.clear();
  // OpGoto needs five bytes and has three from offset 2 on, so nothing is counted; 0x0b is its
  // opcode.
  EXPECT_EQ(Disassemble(code, 2, sizeof code, &listing), 0);
  EXPECT_EQ(listing, "     2  runs past the end: 0x0b\n");
}

}  // namespace
}  // namespace script_test
