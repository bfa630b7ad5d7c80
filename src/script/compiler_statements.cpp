// The statements of the scenario language: the keyword table, the
// statements whose operands follow their opcode's operand list, labels,
// aliases, and the message line that every other token becomes.
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/sjis.h"
#include "script/compiler_texts.h"
#include "script/scenario_compiler.h"
#include "script/script_engine.h"

namespace ct = compiler_texts;

namespace {

using C = ScenarioCompiler;
// CompileFromTable reads a row's text use only for a TextRef operand, and CompileMovie and
// CompileCgFullMidClear pass theirs straight to AddText. In rows whose handler adds no text, such
// as CompileLevel or the label words, kPlain merely fills the field.
constexpr TextUse kPlain = TextUse::Plain;
// Pick this only for text that names one of the scenario's pictures. CompileEffect shows the
// contrast: for effects 94 and 95 it writes the same opcode as EffectPattern, but passes its mask
// names as Plain because those masks are not the scenario's own pictures.
constexpr TextUse kImage = TextUse::Image;
constexpr TextUse kName = TextUse::Name;

// The main keyword table, in the order a token is compared with it (the
// first match wins). Picture operands are checked and listed as images;
// sound, movie and font names only refused when empty.
const ScenarioCompiler::Keyword kKeywords[] = {
    {"Select", &C::CompileSelect, OpSelect, kPlain},
    {"case", &C::CompileCase, OpCase, kPlain},
    {"break", &C::CompileBreak, OpGoto, kPlain},
    {"continue", &C::CompileContinue, OpGoto, kPlain},
    {"endselect", &C::CompileEndselect, 0, kPlain},
    {"Program", &C::CompileFromTable, OpProgram, kPlain},
    {"AS", &C::CompileFromTable, OpAutoSave, kPlain},
    {"AutoSave", &C::CompileFromTable, OpAutoSave, kPlain},
    {"Sleep", &C::CompileFromTable, OpSleep, kPlain},
    {"CompileLevel", &C::CompileCompileLevel, 0, kPlain},
    {"KeyWaitMovie", &C::CompileFromTable, OpKeyWaitMovie, kPlain},
    {"KeyWait", &C::CompileFromTable, OpKeyWait, kPlain},
    {"EventInit", &C::CompileFromTable, OpEventInit, kPlain},
    {"EventSet", &C::CompileFromTable, OpEventSet, kPlain},
    {"EventStart", &C::CompileFromTable, OpEventStart, kPlain},
    {"TextInit", &C::CompileFromTable, OpTextInit, kPlain},
    {"TextOutSet", &C::CompileFromTable, OpTextOutSet, kPlain},
    {"TOD", &C::CompileFromTable, OpTextOutDefault, kPlain},
    {"TextOutDefault", &C::CompileFromTable, OpTextOutDefault, kPlain},
    {"TextOut", &C::CompileFromTable, OpTextOut, kPlain},
    {"TDD", &C::CompileFromTable, OpTextDrawDefault, kPlain},
    {"TextDrawDefault", &C::CompileFromTable, OpTextDrawDefault, kPlain},
    {"TextDraw", &C::CompileFromTable, OpTextDraw, kPlain},
    {"TextDrawFlag", &C::CompileFromTable, OpTextDrawFlag, kPlain},
    {"CgLoad", &C::CompileFromTable, OpCgLoad, kImage},
    {"CgDraw", &C::CompileFromTable, OpCgDraw, kPlain},
    {"CgShow", &C::CompileFromTable, OpCgShow, kPlain},
    {"CgDrawInit", &C::CompileFromTable, OpCgDrawInit, kPlain},
    {"CgInitRect", &C::CompileFromTable, OpCgInitRect, kPlain},
    {"CgDrawKey", &C::CompileFromTable, OpCgDrawKey, kPlain},
    {"CgDrawColorDodge", &C::CompileFromTable, OpCgDrawColorDodge, kPlain},
    {"CgDrawCD", &C::CompileFromTable, OpCgDrawColorDodge, kPlain},
    {"CgDrawBlendPattern", &C::CompileFromTable, OpCgDrawBlendPattern, kPlain},
    {"CgDrawBP", &C::CompileFromTable, OpCgDrawBlendPattern, kPlain},
    {"DrawMessageWindow", &C::CompileFromTable, OpDrawMessageWindow, kPlain},
    {"DrawMW", &C::CompileFromTable, OpDrawMessageWindow, kPlain},
    {"timeGetTime", &C::CompileFromTable, OpTimeGet, kPlain},
    {"TimeGet", &C::CompileFromTable, OpTimeGet, kPlain},
    {"GetSEPPlayNow", &C::CompileFromTable, OpGetSEPPlayNow, kPlain},
    {"GSEPN", &C::CompileFromTable, OpGetSEPPlayNow, kPlain},
    {"SaveGetDate", &C::CompileFromTable, OpSaveGetDate, kPlain},
    {"SaveGetTitle", &C::CompileFromTable, OpSaveGetTitle, kPlain},
    {"SaveGetMemo", &C::CompileFromTable, OpSaveGetMemo, kPlain},
    {"ConfigGetEffect", &C::CompileFromTable, OpConfigGetEffect, kPlain},
    {"SkipGet", &C::CompileFromTable, OpSkipGet, kPlain},
    {"CtrlGet", &C::CompileFromTable, OpCtrlGet, kPlain},
    {"MemoryLoad", &C::CompileFromTable, OpMemoryLoad, kPlain},
    {"MapLoad", &C::CompileFromTable, OpMapLoad, kPlain},
    {"FontSize", &C::CompileFromTable, OpFontSize, kPlain},
    {"AnimeFullOn", &C::CompileFromTable, OpAnimeFullOn, kPlain},
    {"AnimeFullOff", &C::CompileFromTable, OpAnimeFullOff, kPlain},
    {"AnimeMepachiOn", &C::CompileFromTable, OpAnimeMepachiOn, kPlain},
    {"AnimeMepachiOff", &C::CompileFromTable, OpAnimeMepachiOff, kPlain},
    {"AnimeKutiOn", &C::CompileFromTable, OpAnimeKutiOn, kPlain},
    {"AnimeKutiOff", &C::CompileFromTable, OpAnimeKutiOff, kPlain},
    {"FontSetName", &C::CompileFromTable, OpFontSetName, kName},
    {"FontChange", &C::CompileFromTable, OpFontChange, kName},
    {"FontReset", &C::CompileFromTable, OpFontReset, kPlain},
    {"Alias", &C::CompileAlias, 0, kPlain},
    {"AntiAliasSet", &C::CompileFromTable, OpAntiAliasSet, kPlain},
    {"MessageWindowSet", &C::CompileFromTable, OpMessageWindowSet, kPlain},
    {"SMTIME", &C::CompileFromTable, OpSetMepachiTime, kPlain},
    {"SetMepachiTime", &C::CompileFromTable, OpSetMepachiTime, kPlain},
    {"MV", &C::CompileMovie, OpPlayCutMovie, kName},
    {"Movie", &C::CompileMovie, OpPlayCutMovie, kName},
    {"PlayCutMovie", &C::CompileFromTable, OpPlayCutMovie, kName},
    {"PlayCutMovieLoop", &C::CompileFromTable, OpPlayCutMovieLoop, kName},
    {"PlayMovieRateSet", &C::CompileFromTable, OpPlayMovieRateSet, kPlain},
    {"PlayMoviePause", &C::CompileFromTable, OpPlayMoviePause, kPlain},
    {"ReleaseMovie", &C::CompileFromTable, OpReleaseMovie, kPlain},
    {"$", &C::CompileLabel, 0, kPlain},
    {"Label", &C::CompileLabel, 0, kPlain},
    {"Macro", &C::CompileLabel, 0, kPlain},
    {"g", &C::CompileFromTable, OpGoto, kPlain},
    {"Goto", &C::CompileFromTable, OpGoto, kPlain},
    {"Gosub", &C::CompileFromTable, OpGosub, kPlain},
    {"gs", &C::CompileFromTable, OpGosub, kPlain},
    {"Return", &C::CompileFromTable, OpReturn, kPlain},
    {"MacroEnd", &C::CompileFromTable, OpReturn, kPlain},
    {"SkipStop", &C::CompileFromTable, OpSkipStop, kPlain},
    {"SS", &C::CompileFromTable, OpSaveStatus, kPlain},
    {"SaveStatus", &C::CompileFromTable, OpSaveStatus, kPlain},
    {"if", &C::CompileIf, 0, kPlain},
    {"else", &C::CompileElse, OpGoto, kPlain},
    {"endif", &C::CompileEndif, 0, kPlain},
    {"StringSet", &C::CompileFromTable, OpStringSet, kPlain},
    {"S2SS", &C::CompileFromTable, OpS2SSet, kPlain},
    {"S2SSet", &C::CompileFromTable, OpS2SSet, kPlain},
    {"S2SC", &C::CompileFromTable, OpS2SConnect, kPlain},
    {"S2SConnect", &C::CompileFromTable, OpS2SConnect, kPlain},
    {"S2TC", &C::CompileFromTable, OpS2TextConnect, kPlain},
    {"S2TextConnect", &C::CompileFromTable, OpS2TextConnect, kPlain},
    {"FlagRand", &C::CompileFromTable, OpFlagRand, kPlain},
    {"F2FRand", &C::CompileFromTable, OpF2FRand, kPlain},
    {"FlagAdd", &C::CompileFromTable, OpFlagAdd, kPlain},
    {"FlagMul", &C::CompileFromTable, OpFlagMul, kPlain},
    {"FlagDiv", &C::CompileFromTable, OpFlagDiv, kPlain},
    {"FlagExc", &C::CompileFromTable, OpFlagExc, kPlain},
    {"FlagSub", &C::CompileFromTable, OpFlagSub, kPlain},
    {"FlagSet", &C::CompileFromTable, OpFlagSet, kPlain},
    {"FlagCg", &C::CompileFlagCg, OpFlagCg, kPlain},
    {"FlagCheck", &C::CompileFlagCheck, OpJumpIfFlagEq, kPlain},
    {"FlagCheckG", &C::CompileFlagCheck, OpGosubIfFlagEq, kPlain},
    {"FlagCheckGosub", &C::CompileFlagCheck, OpGosubIfFlagEq, kPlain},
    {"F2FAdd", &C::CompileFromTable, OpF2FAdd, kPlain},
    {"F2FSub", &C::CompileFromTable, OpF2FSub, kPlain},
    {"F2FMul", &C::CompileFromTable, OpF2FMul, kPlain},
    {"F2FDiv", &C::CompileFromTable, OpF2FDiv, kPlain},
    {"F2FExc", &C::CompileFromTable, OpF2FExc, kPlain},
    {"F2FSet", &C::CompileFromTable, OpF2FSet, kPlain},
    {"F2FCheck", &C::CompileF2FCheck, OpJumpIfFlagsEq, kPlain},
    {"CF", &C::CompileFromTable, OpCgFull, kImage},
    {"CgFull", &C::CompileFromTable, OpCgFull, kImage},
    {"CFMC", &C::CompileCgFullMidClear, OpCgFull, kImage},
    {"CgFullMidClear", &C::CompileCgFullMidClear, OpCgFull, kImage},
    {"CFC", &C::CompileFromTable, OpCgFullClear, kPlain},
    {"CgFullClear", &C::CompileFromTable, OpCgFullClear, kPlain},
    {"CM", &C::CompileFromTable, OpCgMid, kImage},
    {"CgMid", &C::CompileFromTable, OpCgMid, kImage},
    {"CMA", &C::CompileFromTable, OpCgMidAuto, kImage},
    {"CgMidAuto", &C::CompileFromTable, OpCgMidAuto, kImage},
    {"CMC", &C::CompileFromTable, OpCgMidClear, kPlain},
    {"CgMidClear", &C::CompileFromTable, OpCgMidClear, kPlain},
    {"CMXY", &C::CompileFromTable, OpCgMidXY, kPlain},
    {"CgMidXY", &C::CompileFromTable, OpCgMidXY, kPlain},
    {"CMCA", &C::CompileCgMidClearAll, OpCgMidClear, kPlain},
    {"CgMidClearAll", &C::CompileCgMidClearAll, OpCgMidClear, kPlain},
    {"CMM", &C::CompileFromTable, OpCgMidMove, kPlain},
    {"CgMidMove", &C::CompileFromTable, OpCgMidMove, kPlain},
    {"EF", &C::CompileEffect, OpEffect, kPlain},
    {"Effect", &C::CompileEffect, OpEffect, kPlain},
    {"EFSCR", &C::CompileFromTable, OpEffectScroll, kImage},
    {"EffectScroll", &C::CompileFromTable, OpEffectScroll, kImage},
    {"EFP", &C::CompileFromTable, OpEffectPattern, kImage},
    {"EffectPattern", &C::CompileFromTable, OpEffectPattern, kImage},
    {"CModeFlash", &C::CompileFromTable, OpCModeFlash, kPlain},
    {"EFF", &C::CompileFromTable, OpEffectFlash, kPlain},
    {"EffectFlash", &C::CompileFromTable, OpEffectFlash, kPlain},
    {"EFE", &C::CompileFromTable, OpEffectEnv, kPlain},
    {"EffectEnv", &C::CompileFromTable, OpEffectEnv, kPlain},
    {"EFELA", &C::CompileFromTable, OpEffectEnvLoadAlpha, kName},
    {"EffectEnvLoadAlpha", &C::CompileFromTable, OpEffectEnvLoadAlpha, kName},
    {"EFES", &C::CompileFromTable, OpEffectEnvStop, kPlain},
    {"EffectEnvStop", &C::CompileFromTable, OpEffectEnvStop, kPlain},
    {"EFESNC", &C::CompileFromTable, OpEffectEnvStopNoCreate, kPlain},
    {"EffectEnvStopNoCreate", &C::CompileFromTable, OpEffectEnvStopNoCreate, kPlain},
    {"EFS", &C::CompileFromTable, OpEffectShake, kPlain},
    {"EffectShake", &C::CompileFromTable, OpEffectShake, kPlain},
    {"CFill", &C::CompileFromTable, OpColorFill, kPlain},
    {"ColorFill", &C::CompileFromTable, OpColorFill, kPlain},
    {"CMode", &C::CompileFromTable, OpColorMode, kPlain},
    {"ColorMode", &C::CompileFromTable, OpColorMode, kPlain},
    {"CModeLight", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"ColorModeLight", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"CModeDark", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"ColorModeDark", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"CModeSepia", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"ColorModeSepia", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"CModeMono", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"ColorModeMono", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"CModeNone", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"ColorModeNone", &C::CompileColorModeShorthand, OpColorMode, kPlain},
    {"MP", &C::CompileFromTable, OpMusicPlay, kPlain},
    {"MusicPlay", &C::CompileFromTable, OpMusicPlay, kPlain},
    {"MS", &C::CompileFromTable, OpMusicStop, kPlain},
    {"MusicStop", &C::CompileFromTable, OpMusicStop, kPlain},
    {"MM", &C::CompileFromTable, OpMusicStop, kPlain},
    {"MSF", &C::CompileFromTable, OpMusicStopFade, kPlain},
    {"MusicStopFade", &C::CompileFromTable, OpMusicStopFade, kPlain},
    {"SEP", &C::CompileFromTable, OpSoundEffectPlay, kName},
    {"SoundEffectPlay", &C::CompileFromTable, OpSoundEffectPlay, kName},
    {"WavePlayDirect", &C::CompileFromTable, OpSoundEffectPlay, kName},
    {"WPD", &C::CompileFromTable, OpSoundEffectPlay, kName},
    {"SEPL", &C::CompileFromTable, OpSoundEffectPlayLoop, kName},
    {"SoundEffectPlayLoop", &C::CompileFromTable, OpSoundEffectPlayLoop, kName},
    {"WavePlayLoop", &C::CompileFromTable, OpSoundEffectPlayLoop, kName},
    {"WPL", &C::CompileFromTable, OpSoundEffectPlayLoop, kName},
    {"SEPLS", &C::CompileFromTable, OpSoundEffectPlayLoopStop, kPlain},
    {"SoundEffectPlayLoopStop", &C::CompileFromTable, OpSoundEffectPlayLoopStop, kPlain},
    {"WaveStop", &C::CompileFromTable, OpSoundEffectPlayLoopStop, kPlain},
    {"WS", &C::CompileFromTable, OpSoundEffectPlayLoopStop, kPlain},
    {"SEPLAD", &C::CompileFromTable, OpSoundEffectPlayLoopABCD, kName},
    {"SoundEffectPlayLoopABCD", &C::CompileFromTable, OpSoundEffectPlayLoopABCD, kName},
    {"SEPLSAD", &C::CompileFromTable, OpSoundEffectPlayLoopStopABCD, kPlain},
    {"SoundEffectPlayLoopStopABCD", &C::CompileFromTable, OpSoundEffectPlayLoopStopABCD, kPlain},
    {"SEPLSADALL", &C::CompileFromTable, OpSoundEffectPlayLoopStopABCDALL, kPlain},
    {"SoundEffectPlayLoopStopABCDALL", &C::CompileFromTable, OpSoundEffectPlayLoopStopABCDALL, kPlain},
    {"SEPITCH", &C::CompileFromTable, OpSoundEffectPitch, kPlain},
    {"SoundEffectPitch", &C::CompileFromTable, OpSoundEffectPitch, kPlain},
    {"SETPITCH", &C::CompileFromTable, OpSoundEffectPitch, kPlain},
    {"SEPITCHD", &C::CompileFromTable, OpSoundEffectPitchDefault, kPlain},
    {"SoundEffectPitchDefault", &C::CompileFromTable, OpSoundEffectPitchDefault, kPlain},
    {"SETPITCHD", &C::CompileFromTable, OpSoundEffectPitchDefault, kPlain},
    {"VS", &C::CompileSceneStart, OpRecordStart, kPlain},
    {"VideoStart", &C::CompileSceneStart, OpRecordStart, kPlain},
    {"RecS", &C::CompileSceneStart, OpRecordStart, kPlain},
    {"VSA", &C::CompileSceneStart, OpVideoStartAnime, kPlain},
    {"VideoStartAnime", &C::CompileSceneStart, OpVideoStartAnime, kPlain},
    {"VE", &C::CompileFromTable, OpRecordEnd, kPlain},
    {"VideoEnd", &C::CompileFromTable, OpRecordEnd, kPlain},
    {"RecE", &C::CompileRecordEnd, OpRecordEnd, kPlain},
    {"SP", &C::CompileSelectPrint, OpSelect, kPlain},
    {"SelectPrint", &C::CompileSelectPrint, OpSelect, kPlain},
    {"SD", &C::CompileSelectDefault, OpCase, kPlain},
    {"SelectDefault", &C::CompileSelectDefault, OpCase, kPlain},
};

// Keywords are ASCII, so a token longer than the longest cannot be one.
constexpr size_t kLongestKeyword = 40;

// Folded keyword -> its first row.
const std::unordered_map<std::string, const ScenarioCompiler::Keyword*>& KeywordIndex() {
  // Built on the first lookup and kept for the rest of the run. The map is allocated once and
  // never deleted, so no destructor runs at exit and the reference handed out stays valid for
  // every later call.
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::string, const ScenarioCompiler::Keyword*>();
    // emplace leaves an existing key alone, which is what makes the first row win when two words
    // fold to the same key. Assigning through operator[] would let the last row win instead. The
    // loop variable must stay a reference: the map stores the address of the table row, and the
    // address of a copy would dangle after each pass.
    for (const auto& keyword : kKeywords) map->emplace(sjis::FoldCase(keyword.word), &keyword);
    return map;
  }();
  return *index;
}

}  // namespace

// Looks up the whole token, not a prefix, and ignores case: "cgfull" finds the CgFull row, while
// "SEPL" never stops at "SEP". The result points into the static table, so the caller neither
// frees it nor has to worry about its lifetime. Null means the token is no keyword, and
// CompileStatement then tries it as a macro and after that as a message line.
const ScenarioCompiler::Keyword* ScenarioCompiler::FindKeyword(const char* token) const {
  const size_t length = std::strlen(token);
  // Most of what this limit turns away is long message text, which is refused here before it is
  // folded and hashed. The longest word in the table, SoundEffectPlayLoopStopABCDALL, has 30
  // letters, so 40 leaves some room. A new keyword of more than 40 letters would enter the index
  // but never be found, unless kLongestKeyword grows with it.
  if (length == 0 || length > kLongestKeyword) return nullptr;
  const auto& index = KeywordIndex();
  // The token must go through the same folding as the table words did when the index was built.
  // With a different folding on either side, the hash lookup would miss words that differ only in
  // case.
  const auto found = index.find(sjis::FoldCase(std::string_view(token, length)));
  return found == index.end() ? nullptr : found->second;
}

// Compiles one statement, beginning with a token that has already been read; the handler it picks
// reads the operands that follow. The order of the tests is a rule of the language: a keyword
// hides a macro of the same name, and a macro name hides a message line of the same text. Returns
// 0 when the handler or the layout check fails. Nothing here takes back bytes that a failing
// handler has already written.
int ScenarioCompiler::CompileStatement(const char* token) {
  // Has to be taken before a handler writes anything, since the layout check below needs the place
  // where the statement's own code begins.
  const int32_t start = engine.codeStream.GetPosition();
  int ok = 0;
  if (const Keyword* keyword = FindKeyword(token)) {
    // The table's spelling is kept, not the script's: for the token "cgfull" this is "CgFull".
    // Macro calls and message lines have no row, so they store the token itself.
    currentKeyword = keyword->word;
    // The row goes along with the call because many words share one handler and differ only in
    // their data. FlagCheck and FlagCheckG both reach CompileFlagCheck, which adds the
    // comparison's index to the row's opcode: ">" has index 3, so the byte written is the row's
    // opcode plus 3.
    ok = (this->*(keyword->compile))(*keyword);
  } else if (const MacroEntry* macro = engine.services ? engine.services->FindMacro(token) : nullptr) {
    // Without definition data compiled in this run there are no macros, and
    // a macro name is a message line like any other token.
    currentKeyword = token;
    // The call is compiled from the macro's entry alone. The token is not passed on, because the
    // jump to the body must use the declared spelling of the name.
    ok = CompileMacroCall(*macro);
  } else {
    currentKeyword = token;
    // There is no branch for an unknown word. A misspelt keyword ends up here and becomes text in
    // the message window, and the operands meant for it are then taken as statements of their own.
    ok = CompileMessageLine(token);
  }
  // Reset on success and failure alike, and before the layout check, so the word never outlasts
  // the handler it was set for.
  currentKeyword = "";
  // The check runs only on a statement that compiled, since a failed one may have stopped in the
  // middle of an instruction. The stretch from start can hold any number of instructions: none for
  // Alias, and ten for CgMidClearAll, which writes one opcode and slot byte for each slot from 0
  // to 9.
  return ok && CheckStatementLayout(start);
}

// Handles each statement whose source operands stand in the same order as the operands of its
// instruction. The opcode is written first, then the opcode's operand list is walked and each
// entry reads and writes one operand. For a list of a flag and an I32, the first operand in the
// script becomes the flag and the second the number. A new statement of this shape needs only a
// keyword row and an entry that FindOpcode can find.
int ScenarioCompiler::CompileFromTable(const Keyword& keyword) {
  const OpcodeInfo* info = FindOpcode(keyword.opcode);
  if (!info || !EmitByte(keyword.opcode)) return 0;
  for (int i = 0; i < info->operandCount; ++i) {
    Token token;
    // Starts as a failure, so an operand kind without a case below stops the statement instead of
    // being left out of the instruction unnoticed.
    int ok = 0;
    switch (info->operands[i]) {
      case OperandKind::U8: ok = EmitU8Number(); break;
      case OperandKind::U16: ok = EmitU16Number(); break;
      case OperandKind::I32: ok = EmitI32Number(); break;
      // No text is handed over here, unlike in CompileMessageLine, which passes the pieces it has
      // cut from its token. The row's text use decides how the name is checked, so one opcode can
      // be treated differently under another keyword.
      case OperandKind::TextRef: ok = AddText(nullptr, keyword.textUse); break;
      case OperandKind::CodeRef: ok = AddFixup(nullptr); break;
      case OperandKind::ValueOperand: ok = ReadOperand(token, keyword.word) && EmitValueOperand(token); break;
      case OperandKind::FlagRef: ok = ReadOperand(token, keyword.word) && EmitFlagOperand(token); break;
      case OperandKind::StrOperand: ok = EmitStrOperand(0); break;
      case OperandKind::StringVar: ok = EmitStrOperand(1); break;
      // Written only by the statements that count or number them.
      case OperandKind::MessageNumber:
      // A row that pairs this handler with such an opcode fails here each time. Message numbers
      // come from messageCounter, which CompileMessageLine advances as it writes them; a number
      // read from the script would bypass that count.
      case OperandKind::ChoiceList: ok = 0; break;
    }
    // Stops at the first operand that fails. The opcode and the operands before it are already in
    // the code stream, so the 0 must reach the caller for the statement to count as failed.
    if (!ok) return 0;
  }
  return 1;
}

// "$", "Label" and "Macro" all come here, so a macro's body is an ordinary label. That is why
// CompileMacroCall can reach it with a Gosub to the macro's name, and why MacroEnd is simply
// another word for Return.
int ScenarioCompiler::CompileLabel(const Keyword&) { return AddLabel(nullptr); }

// Acts while compiling and writes no code: the pair goes into the engine's alias table, where the
// flag and macro argument readers look tokens up through ResolveAlias. Both operands are read
// before either is checked, so a refused alias has still consumed its two tokens. The length
// limits count bytes, so a double-byte character takes two, and one byte of each field is left for
// the closing zero. In a field of 32 bytes, 31 would pass and 32 would be refused.
int ScenarioCompiler::CompileAlias(const Keyword& keyword) {
  Token name;
  Token replacement;
  if (!ReadOperand(name, keyword.word) || !ReadOperand(replacement, keyword.word)) return 0;
  // A cut name or replacement would silently stand for another flag.
  if (std::strlen(name) > static_cast<size_t>(AliasEntry::kNameSize - 1)) {
    LogToken(name, ct::kAliasNameTooLong);
    return 0;
  }
  if (std::strlen(replacement) > static_cast<size_t>(AliasEntry::kReplacementSize - 1)) {
    LogToken(replacement, ct::kAliasReplacementTooLong);
    return 0;
  }
  // The count is tested first, so AddAlias is not called on a full table. Any result other than
  // AliasAdded is reported with the same message and fails the statement.
  if (engine.aliasCount >= kMaxAliases || engine.AddAlias(name, replacement) != AliasAdded) {
    Log(ct::kAliasTableFull, true);
    return 0;
  }
  // Runs only once the pair is in the table, and its outcome is not used: whatever it finds, the
  // alias stays and the statement succeeds.
  CheckAliasDuplicates(name, replacement);
  return 1;
}
