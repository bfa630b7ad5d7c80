// The keywords that do more than write their opcode's operand list: the
// compile level, the scene marks, the CG mark, the statements that expand to
// several instructions (movie, sprite clears, the numbered effects, the
// colour-mode shorthands) and the flag comparisons.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "script/compiler_texts.h"
#include "script/scenario_compiler.h"
#include "script/script_engine.h"

namespace ct = compiler_texts;

namespace {

// An alias replacement may come from a record on disk: bound it by its field.
std::string ResolvedToken(const ScriptEngine& engine, const char* token) {
  const char* result = engine.ResolveAlias(token);
  if (result == token) return token;
  return std::string(result, strnlen(result, AliasEntry::kReplacementSize));
}

// The index of a flag token from its second character on, read in full:
// false unless it is a non-empty run of decimal digits. Saturates, so an
// enormous index still compares as too large.
bool IndexDigits(std::string_view digits, uint64_t* value) {
  if (digits.empty()) return false;
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    v = v > (UINT64_MAX - digit) / 10 ? UINT64_MAX : v * 10 + digit;
  }
  *value = v;
  return true;
}

// The fixed rectangle of the full-screen movie statement: movie 0 from
// (0,0), 1024 by 768.
constexpr uint16_t kMovieRect[] = {0, 0, 0, 1024, 768};

// The sprite slots the clear-all statements empty, in this order.
constexpr int kSpriteSlots = 10;

// The numbered effects that stand for instructions of their own.
constexpr int32_t kEffectFlashToGrey = 90;
constexpr int32_t kEffectShakeVertical = 91;
constexpr int32_t kEffectShakeHorizontal = 92;
constexpr int32_t kEffectFlashShort = 93;
constexpr int32_t kEffectWipeClose = 94;
constexpr int32_t kEffectWipeCircle = 95;
// Transition ids shown after the two colour flashes.
constexpr uint8_t kTransitionAfterFlash = 23;
constexpr uint8_t kTransitionAfterShortFlash = 21;

// The colour-mode shorthands: the mode each writes and whether it reads its
// colour from the source.
struct ColorModeRow {
  const char* word;
  int32_t mode;
  bool readsColour;
};
constexpr ColorModeRow kColorModes[] = {
    {"CModeLight", 2, true},   {"ColorModeLight", 2, true},  {"CModeDark", 1, true},
    {"ColorModeDark", 1, true}, {"CModeSepia", 3, false},     {"ColorModeSepia", 3, false},
    {"CModeMono", 4, false},    {"ColorModeMono", 4, false},  {"CModeNone", 0, false},
    {"ColorModeNone", 0, false},
};

// The highest CG a FlagCg operand can carry in its byte.
constexpr uint64_t kLastFlagCgByte = 0xFF;

}  // namespace

int ScenarioCompiler::EmitNumberToken(const char* token, OperandKind kind) {
  bool fitted = false;
  const int32_t value = ScriptLexer::ParseInt(token, &fitted);
  CheckNumber(token);
  bool fits = fitted;
  if (kind == OperandKind::U8) fits = fits && value >= 0 && value <= 0xFF;
  if (kind == OperandKind::U16) fits = fits && value >= 0 && value <= 0xFFFF;
  if (!fits) LogToken(token, ct::kNumberCut);
  return PutOperand(kind, value);
}

int ScenarioCompiler::CompileCompileLevel(const Keyword& keyword) {
  Token token;
  if (!ReadOperand(token, keyword.word)) return 0;
  // Only steers the picture checks, so no number warning.
  engine.compileLevel = ScriptLexer::ParseInt(token, nullptr);
  return 1;
}

int ScenarioCompiler::CompileRecordEnd(const Keyword& keyword) {
  // The scene number some scripts put behind it is consumed and dropped.
  Token token;
  if (!ReadOperand(token, keyword.word)) return 0;
  CheckNumber(token);
  return EmitByte(keyword.opcode);
}

int ScenarioCompiler::CompileSceneStart(const Keyword& keyword) {
  Token token;
  if (!ReadOperand(token, keyword.word)) return 0;
  bool fitted = false;
  const int32_t scene = ScriptLexer::ParseInt(token, &fitted);
  CheckNumber(token);
  // Checked before the byte cuts it: scene 300 must not become scene 44.
  if (!fitted || scene < 0 || static_cast<uint32_t>(scene) > kLastScene) {
    LogNumberLimit(ct::kSceneNumberOpen, ct::kSceneNumberClose, token);
    return 0;
  }
  return EmitByte(keyword.opcode) && PutOperand(OperandKind::U8, scene);
}

int ScenarioCompiler::CompileFlagCg(const Keyword& keyword) {
  Token token;
  if (!ReadOperand(token, keyword.word)) return 0;
  bool fitted = false;
  const int32_t cg = ScriptLexer::ParseInt(token, &fitted);
  CheckNumber(token);
  if (!fitted || cg < 0 || static_cast<uint32_t>(cg) > kLastCg) {
    LogNumberLimit(ct::kCgNumberOpen, ct::kCgNumberClose, token);
    return 0;
  }
  // A valid CG the byte cannot carry would mark another CG as seen.
  if (static_cast<uint64_t>(cg) > kLastFlagCgByte) {
    LogNumberLimit(ct::kCgNumberOpen, ct::kFlagCgNumberClose, token);
    return 0;
  }
  return EmitByte(keyword.opcode) && PutOperand(OperandKind::U8, cg);
}

int ScenarioCompiler::CompileMovie(const Keyword& keyword) {
  if (!EmitByte(OpSkipStop) || !EmitByte(OpPlayCutMovie)) return 0;
  for (uint16_t value : kMovieRect) {
    if (!PutOperand(OperandKind::U16, value)) return 0;
  }
  return AddText(nullptr, keyword.textUse) && EmitByte(OpKeyWaitMovie) && EmitByte(OpReleaseMovie);
}

int ScenarioCompiler::CompileCgMidClearAll(const Keyword&) {
  for (int slot = 0; slot < kSpriteSlots; ++slot) {
    if (!EmitByte(OpCgMidClear) || !PutOperand(OperandKind::U8, slot)) return 0;
  }
  return 1;
}

int ScenarioCompiler::CompileCgFullMidClear(const Keyword& keyword) {
  return CompileCgMidClearAll(keyword) && EmitByte(OpCgFull) && AddText(nullptr, keyword.textUse);
}

int ScenarioCompiler::CompileEffect(const Keyword& keyword) {
  Token token;
  if (!ReadOperand(token, keyword.word)) return 0;
  bool fitted = false;
  const int32_t n = ScriptLexer::ParseInt(token, &fitted);
  // A number cut to 32 bits is no effect number, whatever its low bits say.
  const int32_t effect = fitted ? n : -1;
  const auto flash = [this](int32_t duration, uint8_t transition) -> int {
    const int32_t values[] = {0, 0, 0, 220, 220, 220, duration};
    if (!EmitByte(OpCModeFlash)) return 0;
    for (int32_t v : values) {
      if (!PutOperand(OperandKind::I32, v)) return 0;
    }
    return EmitByte(OpEffect) && PutOperand(OperandKind::U8, transition);
  };
  const auto shake = [this](uint16_t vertical, uint16_t horizontal) -> int {
    const uint16_t values[] = {vertical, horizontal, 80, 400};
    if (!EmitByte(OpEffectShake)) return 0;
    for (uint16_t v : values) {
      if (!PutOperand(OperandKind::U16, v)) return 0;
    }
    return 1;
  };
  switch (effect) {
    case kEffectFlashToGrey: CheckNumber(token); return flash(200, kTransitionAfterFlash);
    case kEffectShakeVertical: CheckNumber(token); return shake(0, 30);
    case kEffectShakeHorizontal: CheckNumber(token); return shake(30, 0);
    case kEffectFlashShort: CheckNumber(token); return flash(10, kTransitionAfterShortFlash);
    // The wipe masks belong to the engine, not to the scenario's pictures:
    // neither checked nor listed.
    case kEffectWipeClose: CheckNumber(token); return EmitByte(OpEffectPattern) && AddText("pef_clo", TextUse::Plain);
    case kEffectWipeCircle: CheckNumber(token); return EmitByte(OpEffectPattern) && AddText("pef_cir", TextUse::Plain);
    default: return EmitByte(keyword.opcode) && EmitNumberToken(token, OperandKind::U8);
  }
}

int ScenarioCompiler::CompileColorModeShorthand(const Keyword& keyword) {
  const ColorModeRow* row = nullptr;
  for (const ColorModeRow& r : kColorModes) {
    if (sjis::CompareNoCase(r.word, keyword.word) == 0) row = &r;
  }
  if (!row || !EmitByte(OpColorMode) || !PutOperand(OperandKind::I32, row->mode)) return 0;
  for (int i = 0; i < 3; ++i) {
    if (!(row->readsColour ? EmitU8Number() : PutOperand(OperandKind::U8, 0))) return 0;
  }
  return 1;
}

int ScenarioCompiler::ComparisonIndex(const char* token) {
  static constexpr const char* kForms[][2] = {{"=", "=="}, {"!=", nullptr}, {"<", nullptr},
                                              {">", nullptr}, {"<=", nullptr}, {">=", nullptr}};
  if (!token) return -1;
  for (int i = 0; i < 6; ++i) {
    for (const char* form : kForms[i]) {
      if (form && std::strcmp(token, form) == 0) return i;
    }
  }
  return -1;
}

int ScenarioCompiler::CheckComparison(const char* token) {
  const int index = ComparisonIndex(token);
  if (index < 0) LogToken(token ? token : "", ct::kComparisonFault);
  return index;
}

// The flag of a comparison: the tag from its first character, the index from
// its second on. seenTags: FlagCheck's reading, where c is a CG-seen flag and
// anything else but f and g a scene-seen flag (so "12" tests scene 2);
// otherwise F2FCheck's, where everything but g is a local flag ("c5" is f5).
// Each kind's index is checked whole against its own table.
int ScenarioCompiler::ReadComparedFlag(const Keyword& keyword, bool seenTags, uint8_t* tag, uint32_t* index) {
  Token token;
  if (!ReadOperand(token, keyword.word)) return 0;
  const std::string resolved = ResolvedToken(engine, token);
  const char first = resolved.empty() ? '\0' : resolved[0];
  uint32_t last = kLastFlag;
  if (first == 'g' || first == 'G') {
    *tag = TagGlobalFlag;
  } else if (first == 'f' || first == 'F') {
    *tag = TagLocalFlag;
  } else if (seenTags && (first == 'c' || first == 'C')) {
    *tag = TagCgSeen;
    last = kLastCg;
  } else if (seenTags) {
    *tag = TagSceneSeen;
    last = kLastScene;
  } else {
    // A number here is a value, not a flag: reading 15 as f5 would compare
    // with the wrong thing.
    if ((first >= '0' && first <= '9') || first == '-' || first == '+') {
      LogToken(token, ct::kFlagFault);
      return 0;
    }
    *tag = TagLocalFlag;
  }
  const std::string_view digits = std::string_view(resolved).substr(resolved.empty() ? 0 : 1);
  uint64_t value = 0;
  // f[12] would read as local flag 0: a different flag, so refused.
  if (!IndexDigits(digits, &value)) {
    LogToken(token, ct::kFlagFault);
    return 0;
  }
  if (value > last) return RefuseFlagIndex(token, *tag, digits);
  *index = static_cast<uint32_t>(value);
  return 1;
}

int ScenarioCompiler::CompileFlagCheck(const Keyword& keyword) {
  uint8_t tag = 0;
  uint32_t index = 0;
  if (!ReadComparedFlag(keyword, true, &tag, &index)) return 0;
  Token comparison;
  if (!ReadOperand(comparison, keyword.word)) return 0;
  const int offset = CheckComparison(comparison);
  if (offset < 0) return 0;
  Token constant;
  if (!ReadOperand(constant, keyword.word)) return 0;
  // The constant is an i32: a flag there (f3, G1, c5, v2, f[3]) would be
  // read as the number 0. Other words get the number warning as usual.
  const std::string resolved = ResolvedToken(engine, constant);
  const bool namesFlag = resolved.size() > 1 && std::strchr("fFgGcCvV", resolved[0]) != nullptr &&
                         ((resolved[1] >= '0' && resolved[1] <= '9') || resolved[1] == '[');
  if (namesFlag) {
    LogToken(constant, ct::kFlagAsConstant);
    return 0;
  }
  return EmitByte(static_cast<uint8_t>(keyword.opcode + offset)) && EmitIndexed(tag, index, OperandKind::FlagRef) &&
         EmitNumberToken(constant, OperandKind::I32) && AddFixup(nullptr);
}

int ScenarioCompiler::CompileF2FCheck(const Keyword& keyword) {
  uint8_t tag = 0;
  uint32_t index = 0;
  if (!ReadComparedFlag(keyword, false, &tag, &index)) return 0;
  Token comparison;
  if (!ReadOperand(comparison, keyword.word)) return 0;
  const int offset = CheckComparison(comparison);
  if (offset < 0) return 0;
  uint8_t otherTag = 0;
  uint32_t otherIndex = 0;
  if (!ReadComparedFlag(keyword, false, &otherTag, &otherIndex)) return 0;
  return EmitByte(static_cast<uint8_t>(keyword.opcode + offset)) && EmitIndexed(tag, index, OperandKind::FlagRef) &&
         EmitIndexed(otherTag, otherIndex, OperandKind::FlagRef) && AddFixup(nullptr);
}
