// The interpreter's inside, shared by interpreter.cpp and the ops_*.cpp
// handler files: one decoded instruction, and the handlers that act on it.
//
// Step reads every operand of an instruction through the opcode table before
// anything acts, whatever the mode, so no handler can read one byte too many
// or too few: a handler sees only values already read. The cursor then
// stands on the next opcode, which is where a call returns to and where a
// scene record starts.
#pragma once

#include <cstdint>

#include "script/opcodes.h"

class ScriptEngine;
class Screen;

// One operand as read. FlagRef: tag and u16 index. ValueOperand: tag, and the
// u16 flag index after tags 62 and 63, else the i32. StrOperand: tag, and
// the u16 variable after tag 68, else the TextRef. Every other kind: value.
struct DecodedOperand {
  uint8_t tag = 0;
  int32_t value = 0;
};

struct Instruction {
  static constexpr int kMaxChoices = 255;

  int32_t offset = 0;  // of the opcode byte
  uint8_t opcode = 0;
  int mode = RunNormal;
  const OpcodeInfo* info = nullptr;
  DecodedOperand operands[kMaxOperands];
  int choiceCount = 0;
  int32_t choices[kMaxChoices];  // the first choiceCount are set
};

// What a handler tells Step: the code to return, and whether the common
// tail (one window message, the input poll) runs first.
struct StepResult {
  uint8_t code = 0;
  bool tail = true;
};

// Which store a flag reference selects. Only the conditional jumps and calls
// on one flag (37 to 48) reach the CG-seen and scene-seen tables; every
// other tag there, and every tag but '?' elsewhere, means a local flag.
enum class FlagStore : uint8_t { Local, Global, CgSeen, SceneSeen };

struct InterpreterOps {
  // The store of a FlagRef's tag; `comparison` for 37 to 48.
  static FlagStore StoreOf(uint8_t tag, bool comparison);
  // The flag's value; 0 for an index outside its store (600 CG flags, 100
  // scenes, 800 local or global flags).
  static int32_t FlagValue(FlagStore store, int index);
  // Writes a local or global flag with an index below 800: 1 when written.
  static int SetFlag(FlagStore store, int index, int32_t value);
  // The value of a ValueOperand as read (a flag index the stores do not have
  // is logged and reads 0).
  static int32_t Value(ScriptEngine& e, const DecodedOperand& op);
  // The current screen, or null.
  static Screen* CurrentScreen();
  // A jump that must stay in the code: outside [12, end) it ends the run.
  static void JumpInside(ScriptEngine& e, int32_t target, const char* what);
  // One line in the engine's log.
  static void Log(ScriptEngine& e, const char* text);
  static void EndRun(ScriptEngine& e, const char* why, int32_t offset);

  // ops_flags.cpp: 25 to 61, the value queries 128, 129, 159 to 161, the
  // string variables 31 to 34 and the save-slot queries 156 to 158.
  static StepResult FlagArithmetic(ScriptEngine& e, const Instruction& in);
  static StepResult FlagRandom(ScriptEngine& e, const Instruction& in);
  static StepResult FlagCg(ScriptEngine& e, const Instruction& in);
  static StepResult FlagCompare(ScriptEngine& e, const Instruction& in);
  static StepResult FlagToFlag(ScriptEngine& e, const Instruction& in);
  static StepResult FlagToFlagRandom(ScriptEngine& e, const Instruction& in);
  static StepResult FlagsCompare(ScriptEngine& e, const Instruction& in);
  static StepResult ValueQuery(ScriptEngine& e, const Instruction& in);
  static StepResult StringOp(ScriptEngine& e, const Instruction& in);
  static StepResult SaveSlotQuery(ScriptEngine& e, const Instruction& in);

  // ops_flow.cpp: scenes, calls, program switches, waits, the scan.
  static StepResult SceneRecord(ScriptEngine& e, const Instruction& in);
  static StepResult RecordEnd(ScriptEngine& e, const Instruction& in);
  static StepResult Goto(ScriptEngine& e, const Instruction& in);
  static StepResult Gosub(ScriptEngine& e, const Instruction& in);
  static StepResult Return(ScriptEngine& e, const Instruction& in);
  static StepResult SkipStop(ScriptEngine& e, const Instruction& in);
  static StepResult SaveStatus(ScriptEngine& e, const Instruction& in);
  static StepResult AutoSave(ScriptEngine& e, const Instruction& in);
  static StepResult Sleep(ScriptEngine& e, const Instruction& in);
  static StepResult MemoryLoad(ScriptEngine& e, const Instruction& in);
  static StepResult Case(ScriptEngine& e, const Instruction& in);
  static StepResult Program(ScriptEngine& e, const Instruction& in);

  // A call to target with the return offset behind the instruction (the
  // cursor): the stack's limit shows the message box and still jumps.
  static void Call(ScriptEngine& e, int32_t target);
  // Pops the call stack and jumps there: 1, or 0 (nothing done) when empty.
  static int PopCall(ScriptEngine& e);
};
