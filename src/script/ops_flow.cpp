// Control flow: jumps and calls, scene records and the replay's end, the
// save record's status texts, the timed wait, the scan to a chosen case and
// the program switches.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "platform/sjis.h"
#include "screens/screen.h"
#include "script/ops_common.h"
#include "script/script_engine.h"
#include "script/script_texts.h"

namespace {

using O = InterpreterOps;

// The depth as the interpreter uses it: a record changed after its load
// may hold more than the stack has, which counts as a full stack.
int CallDepth() {
  const int depth = gSaveDataStore.current.gosubDepth();
  return depth > SaveRecord::kGosubMax ? SaveRecord::kGosubMax : depth;
}

void ShowCallLimit() {
  plat::Get().MessageBox(gApplication.mainWindow, script_texts::kGosubLimit, gApplication.windowTitle.TextOrEmpty(),
                         plat::kMbOk);
}

// The background name into the scene record's 20 bytes: cut on a character
// boundary, terminated, the rest cleared.
void CopySceneBackground(char* field, const char* name) {
  constexpr size_t kSize = SystemDataBlock::kSceneNameSize;
  size_t n = std::strlen(name);
  if (n > kSize - 1) n = sjis::BoundaryAtOrBefore(name, n, kSize - 1);
  std::memcpy(field, name, n);
  std::memset(field + n, 0, kSize - n);
}

void SwitchToScreen(ScriptEngine& e, int id) {
  if (e.services) e.services->FadeOutBgm(3);
  gInputState.ClearInput();
  if (gApplication.SetCurrentScreen(id) == 1) {
    if (Screen* screen = O::CurrentScreen()) screen->Reset();
  }
}

}  // namespace

void O::Call(ScriptEngine& e, int32_t target) {
  SaveRecord& r = gSaveDataStore.current;
  const int depth = CallDepth();
  if (depth >= SaveRecord::kGosubMax) {
    // The stack keeps its ten; the call still goes, but its return will
    // land on the tenth call's return point.
    ShowCallLimit();
  } else {
    r.SetGosubStack(depth, e.codeStream.GetPosition());
    r.SetGosubDepth(static_cast<uint8_t>(depth + 1));
  }
  JumpInside(e, target, "a call");
}

int O::PopCall(ScriptEngine& e) {
  SaveRecord& r = gSaveDataStore.current;
  const int depth = CallDepth();
  if (depth < 1) return 0;
  r.SetGosubDepth(static_cast<uint8_t>(depth - 1));
  JumpInside(e, r.gosubStack(depth - 1), "a return");
  return 1;
}

StepResult O::SceneRecord(ScriptEngine& e, const Instruction& in) {
  const int scene = in.operands[0].value;
  if (scene >= SystemDataBlock::kSceneCount) {
    char line[96];
    std::snprintf(line, sizeof line, "script: scene %d at offset %d is outside 0..99; not recorded", scene,
                  static_cast<int>(in.offset));
    Log(e, line);
  } else if (gSystemData.block.sceneSeen[scene] == 0) {
    // The first start is the one the scene memory replays from: the offset
    // behind the operand, where the scene's content begins.
    SystemDataBlock& b = gSystemData.block;
    const SaveRecord& r = gSaveDataStore.current;
    b.sceneSeen[scene] = 1;
    b.sceneBgm[scene] = r.bgmTrack();
    b.sceneStart[scene] = e.codeStream.GetPosition();
    CopySceneBackground(b.sceneBackground[scene], r.backgroundName());
    gSystemData.Save();
  }
  // In normal play such a scene is reached by a call and returns at once;
  // the scene memory starts it at its recorded offset and plays it.
  if (in.opcode == OpVideoStartAnime && e.playMode == PlayNormal && CallDepth() > 0) PopCall(e);
  return {in.opcode};
}

StepResult O::RecordEnd(ScriptEngine& e, const Instruction& in) {
  if (e.playMode == PlayNormal) return {in.opcode};
  gApplication.SetCurrentScreen(ScreenSceneMemory);
  e.yieldedToScreen = 1;
  return {180, false};
}

StepResult O::Goto(ScriptEngine& e, const Instruction& in) {
  JumpInside(e, in.operands[0].value, "a jump");
  return {in.opcode};
}

StepResult O::Gosub(ScriptEngine& e, const Instruction& in) {
  Call(e, in.operands[0].value);
  return {in.opcode};
}

StepResult O::Return(ScriptEngine& e, const Instruction& in) {
  if (!PopCall(e)) ShowCallLimit();  // nothing to return to: play goes on behind it
  return {in.opcode};
}

StepResult O::SkipStop(ScriptEngine&, const Instruction& in) {
  if (Screen* screen = CurrentScreen()) screen->SetMode(1);
  return {in.opcode};
}

StepResult O::SaveStatus(ScriptEngine& e, const Instruction& in) {
  // The fields cut to 140 and 100 bytes on a character boundary.
  gSaveDataStore.current.SetStatusTitle(e.TextAt(in.operands[0].value));
  gSaveDataStore.current.SetStatusText(e.TextAt(in.operands[1].value));
  return {in.opcode};
}

StepResult O::AutoSave(ScriptEngine&, const Instruction& in) {
  // The automatic save has always gone to slot 0; nothing chooses another.
  gSaveDataStore.SaveSlot(0);
  return {in.opcode};
}

StepResult O::Sleep(ScriptEngine& e, const Instruction& in) {
  int32_t ms = Value(e, in.operands[0]);
  // A negative wait is none, and one beyond the clock's 16-bit wait the
  // longest there is, rather than whatever its low bits happen to be.
  if (ms < 0) ms = 0;
  if (ms > 65535) ms = 65535;
  Screen* screen = CurrentScreen();
  if (screen && screen->GetMode() == 6) {
    gApplication.SetWaitTime(1);
  } else {
    gApplication.timedWaitPending = 1;
    gApplication.SetWaitTime(static_cast<uint16_t>(ms));
  }
  return {in.opcode};
}

StepResult O::MemoryLoad(ScriptEngine& e, const Instruction& in) {
  constexpr int kEntries = static_cast<int>(sizeof e.memoryTable / sizeof e.memoryTable[0]);
  if (e.memoryCursor < 0 || e.memoryCursor >= kEntries) e.memoryCursor = 0;
  const int32_t v = e.memoryTable[e.memoryCursor];
  if (v >= 0) {
    gSaveDataStore.current.SetLocalFlag(289, v);
    ++e.memoryCursor;
  } else {
    gSaveDataStore.current.SetLocalFlag(289, e.memoryTable[0]);
    e.memoryCursor = 1;
  }
  if (e.memoryCursor >= kEntries) e.memoryCursor = 0;
  return {in.opcode};
}

StepResult O::Case(ScriptEngine& e, const Instruction& in) {
  if (in.mode == RunScan && in.operands[0].value == e.wantedCase) return {202, false};
  return {in.opcode};
}

StepResult O::Program(ScriptEngine& e, const Instruction& in) {
  switch (in.operands[0].value) {
    case 0: SwitchToScreen(e, ScreenDemoTitle); break;
    case 1:
      // The new game goes on inside the run that asked for it (RunUntilWait
      // continues in RunNormal). Twice before any wait is a script that
      // restarts itself: end the run rather than spin.
      if (e.restartsThisRun >= 1) {
        EndRun(e, "OpProgram 1 again before any wait", in.offset);
        break;
      }
      ++e.restartsThisRun;
      e.Restart();
      e.restartPending = 1;
      break;
    case 2: gApplication.SetCurrentScreen(ScreenQuit); break;
    case 4: SwitchToScreen(e, ScreenStaffRoom); break;
    default: break;
  }
  return {in.opcode};
}
