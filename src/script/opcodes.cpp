// The opcode table. One row per instruction; the operand lists are the byte
// layout, so a change here changes the file format.
#include "script/opcodes.h"

#include "foundation/memory_file.h"

namespace {

using K = OperandKind;

// Such a row still has its operands read, so the cursor moves past it, but ActsIn answers 0 for it
// in each mode. OpEnd can carry it because the interpreter's step ends the run on that opcode
// before it asks ActsIn.
constexpr uint8_t kNone = 0;
constexpr uint8_t kAll = ActsInAll;
constexpr uint8_t kPlay = ActsInNormal;                // acts in normal play only
// Flags, jumps and calls have to take effect while skipping too, or the script would leave the
// skip with other values or in another place than normal play. A row marked kPlay instead is read
// and passed over during a skip.
constexpr uint8_t kState = ActsInNormal | ActsInSkip;  // state changes: also while skipping
// The bit for mode 3 comes on top of normal play and skipping. OpCgFullClear spells out its own
// mask because it leaves out the skip.
constexpr uint8_t kStage = kState | ActsInMode3;       // background and sprite placing
// Used by OpCase alone: reached in normal play or in a skip, its operand byte is read and nothing
// else happens.
constexpr uint8_t kScanOnly = ActsInScan;
// The bit operators compute in int, so the cast brings the mask back to the byte the table stores.
constexpr uint8_t kNotInScan = static_cast<uint8_t>(kAll & ~ActsInScan);  // waits and message lines

// Each row holds the opcode byte, its name for listings, the operand count, the operand kinds in
// byte order and the modes it acts in. The count is written by hand and must equal the number of
// kinds in the braces, because readers go by the count: one too small would make them take the
// rest of the instruction for the next opcode. The order of the rows is free, since lookups go
// through the index below. Example: OpJumpIfFlagEq takes 1 + 3 + 4 + 4 = 12 bytes.
constexpr OpcodeInfo kTable[] = {
    // Flow, calls, scenes and program switches.
    {OpEnd, "OpEnd", 0, {}, kNone},
    {OpRecordStart, "OpRecordStart", 1, {K::U8}, kState},
    {OpVideoStartAnime, "OpVideoStartAnime", 1, {K::U8}, kState},
    {OpRecordEnd, "OpRecordEnd", 0, {}, kState},
    {OpGoto, "OpGoto", 1, {K::CodeRef}, kState},
    {OpGosub, "OpGosub", 1, {K::CodeRef}, kState},
    {OpReturn, "OpReturn", 0, {}, kState},
    {OpSkipStop, "OpSkipStop", 0, {}, kAll},
    {OpSaveStatus, "OpSaveStatus", 2, {K::TextRef, K::TextRef}, kState},
    {OpAutoSave, "OpAutoSave", 0, {}, kState},
    {OpAlias, "OpAlias", 2, {K::TextRef, K::TextRef}, kPlay},
    {OpProgram, "OpProgram", 2, {K::I32, K::I32}, kState},
    // Flags and string variables.
    {OpFlagAdd, "OpFlagAdd", 2, {K::FlagRef, K::I32}, kState},
    {OpFlagSub, "OpFlagSub", 2, {K::FlagRef, K::I32}, kState},
    {OpFlagMul, "OpFlagMul", 2, {K::FlagRef, K::I32}, kState},
    {OpFlagDiv, "OpFlagDiv", 2, {K::FlagRef, K::I32}, kState},
    {OpFlagExc, "OpFlagExc", 2, {K::FlagRef, K::I32}, kState},
    {OpFlagSet, "OpFlagSet", 2, {K::FlagRef, K::I32}, kState},
    {OpStringSet, "OpStringSet", 2, {K::StringVar, K::TextRef}, kState},
    {OpS2SSet, "OpS2SSet", 2, {K::StringVar, K::StringVar}, kState},
    {OpS2SConnect, "OpS2SConnect", 2, {K::StringVar, K::StringVar}, kState},
    {OpS2TextConnect, "OpS2TextConnect", 2, {K::StringVar, K::TextRef}, kState},
    {OpFlagRand, "OpFlagRand", 3, {K::FlagRef, K::I32, K::I32}, kState},
    {OpFlagCg, "OpFlagCg", 1, {K::U8}, kState},
    {OpJumpIfFlagEq, "OpJumpIfFlagEq", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpJumpIfFlagNe, "OpJumpIfFlagNe", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpJumpIfFlagLt, "OpJumpIfFlagLt", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpJumpIfFlagGt, "OpJumpIfFlagGt", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpJumpIfFlagLe, "OpJumpIfFlagLe", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpJumpIfFlagGe, "OpJumpIfFlagGe", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpGosubIfFlagEq, "OpGosubIfFlagEq", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpGosubIfFlagNe, "OpGosubIfFlagNe", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpGosubIfFlagLt, "OpGosubIfFlagLt", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpGosubIfFlagGt, "OpGosubIfFlagGt", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpGosubIfFlagLe, "OpGosubIfFlagLe", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpGosubIfFlagGe, "OpGosubIfFlagGe", 3, {K::FlagRef, K::I32, K::CodeRef}, kState},
    {OpF2FAdd, "OpF2FAdd", 2, {K::FlagRef, K::FlagRef}, kState},
    {OpF2FSub, "OpF2FSub", 2, {K::FlagRef, K::FlagRef}, kState},
    {OpF2FMul, "OpF2FMul", 2, {K::FlagRef, K::FlagRef}, kState},
    {OpF2FDiv, "OpF2FDiv", 2, {K::FlagRef, K::FlagRef}, kState},
    {OpF2FExc, "OpF2FExc", 2, {K::FlagRef, K::FlagRef}, kState},
    {OpF2FSet, "OpF2FSet", 2, {K::FlagRef, K::FlagRef}, kState},
    {OpF2FRand, "OpF2FRand", 3, {K::FlagRef, K::I32, K::FlagRef}, kState},
    {OpJumpIfFlagsEq, "OpJumpIfFlagsEq", 3, {K::FlagRef, K::FlagRef, K::CodeRef}, kState},
    {OpJumpIfFlagsNe, "OpJumpIfFlagsNe", 3, {K::FlagRef, K::FlagRef, K::CodeRef}, kState},
    {OpJumpIfFlagsLt, "OpJumpIfFlagsLt", 3, {K::FlagRef, K::FlagRef, K::CodeRef}, kState},
    {OpJumpIfFlagsGt, "OpJumpIfFlagsGt", 3, {K::FlagRef, K::FlagRef, K::CodeRef}, kState},
    {OpJumpIfFlagsLe, "OpJumpIfFlagsLe", 3, {K::FlagRef, K::FlagRef, K::CodeRef}, kState},
    {OpJumpIfFlagsGe, "OpJumpIfFlagsGe", 3, {K::FlagRef, K::FlagRef, K::CodeRef}, kState},
    {OpTimeGet, "OpTimeGet", 1, {K::FlagRef}, kState},
    {OpGetSEPPlayNow, "OpGetSEPPlayNow", 1, {K::FlagRef}, kState},
    {OpSaveGetDate, "OpSaveGetDate", 2, {K::StringVar, K::I32}, kState},
    {OpSaveGetTitle, "OpSaveGetTitle", 2, {K::StringVar, K::I32}, kState},
    {OpSaveGetMemo, "OpSaveGetMemo", 2, {K::StringVar, K::I32}, kState},
    {OpConfigGetEffect, "OpConfigGetEffect", 1, {K::FlagRef}, kState},
    {OpSkipGet, "OpSkipGet", 1, {K::FlagRef}, kState},
    {OpCtrlGet, "OpCtrlGet", 1, {K::FlagRef}, kState},
    {OpMemoryLoad, "OpMemoryLoad", 0, {}, kAll},
    // Pictures, sprites and image layers.
    {OpCgFull, "OpCgFull", 1, {K::TextRef}, kStage},
    {OpCgFullClear, "OpCgFullClear", 0, {}, ActsInNormal | ActsInMode3},
    {OpCgMid, "OpCgMid", 3, {K::U8, K::I32, K::TextRef}, kStage},
    {OpCgMidAuto, "OpCgMidAuto", 2, {K::U8, K::TextRef}, kState},
    {OpCgMidMove, "OpCgMidMove", 2, {K::U8, K::I32}, kState},
    {OpCgMidXY, "OpCgMidXY", 3, {K::U8, K::I32, K::I32}, kState},
    {OpCgMidClear, "OpCgMidClear", 1, {K::U8}, kState},
    {OpDialectCgMidAuto, "OpDialectCgMidAuto", 2, {K::U8, K::TextRef}, kNone},
    {OpDialectCgMid, "OpDialectCgMid", 4, {K::U8, K::I32, K::I32, K::TextRef}, kNone},
    {OpColorMode, "OpColorMode", 4, {K::I32, K::U8, K::U8, K::U8}, kState},
    {OpCgLoad, "OpCgLoad", 2, {K::I32, K::TextRef}, kState},
    {OpCgDrawInit, "OpCgDrawInit", 0, {}, kState},
    {OpCgInitRect, "OpCgInitRect", 4, {K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand}, kPlay},
    {OpCgDraw, "OpCgDraw", 1, {K::U8}, kPlay},
    {OpCgShow, "OpCgShow", 4, {K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand}, kPlay},
    {OpCgDrawKey,
     "OpCgDrawKey",
     7,
     {K::I32, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand},
     kPlay},
    {OpCgDrawColorDodge,
     "OpCgDrawColorDodge",
     7,
     {K::I32, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand},
     kPlay},
    {OpCgDrawBlendPattern,
     "OpCgDrawBlendPattern",
     9,
     {K::I32, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand, K::ValueOperand,
      K::ValueOperand, K::ValueOperand},
     kPlay},
    {OpDrawMessageWindow, "OpDrawMessageWindow", 0, {}, kAll},
    // Effects.
    {OpEffect, "OpEffect", 1, {K::U8}, kState},
    {OpCModeFlash, "OpCModeFlash", 7, {K::I32, K::I32, K::I32, K::I32, K::I32, K::I32, K::I32}, kPlay},
    {OpEffectFlash, "OpEffectFlash", 1, {K::U16}, kPlay},
    {OpEffectShake, "OpEffectShake", 4, {K::U16, K::U16, K::U16, K::U16}, kPlay},
    {OpEffectPattern, "OpEffectPattern", 1, {K::TextRef}, kState},
    {OpEffectScroll, "OpEffectScroll", 2, {K::U8, K::TextRef}, kNone},
    {OpEffectEnv, "OpEffectEnv", 1, {K::U8}, kState},
    {OpEffectEnvStop, "OpEffectEnvStop", 0, {}, kState},
    {OpEffectEnvStopNoCreate, "OpEffectEnvStopNoCreate", 0, {}, kState},
    {OpColorFill, "OpColorFill", 5, {K::U8, K::U8, K::U8, K::U16, K::U16}, kState},
    {OpEffectEnvLoadAlpha, "OpEffectEnvLoadAlpha", 1, {K::TextRef}, kState},
    // Sound and movies.
    {OpMusicPlay, "OpMusicPlay", 1, {K::U8}, kState},
    {OpMusicStop, "OpMusicStop", 0, {}, kState},
    {OpMusicStopFade, "OpMusicStopFade", 1, {K::U16}, kState},
    {OpSoundEffectPlay, "OpSoundEffectPlay", 1, {K::TextRef}, kPlay},
    {OpSoundEffectPlayLoop, "OpSoundEffectPlayLoop", 1, {K::TextRef}, kState},
    {OpSoundEffectPlayLoopStop, "OpSoundEffectPlayLoopStop", 0, {}, kState},
    {OpSoundEffectPlayLoopABCD, "OpSoundEffectPlayLoopABCD", 2, {K::U16, K::TextRef}, kPlay},
    {OpSoundEffectPlayLoopStopABCD, "OpSoundEffectPlayLoopStopABCD", 1, {K::U16}, kPlay},
    {OpSoundEffectPlayLoopStopABCDALL, "OpSoundEffectPlayLoopStopABCDALL", 0, {}, kPlay},
    {OpSoundEffectPitch, "OpSoundEffectPitch", 1, {K::I32}, kPlay},
    {OpSoundEffectPitchDefault, "OpSoundEffectPitchDefault", 1, {K::I32}, kPlay},
    {OpPlayCutMovie, "OpPlayCutMovie", 6, {K::U16, K::U16, K::U16, K::U16, K::U16, K::TextRef}, kPlay},
    {OpPlayCutMovieLoop, "OpPlayCutMovieLoop", 6, {K::U16, K::U16, K::U16, K::U16, K::U16, K::TextRef}, kPlay},
    {OpPlayMovieRateSet, "OpPlayMovieRateSet", 2, {K::U16, K::I32}, kPlay},
    {OpPlayMoviePause, "OpPlayMoviePause", 1, {K::U16}, kPlay},
    {OpReleaseMovie, "OpReleaseMovie", 0, {}, kAll},
    // Timing, fonts, animations, text boards and event areas.
    {OpSleep, "OpSleep", 1, {K::ValueOperand}, kPlay},
    {OpAnimeFullOn, "OpAnimeFullOn", 0, {}, kAll},
    {OpAnimeFullOff, "OpAnimeFullOff", 0, {}, kAll},
    {OpAnimeMepachiOn, "OpAnimeMepachiOn", 0, {}, kAll},
    {OpAnimeMepachiOff, "OpAnimeMepachiOff", 0, {}, kAll},
    {OpAnimeKutiOn, "OpAnimeKutiOn", 0, {}, kAll},
    {OpAnimeKutiOff, "OpAnimeKutiOff", 0, {}, kAll},
    {OpFontSize, "OpFontSize", 1, {K::U8}, kPlay},
    {OpFontChange, "OpFontChange", 1, {K::TextRef}, kAll},
    {OpFontSetName, "OpFontSetName", 1, {K::TextRef}, kAll},
    {OpFontReset, "OpFontReset", 0, {}, kAll},
    {OpAntiAliasSet, "OpAntiAliasSet", 1, {K::U8}, kPlay},
    {OpMessageWindowSet, "OpMessageWindowSet", 1, {K::U8}, kPlay},
    {OpSetMepachiTime, "OpSetMepachiTime", 3, {K::I32, K::I32, K::I32}, kPlay},
    {OpEventInit, "OpEventInit", 0, {}, kPlay},
    {OpEventSet, "OpEventSet", 6, {K::I32, K::I32, K::I32, K::I32, K::I32, K::I32}, kPlay},
    {OpTextInit, "OpTextInit", 2, {K::I32, K::I32}, kState},
    {OpTextOutSet, "OpTextOutSet", 4, {K::I32, K::I32, K::I32, K::I32}, kState},
    {OpTextOut, "OpTextOut", 5, {K::I32, K::I32, K::I32, K::I32, K::StrOperand}, kPlay},
    {OpTextOutDefault, "OpTextOutDefault", 1, {K::TextRef}, kPlay},
    {OpTextDraw, "OpTextDraw", 4, {K::I32, K::I32, K::I32, K::I32}, kPlay},
    {OpTextDrawDefault, "OpTextDrawDefault", 0, {}, kPlay},
    {OpTextDrawFlag, "OpTextDrawFlag", 4, {K::FlagRef, K::FlagRef, K::I32, K::I32}, kState},
    // Waits, choices and message lines. Passing over an unchosen branch
    // (RunScan) must not wait for a key, open the map, move the resume
    // position into that branch or mark its lines read, so these act in
    // every mode but the scan. A message line outside normal play keeps only
    // its read mark and resume position (and, while skipping, its backlog
    // entry).
    {OpSelectAlt, "OpSelectAlt", 1, {K::ChoiceList}, kState},
    {OpMapLoad, "OpMapLoad", 1, {K::U8}, kNotInScan},
    {OpScreenState18, "OpScreenState18", 1, {K::U8}, kNotInScan},
    {OpEventStart, "OpEventStart", 0, {}, kPlay},
    {OpKeyWaitMovie, "OpKeyWaitMovie", 0, {}, kNotInScan},
    {OpKeyWait, "OpKeyWait", 0, {}, kNotInScan},
    {OpSelect, "OpSelect", 1, {K::ChoiceList}, kState},
    {OpCase, "OpCase", 1, {K::U8}, kScanOnly},
    {OpMessageVoiceName, "OpMessageVoiceName", 4, {K::TextRef, K::TextRef, K::TextRef, K::MessageNumber},
     kNotInScan},
    {OpMessageName, "OpMessageName", 3, {K::TextRef, K::TextRef, K::MessageNumber}, kNotInScan},
    {OpMessageVoice, "OpMessageVoice", 3, {K::TextRef, K::TextRef, K::MessageNumber}, kNotInScan},
    {OpMessage, "OpMessage", 2, {K::TextRef, K::MessageNumber}, kNotInScan},
};

// Adding or removing a row needs the same change to kDefinedOpcodeCount, which also bounds the
// loop that fills the index.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == kDefinedOpcodeCount);

// Opcode -> row + 1 (0: undefined), built once from the table.
struct Index {
  // There is an entry for every value a byte can have, so a lookup needs no range check. The zero
  // fill is what marks the codes without a row.
  uint8_t row[256] = {};
  constexpr Index() {
    // The first row, OpEnd, is stored as 1 and not 0, which keeps it apart from an undefined code;
    // FindOpcode takes the 1 off again. If two rows shared a code the later one would win, which
    // CodesAreUnique rules out.
    for (int i = 0; i < kDefinedOpcodeCount; ++i) row[kTable[i].code] = static_cast<uint8_t>(i + 1);
  }
};
// Being constexpr, the index is complete before any code runs, so even the constructor of a global
// object in another file can look up an opcode.
constexpr Index kIndex;

// Each code appears once, and the table fits the byte index.
constexpr bool CodesAreUnique() {
  // Counts how often each code occurs and fails at the second time.
  int seen[256] = {};
  for (const OpcodeInfo& info : kTable) {
    // Code 0 is refused as well, so a zero byte in the code is always an undefined opcode and
    // never an instruction.
    if (info.code == 0 || ++seen[info.code] > 1) return false;
    // Keeps each row within kMaxOperands. The longest row now is OpCgDrawBlendPattern with 9
    // operands.
    if (info.operandCount > kMaxOperands) return false;
  }
  return true;
}
// A repeated code, a zero code or an overlong row stops the build here instead of showing up in a
// running scenario.
static_assert(CodesAreUnique());
// Row number + 1 has to fit in a byte: a 256th row would be stored as 0 and read back as
// undefined. The limit stays a little below that point.
static_assert(kDefinedOpcodeCount < 255);

}  // namespace

// Returns null for a code without a row, so callers must test the result before they use it. The
// pointer leads into the constant table, stays valid for the whole run and must not be freed.
const OpcodeInfo* FindOpcode(uint8_t code) {
  const uint8_t row = kIndex.row[code];
  return row == 0 ? nullptr : &kTable[row - 1];
}

// Translates the run mode into its bit and tests it against the row's mask. This decides only
// whether the instruction acts: the interpreter reads the operands beforehand in every mode, so
// the cursor lands on the next instruction either way. Example: OpGoto, marked kState, gives 1 for
// RunSkip and 0 for RunScan. A null row never acts.
int ActsIn(const OpcodeInfo* info, int mode) {
  if (!info) return 0;
  uint8_t bit;
  switch (mode) {
    case RunScan: bit = ActsInScan; break;
    case RunSkip: bit = ActsInSkip; break;
    case 3: bit = ActsInMode3; break;
    // Any mode without a case of its own counts as normal play.
    default: bit = ActsInNormal; break;
  }
  return (info->modes & bit) ? 1 : 0;
}

// Gives the width of kinds whose size does not depend on their content. 0 does not mean an empty
// operand: it says that the first byte must be looked at, and OperandLength takes it as the sign
// to do so.
int FixedOperandSize(OperandKind kind) {
  switch (kind) {
    case K::U8: return 1;
    case K::U16: return 2;
    case K::StringVar: return 2;
    // One tag byte and a 16-bit flag number. The width is the same for every tag, unlike the
    // tagged kinds below.
    case K::FlagRef: return 3;
    case K::I32:
    case K::TextRef:
    case K::CodeRef:
    case K::MessageNumber: return 4;
    case K::ValueOperand:
    case K::StrOperand:
    case K::ChoiceList: return 0;
  }
  // Reached only by a kind that the switch does not name. There is no default label, so a compiler
  // that checks enum switches can point out a newly added kind.
  return 0;
}

// Returns the operand's full width, tag or count byte included, or kLengthTruncated when fewer
// than that many bytes are available. For a fixed kind p is not read, so it may point just behind
// the last byte. Example: a ValueOperand with a local flag tag needs 3 bytes, so with 2 available
// it is truncated.
int OperandLength(OperandKind kind, const uint8_t* p, size_t available) {
  int length = FixedOperandSize(kind);
  if (length == 0) {
    // The first byte decides the rest, so it must be there to look at.
    if (available < 1) return kLengthTruncated;
    switch (kind) {
      case K::ValueOperand:
        // A flag after its two tags, an i32 after any other.
        length = (p[0] == TagLocalFlag || p[0] == TagGlobalFlag) ? 3 : 5;
        break;
      case K::StrOperand:
        // Any tag but the string variable's is read as a TextRef.
        length = p[0] == TagStringVar ? 3 : 5;
        break;
      case K::ChoiceList:
        // One count byte and four bytes for each text reference: 3 choices take 13 bytes, none
        // takes 1, and the largest count, 255, takes 1021, so the int cannot overflow.
        length = 1 + 4 * static_cast<int>(p[0]);
        break;
      default:
        // A kind without a fixed size and without a rule above ends the walk, because going on
        // with a guessed width would read operands as opcodes.
        return kLengthTruncated;
    }
  }
  // The length is at least 1 at this point, so the conversion to an unsigned type cannot turn a
  // negative value into a huge one.
  return static_cast<size_t>(length) <= available ? length : kLengthTruncated;
}

// Measures the opcode byte and all its operands without running anything. offset and end both
// count from the start of code, and end is the first byte outside. The width can depend on the
// content: OpSleep takes 1 + 5 = 6 bytes with a plain value and 1 + 3 = 4 with a flag. Failures
// are negative, so callers test for that before they add the result to a position.
int InstructionLength(const uint8_t* code, size_t end, size_t offset) {
  // A null buffer and an offset at or behind the end get the same answer as an instruction that is
  // cut off.
  if (!code || offset >= end) return kLengthTruncated;
  const OpcodeInfo* info = FindOpcode(code[offset]);
  if (!info) return kLengthUnknownOpcode;
  size_t at = offset + 1;
  for (int i = 0; i < info->operandCount; ++i) {
    // end - at cannot wrap below zero: at starts no further than end, and OperandLength never
    // accepts more bytes than remain. After a last lone opcode byte the difference is simply 0,
    // which truncates any operand.
    const int n = OperandLength(info->operands[i], code + at, end - at);
    if (n < 0) return n;
    at += static_cast<size_t>(n);
  }
  // Always at least 1 for the opcode itself, so a loop that advances by this result cannot stand
  // still.
  return static_cast<int>(at - offset);
}

// Writes kinds that are a single plain number, in the widths that FixedOperandSize gives. The
// result is the buffer's own answer, or 0 with nothing written for a null buffer or a kind that is
// refused.
int WriteOperand(BinaryBuffer* out, OperandKind kind, int64_t value) {
  if (!out) return 0;
  switch (kind) {
    case K::U8: return out->PutI8(value);
    case K::U16:
    case K::StringVar: return out->PutI16(value);
    case K::I32:
    case K::TextRef:
    case K::CodeRef:
    case K::MessageNumber: return out->PutI32(value);
    // FlagRef, ValueOperand, StrOperand and ChoiceList end up here, since each begins with a tag
    // or count byte that one number cannot express. The first three get their payload from
    // WriteTaggedPayload.
    default: return 0;
  }
}

// Writes only what follows the tag. The tag byte itself is not put into the buffer here, so the
// caller has to write it first, and with the same value, or a reader would expect another width.
int WriteTaggedPayload(BinaryBuffer* out, OperandKind kind, uint8_t tag, int64_t value) {
  // The test of the kind is needed for ChoiceList: with a tag of 1 it would measure 1 + 4 = 5
  // bytes below and be written as if it were a tagged 32-bit value.
  if (!out || (kind != K::ValueOperand && kind != K::FlagRef && kind != K::StrOperand)) return 0;
  // The reader's own rule decides the width, so writer and reader cannot part.
  const uint8_t probe[5] = {tag, 0, 0, 0, 0};
  // Only the tag in the first byte affects the result. The probe is five bytes long because that
  // is the longest tagged operand, so the length never comes back as truncated.
  const int length = OperandLength(kind, probe, sizeof probe);
  // The measured length includes the tag: 3 leaves two bytes for a flag or string variable number,
  // 5 leaves four for a plain value or text reference. A FlagRef measures 3 whatever its tag.
  if (length == 3) return out->PutI16(value);
  if (length == 5) return out->PutI32(value);
  return 0;
}
