// The compiled scenario file vn_sce.dat, decoded: its header, its tables,
// and the checks that every loaded file passes before any of it is used.
// The file comes from disk and is untrusted; a file that fails a check is
// refused whole, so the interpreter only ever sees content whose offsets,
// terminators and instruction lengths are sound.
#pragma once

#include <cstddef>
#include <cstdint>

// The first instruction stands behind the 12-byte header.
inline constexpr int32_t kScenarioCodeStart = 12;
inline constexpr int32_t kScenarioHeaderSize = 12;
// Limits of the format.
inline constexpr int32_t kScenarioMaxContent = 3000000;
inline constexpr int kScenarioMaxLabels = 3000;
inline constexpr int kScenarioMaxStrings = 50000;
// A label name or a text is at most 999 bytes (1000 with its NUL).
inline constexpr int kScenarioMaxText = 999;

struct ScenarioFileHeader {
  int32_t labelTableOffset = 0;
  int32_t stringTableOffset = 0;
  int32_t reserved = 0;
};
static_assert(sizeof(ScenarioFileHeader) == 12);

// One record of modebug.bin: the code offset just behind the byte that made
// the entry, and the 0-based source line it came from.
struct LineMapEntry {
  int32_t codeOffset = 0;
  int32_t line = 0;
};
static_assert(sizeof(LineMapEntry) == 8);

enum ScenarioFault : int {
  ScenarioSound = 0,
  ScenarioTooShort,            // no room for the header and two tables
  ScenarioTooLarge,            // more than 3,000,000 bytes
  ScenarioBadLabelTableOffset, // before the code's start or past the content
  ScenarioBadStringTableOffset,// before the label table or past the content
  ScenarioLabelUnterminated,   // the label table has no final 0 byte in its room
  ScenarioLabelTooLong,        // a label name of 1000 bytes or more
  ScenarioTooManyLabels,       // more than 3000 labels
  ScenarioBadLabelTarget,      // a label's offset outside the code
  ScenarioLabelTableGap,       // the label table does not end where the string table starts
  ScenarioStringUnterminated,  // the string table has no final 0 byte
  ScenarioStringTooLong,       // a text of 1000 bytes or more
  ScenarioTooManyStrings,      // more than 50,000 texts
  ScenarioTrailingBytes,       // bytes behind the string table's final 0
  ScenarioUnknownOpcode,       // a code no compiler writes
  ScenarioInstructionOverrun,  // an instruction that runs into the label table
  ScenarioBadJumpTarget,       // a CodeRef outside the code or inside an instruction
  ScenarioBadTextRef,          // a TextRef naming no text of the table
};

struct ScenarioCheck {
  ScenarioFault fault = ScenarioSound;
  int32_t offset = 0;  // where the fault was found (content offset)
  int labelCount = 0;
  int stringCount = 0;
};

// Checks decoded content. Sound content has: a header whose offsets lie in
// the content, code in [12, labelTableOffset) that decodes instruction by
// instruction (by the opcode table) to exactly its end, with every jump
// target on an instruction's start and every text reference naming a text;
// a label table of at most 3000 entries, each name shorter than 1000 bytes
// and its offset in the code, whose final 0 byte is the last byte before the
// string table; and a string table of at most 50,000 non-empty texts
// shorter than 1000 bytes, whose final 0 byte is the content's last byte.
ScenarioCheck CheckScenarioContent(const uint8_t* content, size_t size);

class BinaryBuffer;

// Ends the content being written into stream: the header's room is bytes 0
// to 11 and the code, OpEnd included, runs from 12 up to the cursor. Writes
// the label table and the string table behind the code and fills the header
// with their offsets, leaving the cursor at the end of the content. Returns
// the content's length, or -1 when the tables do not fit the buffer or would
// break the format: a null or empty text (an empty one ends the table for
// the reader), a text or name of 1000 bytes or more, more labels or texts
// than the limits, a label offset outside the code, more than 3,000,000
// bytes, or a cursor before 12.
int FinishScenarioContent(BinaryBuffer* stream, const char* const* labelNames, const int32_t* labelOffsets,
                          int labelCount, const char* const* strings, int stringCount);

// A short readable account of a fault, in ASCII, for the message box and
// the log.
const char* ScenarioFaultText(ScenarioFault fault);
