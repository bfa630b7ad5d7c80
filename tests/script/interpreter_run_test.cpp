// How runs stop: the waits in each mode, the skip a click ends, the message
// number's four bytes, every way out of the code, the close box and a script
// that restarts itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interpreter_fixture.h"

namespace {

using interp_test::InterpreterTest;
using interp_test::Program;

// Adds nothing to the fixture; it gives the tests below a suite name of their own.
class RunStopTest : public InterpreterTest {};

// Each case places one instruction between two flag sets, with a choice behind them as a backstop.
// Flag 3 shows that the run reached the instruction, flag 4 shows whether it went on past it, and
// the cursor tells the exact byte where it stopped.
TEST_F(RunStopTest, RunUntilWaitStopsAtTheWaitsOfItsMode) {
  const struct {
    const char* what;
    // Appends the instruction under test. It gets the program itself, so a case can work out
    // offsets from the current position.
    std::function<void(Program&)> emit;
    ScriptRunMode mode;
    // True when the run must end directly behind the instruction, false when it must carry on to
    // the closing choice.
    bool stops;
  } cases[] = {
      {"message line", [](Program& p) { p.Op(OpMessage).Text("m").I32(0); }, RunNormal, true},
      {"message line, skipping", [](Program& p) { p.Op(OpMessage).Text("m").I32(0); }, RunSkip, false},
      {"voiced named line", [](Program& p) { p.Op(OpMessageVoiceName).Text("v").Text("n").Text("m").I32(1); },
       RunNormal, true},
      {"sleep", [](Program& p) { p.Op(OpSleep).U8(TagImmediate).I32(10); }, RunNormal, true},
      {"sleep, skipping", [](Program& p) { p.Op(OpSleep).U8(TagImmediate).I32(10); }, RunSkip, false},
      {"key wait", [](Program& p) { p.Op(OpKeyWait); }, RunNormal, true},
      {"key wait, skipping", [](Program& p) { p.Op(OpKeyWait); }, RunSkip, false},
      {"movie wait", [](Program& p) { p.Op(OpKeyWaitMovie); }, RunNormal, true},
      {"area pick", [](Program& p) { p.Op(OpEventStart); }, RunNormal, true},
      {"map", [](Program& p) { p.Op(OpMapLoad).U8(2); }, RunNormal, true},
      {"case reached in play", [](Program& p) { p.Op(OpCase).U8(1); }, RunNormal, true},
      {"alternative choice", [](Program& p) { p.Op(OpSelectAlt).U8(1).Text("a"); }, RunNormal, true},
      {"alternative choice, skipping", [](Program& p) { p.Op(OpSelectAlt).U8(1).Text("a"); }, RunSkip, false},
      {"choice, skipping", [](Program& p) { p.Op(OpSelect).U8(1).Text("a"); }, RunSkip, true},
      {"program 3", [](Program& p) { p.Op(OpProgram).I32(3).I32(0); }, RunNormal, true},
      {"program 3, skipping", [](Program& p) { p.Op(OpProgram).I32(3).I32(0); }, RunSkip, true},
      {"jump",
       [](Program& p) {
         // A jump takes five bytes, one opcode and a four-byte target, so this one lands on the
         // instruction right behind it. Here it sits at 20, behind the eight-byte flag set at 12,
         // and leads to 25.
         const int32_t next = p.Here() + 5;
         p.Op(OpGoto).I32(next);
       },
       RunNormal, false},
      {"undefined opcode", [](Program& p) { p.Op(0); }, RunNormal, false},
      {"flag", [](Program& p) { p.Op(OpFlagSet).U8(TagLocalFlag).U16(9).I32(1); }, RunSkip, false},
  };
  for (const auto& c : cases) {
    Program p;
    p.Op(OpFlagSet).U8(TagLocalFlag).U16(3).I32(1);
    c.emit(p);
    const int32_t behind = p.Here();
    p.Op(OpFlagSet).U8(TagLocalFlag).U16(4).I32(1);
    // A choice stops both normal and skipping runs, so a case that does not wait still ends at a
    // known place and never reaches the OpEnd, which would set runEnded.
    p.Op(OpSelect).U8(1).Text("stop");
    const int32_t behindStop = p.Here();
    p.Op(OpEnd);
    // Loading a program keeps the record's flags. Without this, flag 4 set by a case that ran
    // through would still be 1 in the next case that must stop.
    Record().Clear();
    LoadUnchecked(p);
    engine_->RunUntilWait(c.mode);
    EXPECT_EQ(Record().LocalFlag(3), 1) << c.what;
    EXPECT_EQ(Cursor(), c.stops ? behind : behindStop) << c.what;
    EXPECT_EQ(Record().LocalFlag(4), c.stops ? 0 : 1) << c.what;
    EXPECT_EQ(engine_->runEnded, 0) << c.what;
  }
}

// A window procedure that handles nothing; the skip test only needs a window that can be active or
// inactive.
intptr_t IgnoreMessages(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// Input ends a skip only when the window is active and the game screen is in mode 6. Mode 7 stays
// as it is, even on a click. One step is enough to see it, because the check belongs to the
// instruction and not to a wait.
TEST_F(RunStopTest, InputDuringTheGameScreensSkipEndsItAtTheNextInstruction) {
  Program p;
  p.Op(OpFlagSet).U8(TagLocalFlag).U16(1).I32(1);
  p.Op(OpFlagSet).U8(TagLocalFlag).U16(2).I32(1);
  p.Op(OpEnd);
  const struct {
    const char* what;
    bool active;
    int input;
    int mode;
    int modeAfter;
  } cases[] = {
      {"click while skipping", true, InputLeftClick, 6, 1},
      {"key while skipping", true, 0x20, 6, 1},
      {"no input", true, InputNone, 6, 6},
      {"click in another window", false, InputLeftClick, 6, 6},
      {"click while auto-reading", true, InputLeftClick, 7, 7},
  };
  gApplication.mainWindow = platform_->CreateMainWindow("skip", IgnoreMessages);
  for (const auto& c : cases) {
    LoadUnchecked(p);
    platform_->SetActive(c.active);
    // Clear first and set the code afterwards; the other way round the clearing would wipe the
    // input the case has just supplied.
    gInputState.ClearInput();
    gInputState.repeat.start = 0;
    gInputState.code = c.input;
    Game()->mode = c.mode;
    // Emptied after the mode is assigned, so the count below covers the step alone: one entry when
    // the skip ends, none when the mode stays.
    Game()->modesSet.clear();
    // The instruction still runs in the same step that ends the skip, so no instruction is lost to
    // the click.
    EXPECT_EQ(engine_->Step(RunSkip), OpFlagSet);
    EXPECT_EQ(Game()->mode, c.modeAfter) << c.what;
    EXPECT_EQ(Game()->modesSet.size(), c.modeAfter == c.mode ? 0u : 1u) << c.what;
  }
}

TEST_F(RunStopTest, TheMessageNumberIsFourBytesWhateverItsValue) {
  // A number of 65,536 or more has nonzero high bytes: 0x00010000 puts an
  // OpEnd (1) where a two-byte reader would look for the next opcode.
  for (int64_t number : {int64_t{0}, int64_t{65535}, int64_t{65536}, int64_t{0x01000100}, int64_t{0xFFFFFFFF}}) {
    Program p;
    p.Op(OpMessage).Text("line").I32(number);
    // The line takes nine bytes: opcode, four-byte text reference, four-byte number. It starts at
    // 12, so the cursor must be at 21 for every number, and at 22 after the key wait.
    const int32_t behindLine = p.Here();
    p.Op(OpKeyWait);
    const int32_t behindWait = p.Here();
    p.Op(OpEnd);
    Run(p);
    EXPECT_EQ(Cursor(), behindLine) << number;
    // Resuming shows that the next opcode is read from the right byte. A reader that left part of
    // the number behind would execute those bytes instead of the key wait.
    engine_->RunUntilWait(RunNormal);
    EXPECT_EQ(Cursor(), behindWait) << number;
    EXPECT_EQ(engine_->runEnded, 0) << number;
  }
}

// Whatever the cause, leaving the code sets runEnded, resets the title screen once, makes it
// current and logs the reason with an offset or target. The logged offsets follow from code
// starting at 12: a five-byte jump and an OpEnd fill 12 to 17, so 18 is already the label table.
TEST_F(RunStopTest, EveryWayOutOfTheCodeEndsTheRunOneWay) {
  const struct {
    const char* what;
    // Writes the whole code, including any OpEnd. Two cases leave it out on purpose, so that the
    // code runs straight into the label table.
    std::function<void(Program&)> emit;
    // Null means a plain normal run; only the case scan needs its own sequence of calls.
    std::function<void(ScriptEngine*)> run;
    const char* logged;
  } cases[] = {
      {"OpEnd", [](Program& p) { p.Op(OpEnd); }, nullptr, "OpEnd at offset 12"},
      {"a jump before the code", [](Program& p) { p.Op(OpGoto).I32(5).Op(OpEnd); }, nullptr,
       "a jump to 5, outside the code"},
      {"a jump to the label table", [](Program& p) { p.Op(OpGoto).I32(18).Op(OpEnd); }, nullptr,
       "a jump to 18, outside the code"},
      {"a call past the code", [](Program& p) { p.Op(OpGosub).I32(1 << 30).Op(OpEnd); }, nullptr,
       "a call to 1073741824, outside the code"},
      {"a conditional jump before the code",
       [](Program& p) { p.Op(OpJumpIfFlagEq).U8(TagLocalFlag).U16(0).I32(0).I32(-1).Op(OpEnd); }, nullptr,
       "a conditional jump to -1, outside the code"},
      {"running into the label table", [](Program& p) { p.Op(OpFlagSet).U8(TagLocalFlag).U16(1).I32(1); }, nullptr,
       "reached the end of the code at offset 20"},
      {"an instruction cut by the label table", [](Program& p) { p.Op(OpGoto).U16(0); }, nullptr,
       "read past the code at offset 12"},
      {"a scan for a case that is not there",
       [](Program& p) { p.Op(OpSelect).U8(1).Text("a").Op(OpCase).U8(1).Op(OpEnd); },
       [](ScriptEngine* e) {
         // The first run stops behind the choice, at 18. The scan for case 2 then passes the
         // two-byte case 1 and meets the OpEnd at 20.
         e->RunUntilWait(RunNormal);
         e->ScanToCase(2);
       },
       "OpEnd at offset 20"},
  };
  for (const auto& c : cases) {
    Program p;
    c.emit(p);
    // A new engine for each case, so that a runEnded left at 1 by the case before cannot satisfy
    // the check.
    engine_ = std::make_unique<ScriptEngine>();
    LoadUnchecked(p);
    // The log is removed so that the text searched for can only come from this case.
    std::filesystem::remove(dir_.File("compile.log"));
    gApplication.currentScreen = ScreenGame;
    ScreenAt(ScreenDemoTitle)->resets = 0;
    if (c.run) {
      c.run(engine_.get());
    } else {
      engine_->RunUntilWait(RunNormal);
    }
    EXPECT_EQ(engine_->runEnded, 1) << c.what;
    EXPECT_EQ(gApplication.currentScreen, ScreenDemoTitle) << c.what;
    EXPECT_EQ(ScreenAt(ScreenDemoTitle)->resets, 1) << c.what;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.what << ": " << Log();
  }

  // In a scene replay the way out leads back to the scene memory.
  Program p;
  p.Op(OpGoto).I32(5).Op(OpEnd);
  LoadUnchecked(p);
  engine_->SetReplayMode(PlaySceneReplay);
  // The loop above left the title screen current. Starting from the game screen shows that this
  // run itself made the change.
  gApplication.currentScreen = ScreenGame;
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(gApplication.currentScreen, ScreenSceneMemory);
}

// Zero lies before the code, yet JumpTo takes it as the start of the script. The flag goes from 1
// to 2 because the add runs once in the first run and once more after the jump.
TEST_F(RunStopTest, AJumpToZeroStartsAtTheFirstInstruction) {
  Program p;
  p.Op(OpFlagAdd).U8(TagLocalFlag).U16(1).I32(1);
  p.Op(OpKeyWait);
  p.Op(OpEnd);
  Run(p);
  engine_->JumpTo(0);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(Record().LocalFlag(1), 2);
  EXPECT_EQ(engine_->runEnded, 0);
}

// Stands in for the main window's destroy handling, which sets screen 14.
intptr_t QuitOnClose(plat::WindowHandle, uint32_t code, uintptr_t, intptr_t) {
  if (code == plat::kMsgClose) gApplication.currentScreen = ScreenQuit;
  return 0;
}

// A script without waits must still let the window's messages through. The run takes one message
// per instruction, so the close, sixth in the queue, is handled after six steps, and the changed
// screen ends the loop.
TEST_F(RunStopTest, TheCloseBoxStopsARunWithoutWaits) {
  Program p;
  p.Op(OpFlagAdd).U8(TagLocalFlag).U16(1).I32(1);
  p.Op(OpGoto).I32(kScenarioCodeStart);  // forever, without a wait
  p.Op(OpEnd);
  LoadUnchecked(p);
  gApplication.mainWindow = platform_->CreateMainWindow("loop", QuitOnClose);
  // The close arrives after some instructions: the first messages are
  // others the run takes one at a time.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(platform_->PostMessage(gApplication.mainWindow, plat::kMsgApp, 0, 0));
  ASSERT_TRUE(platform_->PostMessage(gApplication.mainWindow, plat::kMsgClose, 0, 0));
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(gApplication.currentScreen, ScreenQuit);
  EXPECT_EQ(Record().LocalFlag(1), 3);  // six steps: three rounds of add and jump
  // Leaving through the close box is not running out of code, so runEnded stays 0.
  EXPECT_EQ(engine_->runEnded, 0);
}

TEST_F(RunStopTest, ProgramOneRestartsInTheSameRunButNotTwiceWithoutAWait) {
  {
    // As the first instruction: the restart lands on itself again.
    Program p;
    // The restart leads back to 12, where the same instruction stands. With no wait in between
    // this would loop forever, so the second one ends the run like any other way out of the code.
    p.Op(OpProgram).I32(1).I32(0);
    p.Op(OpEnd);
    LoadUnchecked(p);
    engine_->RunUntilWait(RunNormal);
    EXPECT_EQ(engine_->runEnded, 1);
    EXPECT_EQ(gApplication.currentScreen, ScreenDemoTitle);
    EXPECT_NE(Log().find("OpProgram 1 again before any wait at offset 12"), std::string::npos) << Log();
  }
  {
    // With a wait between, every run may restart once; a skipping run goes
    // on in normal play after the restart, so it stops at the first line.
    Program p;
    p.Op(OpFlagAdd).U8(TagLocalFlag).U16(1).I32(1);
    p.Op(OpMessage).Text("first").I32(0);
    const int32_t behindLine = p.Here();
    p.Op(OpProgram).I32(1).I32(0);
    p.Op(OpEnd);
    // The block above ended on the title screen; the last check needs the game screen to have been
    // current throughout.
    gApplication.currentScreen = ScreenGame;
    Record().Clear();
    LoadUnchecked(p);
    for (int round = 1; round <= 3; ++round) {
      // Rounds two and three resume at the restart itself, so each adds only once. The wait at the
      // line is what allows the next restart, and the flag keeps counting because a restart does
      // not clear the record.
      engine_->RunUntilWait(RunSkip);
      EXPECT_EQ(Cursor(), behindLine) << round;
      EXPECT_EQ(Record().LocalFlag(1), round + 1) << round;  // the first round adds before and after its restart
    }
    EXPECT_EQ(engine_->runEnded, 0);
    EXPECT_EQ(gApplication.currentScreen, ScreenGame);
  }
}

}  // namespace
