// Calls and their limit, scene records and the replay's end, the timed wait,
// the program switches, CG marks and the automatic save.
#include <gtest/gtest.h>

#include <string>

#include "interpreter_fixture.h"
#include "platform/sjis.h"
#include "script/script_texts.h"

namespace {

using interp_test::InterpreterTest;
using interp_test::Program;

class FlowTest : public InterpreterTest {};

TEST_F(FlowTest, ElevenNestedCallsAndAReturnWithNoCall) {
  // main calls A1, each Ai calls A(i+1) and then returns; A11 adds and
  // returns. The call from A10 is the eleventh.
  Program p;
  p.Op(OpGosub).I32(18);  // 12
  p.Op(OpKeyWait);        // 17
  for (int i = 1; i <= 10; ++i) p.Op(OpGosub).I32(18 + 6 * i).Op(OpReturn);  // A1 at 18 .. A10 at 72
  p.Op(OpFlagAdd).U8(TagLocalFlag).U16(1).I32(1).Op(OpReturn);               // A11 at 78
  const int32_t lone = p.Here();
  p.Op(OpReturn).Op(OpKeyWait).Op(OpEnd);
  gApplication.windowTitle.Assign("title");
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  ASSERT_EQ(Boxes(), 1u);  // the eleventh call
  EXPECT_EQ(platform_->MessageBoxes()[0].textSjis, script_texts::kGosubLimit);
  EXPECT_EQ(platform_->MessageBoxes()[0].captionSjis, "title");
  EXPECT_EQ(sjis::ToUtf8(script_texts::kGosubLimit), "GOSUBで飛べる限界を超えました");
  // The eleventh call was still made; its return went to the tenth call's
  // return point, and the returns unwound from there to main's key wait.
  EXPECT_EQ(Record().LocalFlag(1), 1);
  EXPECT_EQ(Record().gosubDepth(), 0);
  EXPECT_EQ(Cursor(), 18);

  // A return with no call: the box, and play goes on behind it.
  engine_->JumpTo(lone);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(Boxes(), 2u);
  EXPECT_EQ(Cursor(), lone + 2);
  EXPECT_EQ(engine_->runEnded, 0);
  gApplication.windowTitle.Assign("");
}

TEST_F(FlowTest, AStackDeeperThanTheRecordHoldsIsClampedAtLoad) {
  Program p;
  p.Op(OpReturn);            // 12
  p.Op(OpKeyWait);           // 13
  p.Op(OpKeyWait);           // 14
  p.Op(OpEnd);
  ASSERT_EQ(gSaveDataStore.ClearSlot(4), 1);  // the slots in memory are the ones a load reads
  SaveRecord& slot = gSaveDataStore.slots[4];
  slot.SetUsed(1);
  slot.SetGosubDepth(200);
  slot.SetGosubStack(9, 14);
  ASSERT_EQ(gSaveDataStore.LoadSlot(4), 1);
  EXPECT_EQ(Record().gosubDepth(), 10);
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(Cursor(), 15);  // returned to the tenth entry
  EXPECT_EQ(Record().gosubDepth(), 9);
  EXPECT_EQ(Boxes(), 0u);

  // A depth beyond ten that reaches the interpreter anyway counts as full.
  Record().SetGosubDepth(200);
  Program q;
  q.Op(OpGosub).I32(18).Op(OpKeyWait).Op(OpKeyWait).Op(OpEnd);  // 12, 17, 18
  LoadUnchecked(q);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(Cursor(), 19);
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_EQ(Record().gosubDepth(), 200);
}

TEST_F(FlowTest, SceneRecordsAreMadeOnceAndBoundToTheirTables) {
  // 19 single bytes then a double-byte character that would end at byte 21.
  Record().SetBackgroundName((std::string(18, 'b') + "\x88\x9f" + "rest").c_str());
  Record().SetBgmTrack(12);
  Program p;
  p.Op(OpRecordStart).U8(3);
  const int32_t content = p.Here();
  p.Op(OpRecordStart).U8(3);  // seen: changes nothing
  p.Op(OpRecordStart).U8(150);
  p.Op(OpRecordStart).U8(99);
  p.Op(OpKeyWait).Op(OpEnd);
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(System().sceneSeen[3], 1);
  EXPECT_EQ(System().sceneStart[3], content);
  EXPECT_EQ(System().sceneBgm[3], 12);
  EXPECT_EQ(std::string(System().sceneBackground[3]), std::string(18, 'b'));
  EXPECT_EQ(System().sceneBackground[3][19], '\0');
  EXPECT_EQ(System().sceneSeen[99], 1);
  EXPECT_NE(Log().find("scene 150"), std::string::npos) << Log();
  EXPECT_TRUE(Exists("vn_system.dat"));
}

TEST_F(FlowTest, AnimatedSceneStartsReturnOutsideReplaysAndRecordEndsEndReplays) {
  Program p;
  p.Op(OpGosub).I32(18);                      // 12
  p.Op(OpKeyWait);                            // 17
  p.Op(OpVideoStartAnime).U8(5);              // 18
  p.Op(OpFlagSet).U8(TagLocalFlag).U16(1).I32(1);
  p.Op(OpRecordEnd);
  p.Op(OpKeyWait).Op(OpEnd);
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(Cursor(), 18);  // recorded, then straight back behind the call
  EXPECT_EQ(System().sceneStart[5], 20);
  EXPECT_EQ(Record().LocalFlag(1), 0);

  // The scene memory plays it from its start; the record end leads back.
  engine_->SetReplayMode(PlaySceneReplay);
  engine_->JumpTo(18);
  Record().SetGosubDepth(0);
  EXPECT_EQ(engine_->Step(RunNormal), OpVideoStartAnime);
  EXPECT_EQ(engine_->Step(RunNormal), OpFlagSet);
  EXPECT_EQ(engine_->Step(RunNormal), 180);
  EXPECT_EQ(gApplication.currentScreen, ScreenSceneMemory);
  EXPECT_EQ(engine_->yieldedToScreen, 1);
  EXPECT_EQ(Record().LocalFlag(1), 1);

  // Outside a replay the record end is nothing.
  engine_->SetReplayMode(PlayNormal);
  gApplication.currentScreen = ScreenGame;
  engine_->JumpTo(28);
  EXPECT_EQ(engine_->Step(RunNormal), OpRecordEnd);
  EXPECT_EQ(gApplication.currentScreen, ScreenGame);
}

TEST_F(FlowTest, SleepClampsItsTimeAndSkipsShort) {
  const struct {
    int32_t ms;
    int skipMode;
    uint32_t wait;
    uint8_t pending;
  } cases[] = {
      {100, 1, 100, 1}, {-1, 1, 0, 1}, {70000, 1, 65535, 1}, {65536 + 100, 1, 65535, 1}, {100, 6, 1, 0},
  };
  for (const auto& c : cases) {
    Program p;
    p.Op(OpSleep).U8(TagImmediate).I32(c.ms);
    p.Op(OpEnd);
    gApplication.timedWaitPending = 0;
    gApplication.waitDeadline = 0;
    Game()->mode = c.skipMode;
    LoadUnchecked(p);
    const uint32_t now = platform_->Now();
    engine_->RunUntilWait(RunNormal);
    EXPECT_EQ(Cursor(), 18) << c.ms;
    EXPECT_EQ(gApplication.waitDeadline - now, c.wait) << c.ms;
    EXPECT_EQ(gApplication.timedWaitPending, c.pending) << c.ms;
  }
  // The time may come from a flag.
  Record().SetLocalFlag(2, 250);
  Game()->mode = 1;
  Program p;
  p.Op(OpSleep).U8(TagLocalFlag).U16(2).Op(OpEnd);
  LoadUnchecked(p);
  const uint32_t now = platform_->Now();
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(gApplication.waitDeadline - now, 250u);
}

TEST_F(FlowTest, ProgramSwitchesAndSkipStop) {
  const struct {
    int32_t action;
    int screen;
    int resets;
  } cases[] = {{0, ScreenDemoTitle, 1}, {2, ScreenQuit, 0}, {4, ScreenStaffRoom, 1}, {3, ScreenGame, 0},
               {-7, ScreenGame, 0}};
  for (const auto& c : cases) {
    Program p;
    p.Op(OpProgram).I32(c.action).I32(99);
    p.Op(OpEnd);
    gApplication.currentScreen = ScreenGame;
    for (int id : {ScreenDemoTitle, ScreenStaffRoom}) ScreenAt(id)->resets = 0;
    gInputState.code = InputLeftClick;
    LoadUnchecked(p);
    EXPECT_EQ(engine_->Step(RunNormal), OpProgram);
    EXPECT_EQ(gApplication.currentScreen, c.screen) << c.action;
    if (c.screen != ScreenQuit && c.screen != ScreenGame) {
      EXPECT_EQ(ScreenAt(c.screen)->resets, c.resets) << c.action;
      EXPECT_EQ(gInputState.code, InputNone) << c.action;
    }
    EXPECT_EQ(Cursor(), 21) << c.action;
  }

  Program p;
  p.Op(OpSkipStop).Op(OpEnd);
  gApplication.currentScreen = ScreenGame;
  Game()->mode = 6;
  LoadUnchecked(p);
  engine_->Step(RunScan);  // acts in every mode
  EXPECT_EQ(Game()->mode, 1);
}

TEST_F(FlowTest, CgMarksOutsideReplaysAndTheAutomaticSaveGoesToSlotZero) {
  Program p;
  p.Op(OpFlagCg).U8(7).Op(OpFlagCg).U8(255).Op(OpKeyWait).Op(OpEnd);
  engine_->SetReplayMode(PlaySceneReplay);
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(System().CgSeenFlags[7], 0);
  EXPECT_FALSE(Exists("vn_system.dat"));
  engine_->SetReplayMode(PlayNormal);
  LoadUnchecked(p);
  engine_->RunUntilWait(RunNormal);
  EXPECT_EQ(System().CgSeenFlags[7], 1);
  EXPECT_EQ(System().CgSeenFlags[255], 1);
  EXPECT_TRUE(Exists("vn_system.dat"));

  Program q;
  q.Op(OpFlagSet).U8(TagLocalFlag).U16(40).I32(41).Op(OpAutoSave).Op(OpKeyWait).Op(OpEnd);
  gApplication.autoSaveSlot = 0;
  LoadUnchecked(q);
  engine_->RunUntilWait(RunNormal);
  EXPECT_TRUE(Exists("vn_save.sav"));
  EXPECT_EQ(gSaveDataStore.slots[0].LocalFlag(40), 41);
}

}  // namespace
