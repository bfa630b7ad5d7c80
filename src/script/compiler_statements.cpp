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

// One keyword of the main table. Statements that are nothing but their
// opcode and its operands use CompileFromTable, which walks the opcode
// table's operand list, so compiler and loader read one layout; textUse says
// how the statement's text operands are checked.
struct ScenarioCompiler::Keyword {
  const char* word;
  int (ScenarioCompiler::*compile)(const Keyword&);
  uint8_t opcode;
  TextUse textUse;
};

namespace {

using C = ScenarioCompiler;
constexpr TextUse kPlain = TextUse::Plain;

// The main keyword table, in the order a token is compared with it (the
// first match wins). Rows of the language not compiled yet slot in at their
// place in this order.
const ScenarioCompiler::Keyword kKeywords[] = {
    {"Alias", &C::CompileAlias, 0, kPlain},
    {"$", &C::CompileLabel, 0, kPlain},
    {"Label", &C::CompileLabel, 0, kPlain},
    {"Macro", &C::CompileLabel, 0, kPlain},
    {"g", &C::CompileFromTable, OpGoto, kPlain},
    {"Goto", &C::CompileFromTable, OpGoto, kPlain},
    {"Gosub", &C::CompileFromTable, OpGosub, kPlain},
    {"gs", &C::CompileFromTable, OpGosub, kPlain},
    {"Return", &C::CompileFromTable, OpReturn, kPlain},
    {"MacroEnd", &C::CompileFromTable, OpReturn, kPlain},
    {"FlagAdd", &C::CompileFromTable, OpFlagAdd, kPlain},
    {"FlagMul", &C::CompileFromTable, OpFlagMul, kPlain},
    {"FlagDiv", &C::CompileFromTable, OpFlagDiv, kPlain},
    {"FlagExc", &C::CompileFromTable, OpFlagExc, kPlain},
    {"FlagSub", &C::CompileFromTable, OpFlagSub, kPlain},
    {"FlagSet", &C::CompileFromTable, OpFlagSet, kPlain},
};

// Keywords are ASCII, so a token longer than the longest cannot be one.
constexpr size_t kLongestKeyword = 40;

// Folded keyword -> its first row.
const std::unordered_map<std::string, const ScenarioCompiler::Keyword*>& KeywordIndex() {
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::string, const ScenarioCompiler::Keyword*>();
    for (const auto& keyword : kKeywords) map->emplace(sjis::FoldCase(keyword.word), &keyword);
    return map;
  }();
  return *index;
}

// 「 and （ open the text of a message line.
bool OpensText(std::string_view text, size_t at) {
  return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0x81 &&
         (static_cast<unsigned char>(text[at + 1]) == 0x75 || static_cast<unsigned char>(text[at + 1]) == 0x69);
}

}  // namespace

const ScenarioCompiler::Keyword* ScenarioCompiler::FindKeyword(const char* token) const {
  const size_t length = std::strlen(token);
  if (length == 0 || length > kLongestKeyword) return nullptr;
  const auto& index = KeywordIndex();
  const auto found = index.find(sjis::FoldCase(std::string_view(token, length)));
  return found == index.end() ? nullptr : found->second;
}

int ScenarioCompiler::CompileStatement(const char* token) {
  const int32_t start = engine.codeStream.GetPosition();
  int ok = 0;
  if (const Keyword* keyword = FindKeyword(token)) {
    currentKeyword = keyword->word;
    ok = (this->*(keyword->compile))(*keyword);
  } else {
    // Macro calls come between the keywords and the message lines once the
    // definition data's macros can be compiled; until then a macro name is
    // a message line, as it is whenever no definition data was compiled.
    currentKeyword = token;
    ok = CompileMessageLine(token);
  }
  currentKeyword = "";
  return ok && CheckStatementLayout(start);
}

int ScenarioCompiler::CompileFromTable(const Keyword& keyword) {
  const OpcodeInfo* info = FindOpcode(keyword.opcode);
  if (!info || !EmitByte(keyword.opcode)) return 0;
  for (int i = 0; i < info->operandCount; ++i) {
    Token token;
    int ok = 0;
    switch (info->operands[i]) {
      case OperandKind::U8: ok = EmitU8Number(); break;
      case OperandKind::U16: ok = EmitU16Number(); break;
      case OperandKind::I32: ok = EmitI32Number(); break;
      case OperandKind::TextRef: ok = AddText(nullptr, keyword.textUse); break;
      case OperandKind::CodeRef: ok = AddFixup(nullptr); break;
      case OperandKind::ValueOperand: ok = ReadOperand(token, keyword.word) && EmitValueOperand(token); break;
      case OperandKind::FlagRef: ok = ReadOperand(token, keyword.word) && EmitFlagOperand(token); break;
      case OperandKind::StrOperand: ok = EmitStrOperand(0); break;
      case OperandKind::StringVar: ok = EmitStrOperand(1); break;
      // Written only by the statements that count or number them.
      case OperandKind::MessageNumber:
      case OperandKind::ChoiceList: ok = 0; break;
    }
    if (!ok) return 0;
  }
  return 1;
}

int ScenarioCompiler::CompileLabel(const Keyword&) { return AddLabel(nullptr); }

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
  if (engine.aliasCount >= kMaxAliases || engine.AddAlias(name, replacement) != AliasAdded) {
    Log(ct::kAliasTableFull, true);
    return 0;
  }
  CheckAliasDuplicates(name, replacement);
  return 1;
}

int ScenarioCompiler::CompileMessageLine(const char* token) {
  std::string_view rest(token);
  std::string_view voice;
  std::string_view speaker;
  if (!rest.empty() && (rest[0] == 'w' || rest[0] == 'W')) {
    const size_t length = rest.size() < static_cast<size_t>(kVoiceNameLength) ? rest.size() : kVoiceNameLength;
    voice = rest.substr(0, length);
    rest.remove_prefix(length);
  }
  if (rest.size() >= 2 && rest[0] == '@' && rest[1] == '!') {
    rest.remove_prefix(2);
  } else {
    // Character by character: the bracket's bytes can also stand across
    // the trail byte of one character and the next byte.
    for (size_t at = 0; at < rest.size(); at += sjis::CharLength(rest.data(), rest.size(), at)) {
      if (OpensText(rest, at)) {
        speaker = rest.substr(0, at);
        rest.remove_prefix(at);
        break;
      }
    }
  }
  if (speaker.size() > static_cast<size_t>(kMaxSpeakerName)) {
    LogToken(token, ct::kSpeakerTooLong);
    return 0;
  }

  const std::string voiceText(voice);
  const std::string speakerText(speaker);
  const std::string text(rest);
  uint8_t opcode = OpMessage;
  if (!voice.empty() && !speaker.empty()) {
    opcode = OpMessageVoiceName;
  } else if (!voice.empty()) {
    opcode = OpMessageVoice;
  } else if (!speaker.empty()) {
    opcode = OpMessageName;
  }
  if (!EmitByte(opcode)) return 0;
  if (!voice.empty() && !AddText(voiceText.c_str(), TextUse::Plain)) return 0;
  if (!speaker.empty() && !AddText(speakerText.c_str(), TextUse::Plain)) return 0;
  if (!AddText(text.c_str(), TextUse::Plain)) return 0;
  return PutOperand(OperandKind::MessageNumber, static_cast<uint32_t>(messageCounter++));
}
