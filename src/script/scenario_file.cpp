/*
 * Checks and completes the compiled scenario layout: header, code, label table, string table. The
 * checking side walks both tables before the code, because text references are judged against the
 * number of strings counted, and it stops at the first fault. The writing side expects the code to
 * be in the stream already, appends the tables behind it and fills the header last, once both
 * offsets are known. Both sides use the same limits, and no state is kept between calls.
 */
#include "script/scenario_file.h"

#include <cstring>
#include <vector>

#include "foundation/memory_file.h"
#include "script/opcodes.h"

namespace {

// Builds the value from single bytes, lowest first, so p needs no alignment; the caller must have
// made sure of 4 readable bytes. Bytes 0C 01 00 00 give 268.
int32_t ReadI32At(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Works on a copy of check, so the label and string counts reached before the fault go out with
// it.
ScenarioCheck Fault(ScenarioCheck check, ScenarioFault fault, size_t offset) {
  check.fault = fault;
  check.offset = static_cast<int32_t>(offset);
  return check;
}

// Length of the NUL-terminated text at p[at], looking no further than end;
// -1 when no NUL comes before end.
long TextLength(const uint8_t* p, size_t at, size_t end) {
  // The subtraction is unsigned, so at must not be greater than end. When they are equal nothing
  // is searched and the result is -1.
  const void* nul = std::memchr(p + at, 0, end - at);
  return nul ? static_cast<const uint8_t*>(nul) - (p + at) : -1;
}

}  // namespace

ScenarioCheck CheckScenarioContent(const uint8_t* content, size_t size) {
  ScenarioCheck check;
  // The header, one instruction's room is not required (code may be empty),
  // and two table terminators.
  if (!content || size < static_cast<size_t>(kScenarioHeaderSize) + 2) return Fault(check, ScenarioTooShort, 0);
  if (size > static_cast<size_t>(kScenarioMaxContent)) return Fault(check, ScenarioTooLarge, 0);

  // The smallest content that passes has 14 bytes: label table at 12, string table at 13, each
  // just its 0 byte, and no code.
  const int32_t labelTable = ReadI32At(content);
  const int32_t stringTable = ReadI32At(content + 4);
  // Each table needs at least its terminator, so both offsets lie inside.
  if (labelTable < kScenarioCodeStart || static_cast<size_t>(labelTable) >= size)
    return Fault(check, ScenarioBadLabelTableOffset, 0);
  if (stringTable <= labelTable || static_cast<size_t>(stringTable) >= size)
    return Fault(check, ScenarioBadStringTableOffset, 4);
  const size_t codeEnd = static_cast<size_t>(labelTable);
  const size_t labelEnd = static_cast<size_t>(stringTable);

  // Label table: its room is [labelTable, stringTable).
  size_t at = codeEnd;
  for (;;) {
    const long length = TextLength(content, at, labelEnd);
    if (length < 0) return Fault(check, ScenarioLabelUnterminated, at);
    if (length == 0) break;
    if (length > kScenarioMaxText) return Fault(check, ScenarioLabelTooLong, at);
    if (check.labelCount >= kScenarioMaxLabels) return Fault(check, ScenarioTooManyLabels, at);
    const size_t offsetAt = at + static_cast<size_t>(length) + 1;
    // The NUL was found before labelEnd, so offsetAt is at most labelEnd and the subtraction
    // cannot wrap.
    if (labelEnd - offsetAt < 4) return Fault(check, ScenarioLabelUnterminated, offsetAt);
    const int32_t target = ReadI32At(content + offsetAt);
    // With empty code labelTable is 12, which leaves no valid target, so any label is refused.
    if (target < kScenarioCodeStart || target >= labelTable) return Fault(check, ScenarioBadLabelTarget, offsetAt);
    ++check.labelCount;
    at = offsetAt + 4;
  }
  // Here at stands on the terminator, so the string table must begin at the very next byte.
  if (at + 1 != labelEnd) return Fault(check, ScenarioLabelTableGap, at);

  // String table: its room runs to the end of the content.
  at = labelEnd;
  for (;;) {
    const long length = TextLength(content, at, size);
    if (length < 0) return Fault(check, ScenarioStringUnterminated, at);
    if (length == 0) break;
    if (length > kScenarioMaxText) return Fault(check, ScenarioStringTooLong, at);
    if (check.stringCount >= kScenarioMaxStrings) return Fault(check, ScenarioTooManyStrings, at);
    ++check.stringCount;
    at += static_cast<size_t>(length) + 1;
  }
  if (at + 1 != size) return Fault(check, ScenarioTrailingBytes, at + 1);

  // Code: decodes to exactly its end. Jump targets are checked once every
  // instruction start is known.
  std::vector<bool> starts(codeEnd + 1, false);
  // Holds the positions of the jump operands, not their targets: a forward jump names an
  // instruction the walk has not reached yet.
  std::vector<size_t> jumps;
  at = static_cast<size_t>(kScenarioCodeStart);
  while (at < codeEnd) {
    const int length = InstructionLength(content, codeEnd, at);
    if (length == kLengthUnknownOpcode) return Fault(check, ScenarioUnknownOpcode, at);
    if (length < 0) return Fault(check, ScenarioInstructionOverrun, at);
    starts[at] = true;
    const OpcodeInfo* info = FindOpcode(content[at]);
    size_t operand = at + 1;
    for (int i = 0; i < info->operandCount; ++i) {
      const OperandKind kind = info->operands[i];
      const int n = OperandLength(kind, content + operand, codeEnd - operand);
      if (kind == OperandKind::CodeRef) jumps.push_back(operand);
      // A TextRef stands alone, behind a StrOperand's text tag, or in a
      // choice list.
      size_t refs[256];
      // A choice list's count is a single byte, so at most 255 references are collected and the
      // 256 slots suffice.
      int refCount = 0;
      if (kind == OperandKind::TextRef) refs[refCount++] = operand;
      if (kind == OperandKind::StrOperand && content[operand] != TagStringVar) refs[refCount++] = operand + 1;
      // The count byte is followed by 4-byte references: a count of 3 at offset 40 puts them at
      // 41, 45 and 49.
      if (kind == OperandKind::ChoiceList)
        for (int c = 0; c < content[operand]; ++c) refs[refCount++] = operand + 1 + 4 * static_cast<size_t>(c);
      for (int r = 0; r < refCount; ++r) {
        const int32_t ref = ReadI32At(content + refs[r]);
        if (ref < 0 || ref >= check.stringCount) return Fault(check, ScenarioBadTextRef, refs[r]);
      }
      operand += static_cast<size_t>(n);
    }
    at += static_cast<size_t>(length);
  }
  for (size_t j : jumps) {
    const int32_t target = ReadI32At(content + j);
    // The range tests come first because they keep the index into starts valid. If the instruction
    // at 12 is 5 bytes long, a jump to 14 is in range but refused, as starts[14] is false.
    if (target < kScenarioCodeStart || target >= labelTable || !starts[static_cast<size_t>(target)])
      return Fault(check, ScenarioBadJumpTarget, j);
  }
  return check;
}

int FinishScenarioContent(BinaryBuffer* stream, const char* const* labelNames, const int32_t* labelOffsets,
                          int labelCount, const char* const* strings, int stringCount) {
  if (!stream || !stream->GetData() || labelCount < 0 || stringCount < 0) return -1;
  if (labelCount > kScenarioMaxLabels || stringCount > kScenarioMaxStrings) return -1;
  if ((labelCount > 0 && (!labelNames || !labelOffsets)) || (stringCount > 0 && !strings)) return -1;
  // The cursor marks the end of the code, so it has to be read before anything is appended.
  const int32_t labelTable = stream->GetPosition();
  if (labelTable < kScenarioCodeStart) return -1;
  auto usable = [](const char* text) { return text && text[0] != '\0' && std::strlen(text) <= kScenarioMaxText; };

  // Drops errors from earlier writes, so the test below speaks for the tables alone; a caller must
  // look at the flag for its code before this call.
  stream->ClearError();
  for (int i = 0; i < labelCount; ++i) {
    // A refusal here comes after earlier entries were written and before the header is filled, so
    // on -1 the stream's content must not be used.
    if (!usable(labelNames[i]) || labelOffsets[i] < kScenarioCodeStart || labelOffsets[i] >= labelTable) return -1;
    stream->PutString(labelNames[i]);
    stream->PutI32(labelOffsets[i]);
  }
  stream->PutI8(0);
  // Taken just behind the label terminator, as the check demands. With code up to 39 and one label
  // "a", the label table is at 40, its terminator at 46 and the string table at 47.
  const int32_t stringTable = stream->GetPosition();
  for (int i = 0; i < stringCount; ++i) {
    if (!usable(strings[i])) return -1;
    stream->PutString(strings[i]);
  }
  stream->PutI8(0);
  if (stream->HasError()) return -1;
  const int32_t end = stream->GetPosition();
  if (end > kScenarioMaxContent) return -1;

  // The three values fill bytes 0 to 11 exactly, the last being the reserved field; end was saved
  // beforehand so the cursor can return.
  stream->Seek(0);
  stream->PutI32(labelTable);
  stream->PutI32(stringTable);
  stream->PutI32(0);
  stream->Seek(end);
  return stream->HasError() ? -1 : end;
}

// Returns string literals, which the caller must not free. The limits are spelled out in the
// texts, so a changed constant needs its text changed too.
const char* ScenarioFaultText(ScenarioFault fault) {
  switch (fault) {
    case ScenarioSound: return "sound";
    case ScenarioTooShort: return "too short, or not a compiled scenario";
    case ScenarioTooLarge: return "larger than 3000000 bytes";
    case ScenarioBadLabelTableOffset: return "label table offset outside the content";
    case ScenarioBadStringTableOffset: return "string table offset outside the content";
    case ScenarioLabelUnterminated: return "label table without its final 0 byte";
    case ScenarioLabelTooLong: return "label name of 1000 bytes or more";
    case ScenarioTooManyLabels: return "more than 3000 labels";
    case ScenarioBadLabelTarget: return "label offset outside the code";
    case ScenarioLabelTableGap: return "label table does not end where the string table starts";
    case ScenarioStringUnterminated: return "string table without its final 0 byte";
    case ScenarioStringTooLong: return "text of 1000 bytes or more";
    case ScenarioTooManyStrings: return "more than 50000 texts";
    case ScenarioTrailingBytes: return "bytes behind the string table";
    case ScenarioUnknownOpcode: return "unknown instruction";
    case ScenarioInstructionOverrun: return "instruction runs into the label table";
    case ScenarioBadJumpTarget: return "jump target outside the code or inside an instruction";
    case ScenarioBadTextRef: return "text reference outside the string table";
  }
  // Reached only by a value that has no case above.
  return "unknown fault";
}
