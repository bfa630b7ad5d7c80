// Macro calls: a token that names a macro of the definition data writes its
// arguments into the macro's parameters and calls the macro's body, which
// the scenario defines with "Macro" and the same name.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "script/compiler_texts.h"
#include "script/define_data.h"
#include "script/scenario_compiler.h"
#include "script/script_engine.h"

namespace ct = compiler_texts;

namespace {

// An alias replacement may come from a record on disk: bound it by its field.
std::string ResolvedArgument(const ScriptEngine& engine, const char* token) {
  const char* result = engine.ResolveAlias(token);
  if (result == token) return token;
  return std::string(result, strnlen(result, AliasEntry::kReplacementSize));
}

// The index of a variable argument: the decimal digits from the second
// character; false unless there are nothing but digits.
bool VariableIndex(std::string_view token, uint64_t* index) {
  if (token.size() < 2) return false;
  uint64_t value = 0;
  for (char c : token.substr(1)) {
    if (c < '0' || c > '9') return false;
    value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<uint64_t>(c - '0');
  }
  *index = value;
  return true;
}

// The parameters up to the end mark; a list without one (a macro declared
// without parentheses) has none.
int ParameterCount(const MacroEntry& macro) {
  for (int i = 0; i <= MacroEntry::kMaxParameters; ++i) {
    if (macro.parameters[i].kind == kMacroListEnd) return i;
  }
  return 0;
}

}  // namespace

int ScenarioCompiler::CompileMacroCall(const MacroEntry& macro) {
  // The body's label is the declared name as it is spelled there; the call
  // may spell it in another case.
  const std::string name(macro.name, strnlen(macro.name, MacroEntry::kNameSize));
  const auto logLine = [&](const char* close) {
    std::string line = ct::kOpenQuote;
    line += name;
    line += close;
    Log(line, true);
  };

  const int count = ParameterCount(macro);
  for (int i = 0; i < count; ++i) {
    const int32_t kind = macro.parameters[i].kind;
    const int32_t parameter = macro.parameters[i].index;
    const bool flagParameter = kind == TagLocalFlag || kind == TagGlobalFlag;
    // The definition data is read from a file: an index past its table would
    // write into another variable, or past the end of the table.
    const int32_t last = flagParameter ? static_cast<int32_t>(kLastFlag) : static_cast<int32_t>(kLastStringVar);
    const bool known = flagParameter || kind == TagStringVar || kind == TagImmediate || kind == TagTextLiteral;
    if (!known || ((flagParameter || kind == TagStringVar) && (parameter < 0 || parameter > last))) {
      logLine(ct::kMacroParameterFault);
      return 0;
    }

    Token token;
    if (!ReadOperand(token, name.c_str())) return 0;
    if (kind == TagImmediate || kind == TagTextLiteral) continue;  // taken, never written

    const std::string argument = ResolvedArgument(engine, token);
    const char first = argument.empty() ? '\0' : argument[0];
    uint64_t index = 0;
    uint8_t argumentKind = 0;
    if (first == 'f' || first == 'F' || first == 'g' || first == 'G') {
      argumentKind = (first == 'f' || first == 'F') ? TagLocalFlag : TagGlobalFlag;
      // fx or f[3] would stand for flag 0 without a word.
      if (!VariableIndex(argument, &index)) {
        LogToken(token, ct::kFlagFault);
        return 0;
      }
      if (index > kLastFlag) return RefuseFlagIndex(token, argumentKind, std::string_view(argument).substr(1));
    } else if ((first == 's' || first == 'S') && VariableIndex(argument, &index)) {
      argumentKind = TagStringVar;
      if (index > kLastStringVar) {
        LogNumberLimit(ct::kStringVarNumberOpen, ct::kStringVarNumberClose, std::string_view(argument).substr(1));
        return 0;
      }
    } else {
      // Anything else ("sample" too) is a text for a string parameter and a
      // number for a flag parameter.
      argumentKind = kind == TagStringVar ? TagTextLiteral : TagImmediate;
    }

    int ok = 1;
    if (kind == TagStringVar) {
      if (argumentKind == TagStringVar) {
        ok = EmitByte(OpS2SSet) && PutOperand(OperandKind::StringVar, parameter) &&
             PutOperand(OperandKind::StringVar, static_cast<int64_t>(index));
      } else if (argumentKind == TagTextLiteral) {
        ok = EmitByte(OpStringSet) && PutOperand(OperandKind::StringVar, parameter) && AddShownText(token);
      } else {
        // A flag for a string: the parameter keeps its old text.
        logLine(ct::kMacroTypeClose);
      }
    } else if (argumentKind == TagImmediate) {
      bool fitted = false;
      const int32_t value = ScriptLexer::ParseInt(argument.c_str(), &fitted);
      CheckNumber(argument.c_str());
      if (!fitted) LogToken(token, ct::kNumberCut);
      ok = EmitByte(OpFlagSet) && EmitIndexed(static_cast<uint8_t>(kind), static_cast<uint64_t>(parameter),
                                                OperandKind::FlagRef) &&
           PutOperand(OperandKind::I32, value);
    } else if (argumentKind == TagStringVar) {
      // A flag operand never carries tag 68: the flag instruction would read
      // the string variable's number as a flag of its own kind.
      logLine(ct::kMacroTypeClose);
      return 0;
    } else {
      ok = EmitByte(OpF2FSet) &&
           EmitIndexed(static_cast<uint8_t>(kind), static_cast<uint64_t>(parameter), OperandKind::FlagRef) &&
           EmitIndexed(argumentKind, index, OperandKind::FlagRef);
    }
    if (!ok) return 0;
  }
  return EmitByte(OpGosub) && AddFixup(name.c_str());
}
