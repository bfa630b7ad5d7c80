// Flags, string variables and the queries that fill them.
//
// Flag arithmetic never overflows: Add, Sub and Mul wrap as 32-bit two's
// complement (done in uint32), Div and Exc truncate toward zero with the
// remainder taking the dividend's sign, INT_MIN / -1 stays INT_MIN and
// INT_MIN % -1 is 0, and a divisor of 0 leaves the flag as it was. The
// random ranges are worked out in 64 bits, so lo and hi at the ends of the
// i32 range give a range rather than an overflow.
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "platform/platform.h"
#include "screens/screen.h"
#include "script/ops_common.h"
#include "script/script_engine.h"

namespace {

using O = InterpreterOps;

enum class Arith { Add, Sub, Mul, Div, Exc, Set };

// 0 when the operation leaves the flag alone (a divisor of 0).
int Apply(Arith op, int32_t a, int32_t b, int32_t* out) {
  const uint32_t ua = static_cast<uint32_t>(a);
  const uint32_t ub = static_cast<uint32_t>(b);
  switch (op) {
    case Arith::Add: *out = static_cast<int32_t>(ua + ub); return 1;
    case Arith::Sub: *out = static_cast<int32_t>(ua - ub); return 1;
    case Arith::Mul: *out = static_cast<int32_t>(ua * ub); return 1;
    case Arith::Div:
      if (b == 0) return 0;
      *out = (a == INT32_MIN && b == -1) ? INT32_MIN : a / b;
      return 1;
    case Arith::Exc:
      if (b == 0) return 0;
      *out = b == -1 ? 0 : a % b;
      return 1;
    case Arith::Set: *out = b; return 1;
  }
  return 0;
}

// Signed 32-bit comparison, in opcode order: =, !=, <, >, <=, >=.
bool Holds(int which, int32_t a, int32_t b) {
  switch (which) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a > b;
    case 4: return a <= b;
    default: return a >= b;
  }
}

// lo + rand() mod range, the range at least 1. The sum stays within
// [lo, lo + range - 1], which the callers keep inside the i32 range.
int32_t RandomFrom(int32_t lo, int64_t range) {
  if (range <= 0) range = 1;
  return static_cast<int32_t>(lo + static_cast<int64_t>(plat::Random()) % range);
}

void Notice(ScriptEngine& e, const DecodedOperand& flag) {
  if (e.debugDisplay == 1) e.interpreterServices->OnFlagChanged(flag.tag, flag.value);
}

// A script write of a global flag is kept at once: a crash or a closed
// window must not lose what the player has seen.
void SaveIfGlobal(const DecodedOperand& flag) {
  if (flag.tag == TagGlobalFlag) gSystemData.Save();
}

void AppendFlowHistory(int index) {
  SaveRecord& r = gSaveDataStore.current;
  const int32_t count = r.flowHistoryCount();
  if (count < 0 || count >= SaveRecord::kFlowHistoryMax) return;  // full: no more entries
  r.SetFlowHistory(count, index);
  r.SetFlowHistoryCount(count + 1);
}

// Both indices of a flag-to-flag instruction, each logged when refused.
bool BothIndicesValid(ScriptEngine& e, const DecodedOperand& a, const DecodedOperand& b) {
  const int okA = e.CheckFlagIndex(static_cast<uint16_t>(a.value));
  const int okB = e.CheckFlagIndex(static_cast<uint16_t>(b.value));
  return okA && okB;
}

void SetStringVariableLogged(ScriptEngine& e, int n, const char* text) {
  if (n < 0 || n >= SaveRecord::kStringVariableCount) {
    char line[96];
    std::snprintf(line, sizeof line, "script: string variable %d is outside 0..%d; nothing written", n,
                  SaveRecord::kStringVariableCount - 1);
    O::Log(e, line);
    return;
  }
  gSaveDataStore.current.SetStringVariable(n, text);  // cut to 100 bytes on a character boundary
}

const char* StringVariableOrEmpty(int n) {
  if (n < 0 || n >= SaveRecord::kStringVariableCount) return "";
  return gSaveDataStore.current.StringVariable(n);
}

}  // namespace

StepResult O::FlagArithmetic(ScriptEngine& e, const Instruction& in) {
  const DecodedOperand& flag = in.operands[0];
  const int32_t n = in.operands[1].value;
  if (!e.CheckFlagIndex(static_cast<uint16_t>(flag.value))) return {in.opcode};
  const FlagStore store = StoreOf(flag.tag, false);
  const Arith op = static_cast<Arith>(in.opcode - OpFlagAdd);
  int32_t value = 0;
  if (!Apply(op, FlagValue(store, flag.value), n, &value)) return {in.opcode};
  SetFlag(store, flag.value, value);
  // Flags from 101 up are the story's branch points: whatever the tag, a
  // set also reaches the global flag (kept with the next save of the system
  // data) and the flowchart's history.
  if (op == Arith::Set && flag.value >= 101) {
    gSystemData.block.GlobalFlags[flag.value] = n;
    AppendFlowHistory(flag.value);
  }
  Notice(e, flag);
  SaveIfGlobal(flag);
  return {in.opcode};
}

StepResult O::FlagRandom(ScriptEngine& e, const Instruction& in) {
  const DecodedOperand& flag = in.operands[0];
  if (!e.CheckFlagIndex(static_cast<uint16_t>(flag.value))) return {in.opcode};
  const int32_t lo = in.operands[1].value;
  const int32_t hi = in.operands[2].value;
  SetFlag(StoreOf(flag.tag, false), flag.value, RandomFrom(lo, static_cast<int64_t>(hi) - lo + 1));
  Notice(e, flag);
  SaveIfGlobal(flag);
  return {in.opcode};
}

StepResult O::FlagCg(ScriptEngine& e, const Instruction& in) {
  const int cg = in.operands[0].value;
  // A replay shows CGs already seen; it must not mark new ones.
  if (e.playMode != PlayNormal || cg >= SystemDataBlock::kCgCount) return {in.opcode};
  if (gSystemData.block.CgSeenFlags[cg] == 0) {
    gSystemData.block.CgSeenFlags[cg] = 1;
    gSystemData.Save();
  }
  return {in.opcode};
}

StepResult O::FlagCompare(ScriptEngine& e, const Instruction& in) {
  const DecodedOperand& flag = in.operands[0];
  if (!e.CheckFlagIndex(static_cast<uint16_t>(flag.value))) return {in.opcode};
  const int32_t value = FlagValue(StoreOf(flag.tag, true), flag.value);
  const int which = (in.opcode - OpJumpIfFlagEq) % 6;
  if (!Holds(which, value, in.operands[1].value)) return {in.opcode};
  const int32_t target = in.operands[2].value;
  if (in.opcode <= OpJumpIfFlagGe) {
    JumpInside(e, target, "a conditional jump");
  } else {
    Call(e, target);
  }
  return {in.opcode};
}

StepResult O::FlagToFlag(ScriptEngine& e, const Instruction& in) {
  const DecodedOperand& a = in.operands[0];
  const DecodedOperand& b = in.operands[1];
  if (!BothIndicesValid(e, a, b)) return {in.opcode};
  const FlagStore storeA = StoreOf(a.tag, false);
  const Arith op = static_cast<Arith>(in.opcode - OpF2FAdd);
  int32_t value = 0;
  if (!Apply(op, FlagValue(storeA, a.value), FlagValue(StoreOf(b.tag, false), b.value), &value)) return {in.opcode};
  SetFlag(storeA, a.value, value);
  Notice(e, a);
  SaveIfGlobal(a);
  return {in.opcode};
}

StepResult O::FlagToFlagRandom(ScriptEngine& e, const Instruction& in) {
  const DecodedOperand& a = in.operands[0];
  const int32_t lo = in.operands[1].value;
  const DecodedOperand& b = in.operands[2];
  if (!BothIndicesValid(e, a, b)) return {in.opcode};
  // The range is b - lo, without the + 1 of FlagRand: lo = 5, b = 10 gives 5..9.
  const int64_t range = static_cast<int64_t>(FlagValue(StoreOf(b.tag, false), b.value)) - lo;
  SetFlag(StoreOf(a.tag, false), a.value, RandomFrom(lo, range));
  Notice(e, a);
  SaveIfGlobal(a);
  return {in.opcode};
}

StepResult O::FlagsCompare(ScriptEngine& e, const Instruction& in) {
  const DecodedOperand& a = in.operands[0];
  const DecodedOperand& b = in.operands[1];
  if (!BothIndicesValid(e, a, b)) return {in.opcode};  // a refused index compares false
  const int32_t va = FlagValue(StoreOf(a.tag, false), a.value);
  const int32_t vb = FlagValue(StoreOf(b.tag, false), b.value);
  if (Holds(in.opcode - OpJumpIfFlagsEq, va, vb)) JumpInside(e, in.operands[2].value, "a conditional jump");
  return {in.opcode};
}

StepResult O::ValueQuery(ScriptEngine& e, const Instruction& in) {
  const DecodedOperand& flag = in.operands[0];
  if (!e.CheckFlagIndex(static_cast<uint16_t>(flag.value))) return {in.opcode};
  int32_t value = 0;
  switch (in.opcode) {
    case OpTimeGet: value = static_cast<int32_t>(plat::Get().Now()); break;
    case OpGetSEPPlayNow: value = e.interpreterServices->IsSePlaying() ? 1 : 0; break;
    case OpConfigGetEffect: value = gSystemData.block.TransitionMode; break;
    case OpSkipGet: {
      Screen* screen = CurrentScreen();
      value = (screen && screen->GetMode() == 6) ? 1 : 0;
      break;
    }
    default: value = gInputState.GetInput() == InputState::kCtrlKey ? 1 : 0; break;
  }
  SetFlag(StoreOf(flag.tag, false), flag.value, value);
  SaveIfGlobal(flag);
  return {in.opcode};
}

StepResult O::StringOp(ScriptEngine& e, const Instruction& in) {
  const int target = in.operands[0].value;
  const int32_t source = in.operands[1].value;
  switch (in.opcode) {
    case OpStringSet: SetStringVariableLogged(e, target, e.TextAt(source)); break;
    case OpS2SSet: SetStringVariableLogged(e, target, StringVariableOrEmpty(source)); break;
    default: {
      // At most 100 bytes of the variable and 999 of the text: the joined
      // text fits, and the store cuts it to 100 on a character boundary.
      const char* tail = in.opcode == OpS2SConnect ? StringVariableOrEmpty(source) : e.TextAt(source);
      char joined[SaveRecord::kStringVariableSize + 1000];
      const size_t headLength = std::strlen(StringVariableOrEmpty(target));
      std::memcpy(joined, StringVariableOrEmpty(target), headLength);
      size_t tailLength = std::strlen(tail);
      if (tailLength > sizeof joined - 1 - headLength) tailLength = sizeof joined - 1 - headLength;
      std::memcpy(joined + headLength, tail, tailLength);
      joined[headLength + tailLength] = '\0';
      SetStringVariableLogged(e, target, joined);
      break;
    }
  }
  return {in.opcode};
}

StepResult O::SaveSlotQuery(ScriptEngine& e, const Instruction& in) {
  const int target = in.operands[0].value;
  const int32_t slot = in.operands[1].value;
  if (slot < 0 || slot >= SaveDataStore::kSlotCount) {
    SetStringVariableLogged(e, target, "");
    return {in.opcode};
  }
  const SaveRecord& r = gSaveDataStore.slots[slot];
  switch (in.opcode) {
    case OpSaveGetDate: {
      // Always 16 characters: each field keeps as many digits as it has room for.
      char date[32];
      std::snprintf(date, sizeof date, "%04u/%02u/%02u %02u:%02u", static_cast<unsigned>(r.saveYear() % 10000u),
                    static_cast<unsigned>(r.saveMonth() % 100u), static_cast<unsigned>(r.saveDay() % 100u),
                    static_cast<unsigned>(r.saveHour() % 100u), static_cast<unsigned>(r.saveMinute() % 100u));
      SetStringVariableLogged(e, target, date);
      break;
    }
    case OpSaveGetTitle: SetStringVariableLogged(e, target, r.statusTitle()); break;
    // The memo is the status record's second text, the one OpSaveStatus
    // writes as the subtitle; the title has a query of its own.
    default: SetStringVariableLogged(e, target, r.statusText()); break;
  }
  return {in.opcode};
}
