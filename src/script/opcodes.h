// The instruction set of the compiled scenario, as one table: every opcode
// with its operands in the order they stand in the byte stream, and the run
// modes in which the interpreter lets it act. The compiler's writers, the
// loader's checks, the interpreter's operand readers and the disassembler all
// go through this table, so they cannot disagree about how long an
// instruction is. A reader that drifts by one byte runs the rest of the
// scenario as garbage; keeping the layout in one place is what stops that.
//
// Layout of the plain (decoded) content of vn_sce.dat, all little-endian:
//   0   i32 labelTableOffset
//   4   i32 stringTableOffset
//   8   i32 reserved (written 0, read by nobody)
//   12  code: instructions back to back, the last one OpEnd
//   labelTableOffset:  {name NUL, i32 offset}... then one 0 byte
//   stringTableOffset: {text NUL}... then one 0 byte; the content ends here
// Every code offset (jump targets, label offsets, saved positions) counts
// from byte 0 of the content, so the first instruction is at 12.
#pragma once

#include <cstddef>
#include <cstdint>

class BinaryBuffer;

// One-byte instruction codes. Codes without an enumerator are written by no
// compiler; the interpreter passes over them without reading operands.
enum ScriptOpcode : uint8_t {
  // Flow, calls, scenes and program switches.
  OpEnd = 1,
  OpRecordStart = 2,
  OpVideoStartAnime = 3,
  OpRecordEnd = 4,
  OpGoto = 11,
  OpGosub = 12,
  OpReturn = 13,
  OpSkipStop = 14,
  OpSaveStatus = 20,
  OpAutoSave = 21,
  OpAlias = 64,
  OpProgram = 240,
  // Flags and string variables.
  OpFlagAdd = 25,
  OpFlagSub = 26,
  OpFlagMul = 27,
  OpFlagDiv = 28,
  OpFlagExc = 29,
  OpFlagSet = 30,
  OpStringSet = 31,
  OpS2SSet = 32,
  OpS2SConnect = 33,
  OpS2TextConnect = 34,
  OpFlagRand = 35,
  OpFlagCg = 36,
  OpJumpIfFlagEq = 37,
  OpJumpIfFlagNe = 38,
  OpJumpIfFlagLt = 39,
  OpJumpIfFlagGt = 40,
  OpJumpIfFlagLe = 41,
  OpJumpIfFlagGe = 42,
  OpGosubIfFlagEq = 43,
  OpGosubIfFlagNe = 44,
  OpGosubIfFlagLt = 45,
  OpGosubIfFlagGt = 46,
  OpGosubIfFlagLe = 47,
  OpGosubIfFlagGe = 48,
  OpF2FAdd = 49,
  OpF2FSub = 50,
  OpF2FMul = 51,
  OpF2FDiv = 52,
  OpF2FExc = 53,
  OpF2FSet = 54,
  OpF2FRand = 55,
  OpJumpIfFlagsEq = 56,
  OpJumpIfFlagsNe = 57,
  OpJumpIfFlagsLt = 58,
  OpJumpIfFlagsGt = 59,
  OpJumpIfFlagsLe = 60,
  OpJumpIfFlagsGe = 61,
  OpTimeGet = 128,
  OpGetSEPPlayNow = 129,
  OpSaveGetDate = 156,
  OpSaveGetTitle = 157,
  OpSaveGetMemo = 158,
  OpConfigGetEffect = 159,
  OpSkipGet = 160,
  OpCtrlGet = 161,
  OpMemoryLoad = 162,
  // Pictures, sprites and image layers.
  OpCgFull = 70,
  OpCgFullClear = 71,
  OpCgMid = 72,
  OpCgMidAuto = 73,
  OpCgMidMove = 74,
  OpCgMidXY = 75,
  OpCgMidClear = 76,
  OpColorMode = 87,
  OpDialectCgMidAuto = 130,
  OpDialectCgMid = 131,
  OpCgLoad = 147,
  OpCgDrawInit = 148,
  OpCgInitRect = 149,
  OpCgDraw = 150,
  OpCgShow = 151,
  OpCgDrawKey = 152,
  OpCgDrawColorDodge = 153,
  OpCgDrawBlendPattern = 154,
  OpDrawMessageWindow = 155,
  // Effects.
  OpEffect = 77,
  OpCModeFlash = 78,
  OpEffectFlash = 79,
  OpEffectShake = 80,
  OpEffectPattern = 81,
  OpEffectScroll = 82,
  OpEffectEnv = 83,
  OpEffectEnvStop = 84,
  OpEffectEnvStopNoCreate = 85,
  OpColorFill = 86,
  OpEffectEnvLoadAlpha = 88,
  // Sound and movies.
  OpMusicPlay = 90,
  OpMusicStop = 91,
  OpMusicStopFade = 92,
  OpSoundEffectPlay = 93,
  OpSoundEffectPlayLoop = 94,
  OpSoundEffectPlayLoopStop = 95,
  OpSoundEffectPlayLoopABCD = 96,
  OpSoundEffectPlayLoopStopABCD = 97,
  OpSoundEffectPlayLoopStopABCDALL = 98,
  OpSoundEffectPitch = 99,
  OpSoundEffectPitchDefault = 100,
  OpPlayCutMovie = 116,
  OpPlayCutMovieLoop = 117,
  OpPlayMovieRateSet = 118,
  OpPlayMoviePause = 119,
  OpReleaseMovie = 120,
  // Timing, fonts, animations, text boards and event areas.
  OpSleep = 105,
  OpAnimeFullOn = 106,
  OpAnimeFullOff = 107,
  OpAnimeMepachiOn = 108,
  OpAnimeMepachiOff = 109,
  OpAnimeKutiOn = 110,
  OpAnimeKutiOff = 111,
  OpFontSize = 112,
  OpFontChange = 113,
  OpFontSetName = 114,
  OpFontReset = 115,
  OpAntiAliasSet = 123,
  OpMessageWindowSet = 124,
  OpSetMepachiTime = 125,
  OpEventInit = 126,
  OpEventSet = 127,
  OpTextInit = 140,
  OpTextOutSet = 141,
  OpTextOut = 142,
  OpTextOutDefault = 143,
  OpTextDraw = 144,
  OpTextDrawDefault = 145,
  OpTextDrawFlag = 146,
  // Waits, choices and message lines.
  OpSelectAlt = 180,
  OpMapLoad = 181,
  OpScreenState18 = 182,
  OpEventStart = 183,
  OpKeyWaitMovie = 184,
  OpKeyWait = 185,
  OpSelect = 200,
  OpCase = 201,
  OpMessageVoiceName = 230,
  OpMessageName = 231,
  OpMessageVoice = 232,
  OpMessage = 233,
};

// The prefix byte of the tagged operands (the ASCII letter of the same value
// beside each).
enum OperandTag : uint8_t {
  TagLocalFlag = 62,    // '>' u16 index into LocalFlags
  TagGlobalFlag = 63,   // '?' u16 index into GlobalFlags
  TagImmediate = 65,    // 'A' i32 value
  TagCgSeen = 66,       // 'B' u16 index into CgSeenFlags
  TagSceneSeen = 67,    // 'C' u16 index into the scene records' seen flags
  TagStringVar = 68,    // 'D' u16 string-variable index
  TagTextLiteral = 69,  // 'E' TextRef
};

// The interpreter's run mode (the argument of Step and RunUntilWait).
enum ScriptRunMode : int {
  RunNormal = 0,  // every instruction acts
  RunScan = 1,    // pass over instructions to the chosen case after a choice
  RunSkip = 4,    // state changes only, up to the next choice or program switch
};

// What stands in the byte stream after the opcode, one entry per operand.
enum class OperandKind : uint8_t {
  U8,             // 1 byte
  U16,            // 2 bytes
  I32,            // 4 bytes, signed
  TextRef,        // 4 bytes: index into the string table
  CodeRef,        // 4 bytes: code offset of a jump or call target
  ValueOperand,   // tag, then u16 after 62 and 63, else i32: 3 or 5 bytes
  FlagRef,        // tag and u16: 3 bytes, whatever the tag
  StrOperand,     // 68 and u16, or any other tag and a TextRef: 3 or 5 bytes
  StringVar,      // u16 string-variable index, no tag: 2 bytes
  MessageNumber,  // u32: 4 bytes
  ChoiceList,     // u8 n, then n TextRefs: 1 + 4n bytes
};

// Bits of OpcodeInfo::modes: the run modes in which the instruction acts. In
// the others it reads and drops exactly its operands.
enum RunModeMask : uint8_t {
  ActsInNormal = 1 << 0,
  ActsInScan = 1 << 1,
  ActsInSkip = 1 << 2,
  // Mode 3, which no caller passes; the background and sprite instructions
  // still tell it apart.
  ActsInMode3 = 1 << 3,
  ActsInAll = ActsInNormal | ActsInScan | ActsInSkip | ActsInMode3,
};

inline constexpr int kMaxOperands = 9;  // OpCgDrawBlendPattern: i32 and 8 values

struct OpcodeInfo {
  uint8_t code;
  const char* name;  // the enumerator's name, for listings and logs
  uint8_t operandCount;
  OperandKind operands[kMaxOperands];
  uint8_t modes;  // RunModeMask bits
};

// Number of opcodes the table defines (1 to 240).
inline constexpr int kDefinedOpcodeCount = 139;

// The table entry of an opcode, or null for a code no compiler writes.
const OpcodeInfo* FindOpcode(uint8_t code);
// 1 when the instruction acts in the given mode (modes without a bit of
// their own act as RunNormal does, except for the instructions marked for
// mode 3). Null info acts in no mode.
int ActsIn(const OpcodeInfo* info, int mode);

// Size of an operand whose size does not depend on its bytes; 0 for the
// kinds whose size does (ValueOperand, StrOperand, ChoiceList).
int FixedOperandSize(OperandKind kind);

// Failure results of the length functions.
inline constexpr int kLengthUnknownOpcode = -1;  // no such instruction
inline constexpr int kLengthTruncated = -2;      // runs past the end given

// Length of the operand of that kind at p, which has `available` bytes
// behind it, or kLengthTruncated when it does not fit.
int OperandLength(OperandKind kind, const uint8_t* p, size_t available);
// Writers: the compiler puts every operand through these, so the bytes it
// writes are the bytes OperandLength reads back. Each writes little-endian at
// the buffer's cursor and returns the bytes written, or 0 (nothing written)
// when they do not fit.
// A fixed-size operand without a tag (U8, U16, I32, TextRef, CodeRef,
// StringVar, MessageNumber): value's low bytes. 0 for the other kinds.
int WriteOperand(BinaryBuffer* out, OperandKind kind, int64_t value);
// What follows the tag byte of a tagged operand (ValueOperand, FlagRef,
// StrOperand), as long as OperandLength makes it for that tag: a u16 index
// or an i32. The tag itself is the caller's, since the compiler notes every
// tag byte in the line map. 0 for the other kinds.
int WriteTaggedPayload(BinaryBuffer* out, OperandKind kind, uint8_t tag, int64_t value);

// Length of the instruction at code[offset], opcode byte included, when the
// instruction lies wholly before `end`; otherwise kLengthTruncated, or
// kLengthUnknownOpcode for a code the table does not define. An offset at or
// past end is kLengthTruncated.
int InstructionLength(const uint8_t* code, size_t end, size_t offset);
