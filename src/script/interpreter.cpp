// The interpreter's frame: one step reads the opcode, reads every operand the
// opcode table gives it, lets the instruction act when the run mode allows,
// and then takes one window message and polls input, so the window stays
// responsive through long runs without a wait.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/sjis.h"
#include "screens/screen.h"
#include "script/ops_common.h"
#include "script/script_engine.h"
#include "script/script_texts.h"

namespace {

// A number as the script's text references write it ("@s12", the "N" of an
// alias replacement "sN"): leading blanks, a sign, digits. Digits beyond any
// variable number stop counting, so no text can overflow it.
int ParseNumber(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < 1000000) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

const char* StringVariableOrEmpty(int n) {
  if (n < 0 || n >= SaveRecord::kStringVariableCount) return "";
  return gSaveDataStore.current.StringVariable(n);
}

// Reads the operands of in.info at the cursor, in the table's order and by
// the table's rules of width, so every instruction consumes exactly its own
// bytes in every mode.
void DecodeOperands(ScriptEngine& e, Instruction& in) {
  for (int i = 0; i < in.info->operandCount; ++i) {
    DecodedOperand& op = in.operands[i];
    switch (in.info->operands[i]) {
      case OperandKind::U8: op.value = e.ReadU8(); break;
      case OperandKind::U16:
      case OperandKind::StringVar: op.value = e.ReadU16(); break;
      case OperandKind::I32:
      case OperandKind::TextRef:
      case OperandKind::CodeRef:
      case OperandKind::MessageNumber: op.value = e.ReadI32(); break;
      case OperandKind::FlagRef:
        op.tag = e.ReadU8();
        op.value = e.ReadU16();
        break;
      case OperandKind::ValueOperand:
        op.tag = e.ReadU8();
        op.value = (op.tag == TagLocalFlag || op.tag == TagGlobalFlag) ? e.ReadU16() : e.ReadI32();
        break;
      case OperandKind::StrOperand:
        op.tag = e.ReadU8();
        op.value = op.tag == TagStringVar ? e.ReadU16() : e.ReadI32();
        break;
      case OperandKind::ChoiceList:
        in.choiceCount = e.ReadU8();
        for (int c = 0; c < in.choiceCount; ++c) in.choices[c] = e.ReadI32();
        break;
    }
  }
}

// The running-scenario window follows the line of the instruction being
// run: the line map's entry for the offset behind the opcode byte, shown in
// the twelfth of the 26 fields. Without the window there is nothing to show,
// and the search over the map is not made.
void UpdateScenarioWindow(ScriptEngine& e, int32_t cursor) {
  if (e.scenarioWindow == plat::kNoWindow) return;
  int64_t line = -1;
  for (int i = 0; i < ScriptEngine::kMaxLineEntries; ++i) {
    const int32_t offset = e.lineEntries[i].codeOffset;
    if (offset == 0) break;
    if (offset == cursor) {
      line = e.lineEntries[i].line;
      break;
    }
  }
  if (line < 0) return;
  for (int j = 0; j < ScriptEngine::kScenarioLineCount; ++j) {
    const int64_t k = line - 11 + j;
    if (k < 0 || k >= ScriptEngine::kMaxSourceLines) continue;
    const char* text = e.sourceLines[k] ? e.sourceLines[k] : " ";
    e.interpreterServices->SetScenarioLine(e.scenarioWindow, e.scenarioLineIds[j], text);
  }
}

StepResult Act(ScriptEngine& e, const Instruction& in) {
  using O = InterpreterOps;
  switch (in.opcode) {
    case OpRecordStart:
    case OpVideoStartAnime: return O::SceneRecord(e, in);
    case OpRecordEnd: return O::RecordEnd(e, in);
    case OpGoto: return O::Goto(e, in);
    case OpGosub: return O::Gosub(e, in);
    case OpReturn: return O::Return(e, in);
    case OpSkipStop: return O::SkipStop(e, in);
    case OpSaveStatus: return O::SaveStatus(e, in);
    case OpAutoSave: return O::AutoSave(e, in);
    case OpAlias:
      e.AddAliasLogged(e.TextAt(in.operands[0].value), e.TextAt(in.operands[1].value));
      return {in.opcode};
    case OpFlagAdd:
    case OpFlagSub:
    case OpFlagMul:
    case OpFlagDiv:
    case OpFlagExc:
    case OpFlagSet: return O::FlagArithmetic(e, in);
    case OpStringSet:
    case OpS2SSet:
    case OpS2SConnect:
    case OpS2TextConnect: return O::StringOp(e, in);
    case OpFlagRand: return O::FlagRandom(e, in);
    case OpFlagCg: return O::FlagCg(e, in);
    case OpJumpIfFlagEq:
    case OpJumpIfFlagNe:
    case OpJumpIfFlagLt:
    case OpJumpIfFlagGt:
    case OpJumpIfFlagLe:
    case OpJumpIfFlagGe:
    case OpGosubIfFlagEq:
    case OpGosubIfFlagNe:
    case OpGosubIfFlagLt:
    case OpGosubIfFlagGt:
    case OpGosubIfFlagLe:
    case OpGosubIfFlagGe: return O::FlagCompare(e, in);
    case OpF2FAdd:
    case OpF2FSub:
    case OpF2FMul:
    case OpF2FDiv:
    case OpF2FExc:
    case OpF2FSet: return O::FlagToFlag(e, in);
    case OpF2FRand: return O::FlagToFlagRandom(e, in);
    case OpJumpIfFlagsEq:
    case OpJumpIfFlagsNe:
    case OpJumpIfFlagsLt:
    case OpJumpIfFlagsGt:
    case OpJumpIfFlagsLe:
    case OpJumpIfFlagsGe: return O::FlagsCompare(e, in);
    case OpTimeGet:
    case OpGetSEPPlayNow:
    case OpConfigGetEffect:
    case OpSkipGet:
    case OpCtrlGet: return O::ValueQuery(e, in);
    case OpSaveGetDate:
    case OpSaveGetTitle:
    case OpSaveGetMemo: return O::SaveSlotQuery(e, in);
    case OpMemoryLoad: return O::MemoryLoad(e, in);
    case OpSleep: return O::Sleep(e, in);
    case OpCase: return O::Case(e, in);
    case OpProgram: return O::Program(e, in);
    default:
      // The pictures, sounds, movies, effects, texts, messages, choices and
      // waits act through their own parts; their operands are read already.
      return {in.opcode};
  }
}

}  // namespace

InterpreterServices* DefaultInterpreterServices() {
  static InterpreterServices* const services = new InterpreterServices;
  return services;
}

// ---------------------------------------------------------------- step

uint8_t ScriptEngine::Step(ScriptRunMode mode) {
  yieldedToScreen = 0;
  if (runEnded) {
    yieldedToScreen = 1;
    return 180;
  }
  const int32_t at = codeStream.GetPosition();
  if (!codeStream.GetData() || at < kScenarioCodeStart || at >= codeEnd) {
    EndRun("reached the end of the code", at);
    return 180;
  }
  SaveRecord& record = gSaveDataStore.current;
  record.SetResumeAtOnce(0);
  record.SetScriptPosition(at);
  interpreterServices->ForgetWaitCursor();

  // Only the operand slots are set per step: the choice list is filled as
  // far as its count, and clearing it every step would cost more than the
  // instruction itself.
  Instruction in;
  in.offset = at;
  in.mode = mode;
  in.opcode = ReadU8();
  in.info = FindOpcode(in.opcode);
  if (debugDisplay == 1) UpdateScenarioWindow(*this, codeStream.GetPosition());

  if (in.opcode == OpEnd) {
    EndRun("OpEnd", at);
    return 180;
  }
  // An opcode the table does not define reads nothing and does nothing.
  if (in.info) DecodeOperands(*this, in);
  if (readPastCode) {
    readPastCode = 0;
    EndRun("read past the code", at);
    return 180;
  }

  StepResult result{in.opcode, true};
  if (in.info && ActsIn(in.info, mode)) result = Act(*this, in);
  if (runEnded) {
    yieldedToScreen = 1;
    return 180;
  }
  if (!result.tail) return result.code;

  // The common tail: at most one waiting message, then the input poll; any
  // input while the game screen skips ends the skip at this instruction.
  plat::Message message;
  if (plat::Get().PeekMessage(&message)) plat::Get().DispatchMessage(message);
  gInputState.Update();
  if (gInputState.HasInput()) {
    Screen* screen = InterpreterOps::CurrentScreen();
    if (screen && screen->GetMode() == 6) screen->SetMode(1);
  }
  return result.code;
}

// ---------------------------------------------------------------- readers

int32_t ScriptEngine::ReadValue() {
  DecodedOperand op;
  op.tag = ReadU8();
  op.value = (op.tag == TagLocalFlag || op.tag == TagGlobalFlag) ? ReadU16() : ReadI32();
  return InterpreterOps::Value(*this, op);
}

int ScriptEngine::CheckFlagIndex(uint16_t index) {
  if (index < SaveRecord::kLocalFlagCount) return 1;
  char number[64];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(index));
  std::string line = script_texts::kFlagNumberOpen;
  line += number;
  line += script_texts::kFlagNumberClose;
  // The compiler's line mark would name a line of its own last compile; the
  // instruction's offset is what finds the place in a running scenario.
  std::snprintf(number, sizeof number, " (offset %d)", static_cast<int>(gSaveDataStore.current.scriptPosition()));
  line += number;
  LogLine(line.c_str());
  return 0;
}

const char* ScriptEngine::ResolveTextOperand(const char* text) {
  if (!text) return "";
  if (text[0] != '@') return text;
  if (text[1] == 's') return StringVariableOrEmpty(ParseNumber(text + 2));
  if (text[1] != '{') return text;

  // The alias name runs to the closing brace, a character at a time: a
  // brace byte may be the second half of a double-byte character. Names
  // longer than the buffer are cut there; no alias is that long anyway.
  char name[256];
  size_t n = 0;
  const char* p = text + 2;
  while (*p && *p != '}') {
    const size_t width = (sjis::IsLeadByte(*p) && p[1]) ? 2 : 1;
    if (n + width > sizeof name - 1) break;
    std::memcpy(name + n, p, width);
    n += width;
    p += width;
  }
  name[n] = '\0';
  const char* replacement = ResolveAlias(name);
  // A name that is no alias names no variable. The replacement names it as
  // "sN": its first character is the letter, the number follows.
  if (!replacement || replacement == name || !replacement[0]) return "";
  return StringVariableOrEmpty(ParseNumber(replacement + 1));
}

// ---------------------------------------------------------------- shared

FlagStore InterpreterOps::StoreOf(uint8_t tag, bool comparison) {
  if (tag == TagGlobalFlag) return FlagStore::Global;
  if (comparison && tag == TagCgSeen) return FlagStore::CgSeen;
  if (comparison && tag == TagSceneSeen) return FlagStore::SceneSeen;
  return FlagStore::Local;
}

int32_t InterpreterOps::FlagValue(FlagStore store, int index) {
  if (index < 0) return 0;
  const SystemDataBlock& b = gSystemData.block;
  switch (store) {
    case FlagStore::Local: return gSaveDataStore.current.LocalFlag(index);
    case FlagStore::Global: return index < SystemDataBlock::kGlobalFlagCount ? b.GlobalFlags[index] : 0;
    case FlagStore::CgSeen: return index < SystemDataBlock::kCgCount ? b.CgSeenFlags[index] : 0;
    case FlagStore::SceneSeen: return index < SystemDataBlock::kSceneCount ? b.sceneSeen[index] : 0;
  }
  return 0;
}

int InterpreterOps::SetFlag(FlagStore store, int index, int32_t value) {
  if (index < 0 || index >= SaveRecord::kLocalFlagCount) return 0;
  if (store == FlagStore::Global) {
    gSystemData.block.GlobalFlags[index] = value;
    return 1;
  }
  if (store != FlagStore::Local) return 0;
  gSaveDataStore.current.SetLocalFlag(index, value);
  return 1;
}

int32_t InterpreterOps::Value(ScriptEngine& e, const DecodedOperand& op) {
  if (op.tag != TagLocalFlag && op.tag != TagGlobalFlag) return op.value;
  if (!e.CheckFlagIndex(static_cast<uint16_t>(op.value))) return 0;
  return FlagValue(StoreOf(op.tag, false), op.value);
}

Screen* InterpreterOps::CurrentScreen() { return gApplication.GetScreen(gApplication.currentScreen); }

void InterpreterOps::JumpInside(ScriptEngine& e, int32_t target, const char* what) {
  if (target >= kScenarioCodeStart && target < e.codeEnd) {
    e.JumpTo(target);
    return;
  }
  char why[96];
  std::snprintf(why, sizeof why, "%s to %d, outside the code,", what, static_cast<int>(target));
  e.EndRun(why, gSaveDataStore.current.scriptPosition());
}

void InterpreterOps::Log(ScriptEngine& e, const char* text) { e.LogLine(text); }

void InterpreterOps::EndRun(ScriptEngine& e, const char* why, int32_t offset) { e.EndRun(why, offset); }
