/*
 * Turns compiled script bytes into readable text for tests and debugging, appended to the caller's
 * string. The walk first measures an instruction against the end of the range, and formats its
 * operands only when all of them fit. The formatting helpers rely on that order, since they read
 * their bytes without any bounds check of their own. No state is kept between calls.
 */
#include "script/disassembler.h"

#include <cstdio>

#include "script/opcodes.h"

namespace {

// Joins n bytes with the lowest first, so 34 12 with n = 2 gives 0x1234. n must not exceed 4,
// because the result has 32 bits.
uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

// The reference number is written even when it matches no entry, so a bad reference still shows up
// as, say, t99 without a quoted text.
void AppendText(std::string* out, int32_t ref, const char* const* strings, int stringCount) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "t%d", static_cast<int>(ref));
  *out += buf;
  if (strings && ref >= 0 && ref < stringCount && strings[ref]) {
    *out += "\"";
    *out += strings[ref];
    *out += "\"";
  }
}

// A tagged flag or value: f local, g global, cg CG-seen, scene scene-seen;
// anything else shows its tag number.
void AppendTagged(std::string* out, uint8_t tag, uint32_t payload) {
  char buf[48];
  switch (tag) {
    case TagLocalFlag: std::snprintf(buf, sizeof buf, "f%u", payload); break;
    case TagGlobalFlag: std::snprintf(buf, sizeof buf, "g%u", payload); break;
    case TagCgSeen: std::snprintf(buf, sizeof buf, "cg%u", payload); break;
    case TagSceneSeen: std::snprintf(buf, sizeof buf, "scene%u", payload); break;
    default: std::snprintf(buf, sizeof buf, "tag%u:%u", tag, payload); break;
  }
  *out += buf;
}

// The prefix tells the kinds apart: @ a code offset, s a string variable, # a message number, t a
// text, = a plain value. Cases that append to out themselves return; the others leave their text
// in buf for the shared append at the end.
void AppendOperand(std::string* out, OperandKind kind, const uint8_t* p, const char* const* strings,
                   int stringCount) {
  char buf[48];
  switch (kind) {
    case OperandKind::U8: std::snprintf(buf, sizeof buf, "%u", p[0]); break;
    case OperandKind::U16: std::snprintf(buf, sizeof buf, "%u", Le(p, 2)); break;
    case OperandKind::I32: std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(Le(p, 4))); break;
    case OperandKind::CodeRef: std::snprintf(buf, sizeof buf, "@%d", static_cast<int32_t>(Le(p, 4))); break;
    case OperandKind::StringVar: std::snprintf(buf, sizeof buf, "s%u", Le(p, 2)); break;
    case OperandKind::MessageNumber: std::snprintf(buf, sizeof buf, "#%u", Le(p, 4)); break;
    case OperandKind::TextRef:
      AppendText(out, static_cast<int32_t>(Le(p, 4)), strings, stringCount);
      return;
    case OperandKind::FlagRef:
      AppendTagged(out, p[0], Le(p + 1, 2));
      return;
    case OperandKind::ValueOperand:
      // The tag decides how many bytes follow, by the same rule as OperandLength: two for a flag
      // number, four for a plain value.
      if (p[0] == TagLocalFlag || p[0] == TagGlobalFlag) {
        AppendTagged(out, p[0], Le(p + 1, 2));
        return;
      }
      std::snprintf(buf, sizeof buf, "=%d", static_cast<int32_t>(Le(p + 1, 4)));
      break;
    case OperandKind::StrOperand:
      if (p[0] == TagStringVar) {
        std::snprintf(buf, sizeof buf, "s%u", Le(p + 1, 2));
        break;
      }
      AppendText(out, static_cast<int32_t>(Le(p + 1, 4)), strings, stringCount);
      return;
    case OperandKind::ChoiceList:
      *out += "[";
      // The count byte comes first, then four bytes for each reference, so the third one starts at
      // p + 9.
      for (int i = 0; i < p[0]; ++i) {
        if (i) *out += " ";
        AppendText(out, static_cast<int32_t>(Le(p + 1 + 4 * i, 4)), strings, stringCount);
      }
      *out += "]";
      return;
  }
  *out += buf;
}

}  // namespace

int Disassemble(const uint8_t* content, size_t begin, size_t end, std::string* out, const char* const* strings,
                int stringCount) {
  if (!content || !out) return 0;
  int listed = 0;
  size_t at = begin;
  char buf[64];
  while (at < end) {
    const int length = InstructionLength(content, end, at);
    if (length < 0) {
      std::snprintf(buf, sizeof buf, "%6zu  %s 0x%02x\n", at,
                    length == kLengthUnknownOpcode ? "unknown opcode" : "runs past the end:", content[at]);
      *out += buf;
      break;
    }
    // Cannot be null here: a length that is not negative means the opcode has a row.
    const OpcodeInfo* info = FindOpcode(content[at]);
    std::snprintf(buf, sizeof buf, "%6zu  %s", at, info->name);
    *out += buf;
    size_t operand = at + 1;
    for (int i = 0; i < info->operandCount; ++i) {
      *out += i == 0 ? " " : ", ";
      AppendOperand(out, info->operands[i], content + operand, strings, stringCount);
      operand += static_cast<size_t>(OperandLength(info->operands[i], content + operand, end - operand));
    }
    *out += "\n";
    ++listed;
    at += static_cast<size_t>(length);
  }
  // The instruction that stopped the walk is not counted.
  return listed;
}
