// The statements that span more than their own tokens: "if" blocks, "Select"
// blocks and the one-line "SP" choice list with its "SD" branches. Blocks
// find their end by reading ahead and then put the reader back, so the block
// is compiled once, in order, with its labels already known.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sjis.h"
#include "script/compiler_texts.h"
#include "script/scenario_compiler.h"
#include "script/script_engine.h"

namespace ct = compiler_texts;

namespace {

// The jumps of an "if", by ComparisonIndex: each skips the branch when its
// comparison fails, so it is the negated comparison. Right side a number,
// then right side a flag reference.
constexpr uint8_t kNegatedJumps[6][2] = {
    {OpJumpIfFlagNe, OpJumpIfFlagsNe},  // =, ==
    {OpJumpIfFlagEq, OpJumpIfFlagsEq},  // !=
    {OpJumpIfFlagGe, OpJumpIfFlagsGe},  // <
    {OpJumpIfFlagLe, OpJumpIfFlagsLe},  // >
    {OpJumpIfFlagGt, OpJumpIfFlagsGt},  // <=
    {OpJumpIfFlagLt, OpJumpIfFlagsLt},  // >=
};

// Whether EmitFlagRef writes the right side of a comparison as a flag
// reference rather than an i32: the jump's opcode must read what is written,
// so a CG-seen or scene-seen reference takes the flag-to-flag jump as well.
bool RightSideIsReference(const ScriptEngine& engine, const char* token) {
  const char* resolved = engine.ResolveAlias(token);
  const char first = resolved ? resolved[0] : '\0';
  return first == 'f' || first == 'g' || first == 'c' || first == 'v';
}

bool Is(const char* token, const char* word) { return sjis::CompareNoCase(token, word) == 0; }

// "「" + word + close, with the line mark.
void LogWord(ScenarioCompiler& compiler, const char* word, const char* close) {
  std::string line = ct::kOpenQuote;
  line += word;
  line += close;
  compiler.Log(line, true);
}

void CopyLabel(char (&dst)[ScenarioCompiler::kLabelNameSize], const char* name) {
  std::snprintf(dst, sizeof dst, "%s", name);
}

}  // namespace

// ---------------------------------------------------------------- if

int ScenarioCompiler::OpenIf() {
  if (ifStack.depth < 0 || ifStack.depth >= IfStack::kEntries - 1) {
    Log(ct::kIfTooDeep, true);
    return 0;
  }
  ++ifStack.depth;
  return 1;
}

int ScenarioCompiler::CompileIf(const Keyword& keyword) {
  const int ifLine = engine.lexer.GetLine();
  if (!OpenIf()) return 0;
  Token left;
  Token comparison;
  Token right;
  if (!ReadOperand(left, keyword.word) || !ReadOperand(comparison, keyword.word) ||
      !ReadOperand(right, keyword.word)) {
    return 0;
  }
  // Refused before anything is written: operands without their opcode would
  // run as instructions of their own.
  const int comparisonIndex = CheckComparison(comparison);
  if (comparisonIndex < 0 || comparisonIndex > 5) return 0;
  const uint8_t opcode = kNegatedJumps[comparisonIndex][RightSideIsReference(engine, right) ? 1 : 0];
  if (!EmitByte(opcode) || !EmitFlagRef(left, 1) || !EmitFlagRef(right, 0)) return 0;
  return FinishIf(ifLine);
}

int ScenarioCompiler::FinishIf(int ifLine) {
  if (ifStack.depth < 1 || ifStack.depth >= IfStack::kEntries) return 0;
  ScriptLexer& lexer = engine.lexer;
  const int position = lexer.GetPosition();
  const int line = lexer.GetLine();

  // The block's own "else" or "endif": those of inner blocks are passed by
  // counting the "if" tokens met on the way. Past an "else" the search goes
  // on to the endif, whose label that else jumps to: a block without one is
  // reported here, at its "if", rather than as a missing generated label.
  bool toElse = false;
  int nesting = 0;
  for (;;) {
    Token token;
    const int before = lexer.GetPosition();
    const ResultCode read = lexer.ReadTokenBounded(token, kTokenBuffer);
    if (read == ResultTokenTooLong) continue;  // no keyword; the main loop reports it
    if (read != ResultOk || lexer.GetPosition() == before) {
      lexer.Seek(position);
      lexer.SetLine(line);
      std::string text = ct::kEndifMissing;
      text += "(Line:" + std::to_string(ifLine + 1) + ")";
      Log(text, false);
      return 0;
    }
    if (Is(token, "if")) {
      ++nesting;
    } else if (Is(token, "endif")) {
      if (nesting == 0) break;
      --nesting;
    } else if (nesting == 0 && Is(token, "else")) {
      toElse = true;
    }
  }
  lexer.Seek(position);
  lexer.SetLine(line);

  IfStack::Entry& entry = ifStack.entries[ifStack.depth];
  CopyLabel(entry.elseLabel, NewSystemLabel());
  CopyLabel(entry.endifLabel, NewSystemLabel());
  return AddFixup(toElse ? entry.elseLabel : entry.endifLabel);
}

int ScenarioCompiler::ElseStatement() {
  if (ifStack.depth < 1 || ifStack.depth >= IfStack::kEntries) {
    LogWord(*this, "else", ct::kNoOpenIfClose);
    return 0;
  }
  const IfStack::Entry& entry = ifStack.entries[ifStack.depth];
  return EmitByte(OpGoto) && AddFixup(entry.endifLabel) && AddLabel(entry.elseLabel);
}

int ScenarioCompiler::EndifStatement() {
  if (ifStack.depth < 1 || ifStack.depth >= IfStack::kEntries) {
    LogWord(*this, "endif", ct::kNoOpenIfClose);
    return 0;
  }
  if (!AddLabel(ifStack.entries[ifStack.depth].endifLabel)) return 0;
  --ifStack.depth;
  return 1;
}

int ScenarioCompiler::CompileElse(const Keyword&) { return ElseStatement(); }
int ScenarioCompiler::CompileEndif(const Keyword&) { return EndifStatement(); }

// ---------------------------------------------------------------- Select

int ScenarioCompiler::OpenSelect(int32_t* countAt) {
  // One set of labels: an inner block would take the outer block's, and its
  // "endselect" would close both.
  if (selectLabels.open) {
    Log(ct::kNestedSelect, true);
    return 0;
  }
  selectLabels.caseCounter = 0;
  CopyLabel(selectLabels.continueLabel, NewSystemLabel());
  // In front of the choice, so that "continue" shows it again.
  if (!AddLabel(selectLabels.continueLabel)) return 0;
  CopyLabel(selectLabels.breakLabel, NewSystemLabel());
  selectLabels.open = 1;
  if (!EmitByte(OpSelect)) return 0;
  *countAt = engine.codeStream.GetPosition();
  return PutOperand(OperandKind::U8, 0);
}

int ScenarioCompiler::ScanChoices(int32_t countAt, int selectLine, int* count) {
  ScriptLexer& lexer = engine.lexer;
  const int position = lexer.GetPosition();
  const int line = lexer.GetLine();
  int choices = 0;
  bool choiceText = false;  // the token after a "case"
  for (;;) {
    Token token;
    const int before = lexer.GetPosition();
    const ResultCode read = lexer.ReadTokenBounded(token, kTokenBuffer);
    // An over-long choice text is refused when the block itself is compiled.
    if (read == ResultTokenTooLong) {
      choiceText = false;
      continue;
    }
    if (read != ResultOk || lexer.GetPosition() == before) {
      lexer.Seek(position);
      lexer.SetLine(line);
      std::string text = ct::kEndselectMissing;
      text += "(Line:" + std::to_string(selectLine + 1) + ")";
      Log(text, false);
      return 0;
    }
    if (choiceText) {
      choiceText = false;
      // Past the box's limit the texts are not written: the block fails below.
      if (choices <= kMaxChoices && std::strlen(token) <= static_cast<size_t>(kTokenLimit) &&
          !AddShownText(token)) {
        return 0;
      }
    } else if (Is(token, "endselect")) {
      break;
    } else if (Is(token, "case")) {
      ++choices;
      choiceText = true;
    }
  }
  lexer.Seek(position);
  lexer.SetLine(line);
  if (count) *count = choices;
  return FinishChoiceCount(countAt, choices);
}

// The count byte left behind OpSelect. The choice box has room for
// kMaxChoices; an empty list would wait for a choice that cannot be made.
int ScenarioCompiler::FinishChoiceCount(int32_t countAt, int count) {
  if (count == 0) {
    Log(ct::kNoChoices, true);
    return 0;
  }
  if (count > kMaxChoices) {
    Log(ct::kTooManyChoices, true);
    return 0;
  }
  BinaryBuffer& code = engine.codeStream;
  const int32_t end = code.GetPosition();
  code.Seek(countAt);
  const int ok = EmitByte(static_cast<uint8_t>(count));
  code.Seek(end);
  return ok;
}

int ScenarioCompiler::CompileSelect(const Keyword&) {
  const int selectLine = engine.lexer.GetLine();
  int32_t countAt = 0;
  return OpenSelect(&countAt) && ScanChoices(countAt, selectLine, nullptr);
}

int ScenarioCompiler::CaseStatement() {
  if (!selectLabels.open) {
    LogWord(*this, "case", ct::kOutsideSelectClose);
    return 0;
  }
  if (!EmitByte(OpCase)) return 0;
  ++selectLabels.caseCounter;
  if (!PutOperand(OperandKind::U8, static_cast<uint8_t>(selectLabels.caseCounter))) return 0;
  // The choice text, written with the choice.
  Token text;
  return ReadOperand(text, "case");
}

int ScenarioCompiler::BreakStatement() {
  if (!selectLabels.open) {
    LogWord(*this, "break", ct::kOutsideSelectClose);
    return 0;
  }
  return EmitByte(OpGoto) && AddFixup(selectLabels.breakLabel);
}

int ScenarioCompiler::ContinueStatement() {
  if (!selectLabels.open) {
    LogWord(*this, "continue", ct::kOutsideSelectClose);
    return 0;
  }
  return EmitByte(OpGoto) && AddFixup(selectLabels.continueLabel);
}

int ScenarioCompiler::EndselectStatement() {
  if (!selectLabels.open) {
    LogWord(*this, "endselect", ct::kOutsideSelectClose);
    return 0;
  }
  selectLabels.open = 0;
  return AddLabel(selectLabels.breakLabel);
}

int ScenarioCompiler::CompileCase(const Keyword&) { return CaseStatement(); }
int ScenarioCompiler::CompileBreak(const Keyword&) { return BreakStatement(); }
int ScenarioCompiler::CompileContinue(const Keyword&) { return ContinueStatement(); }
int ScenarioCompiler::CompileEndselect(const Keyword&) { return EndselectStatement(); }

// ---------------------------------------------------------------- SP, SD

// The texts up to "end", in one choice instruction. A missing "end" shows
// as an eighth entry, the list running on into the statements after it; the
// count goes on past the box's limit so that this is what gets reported.
int ScenarioCompiler::CompileSelectPrint(const Keyword& keyword) {
  if (!EmitByte(OpSelect)) return 0;
  const int32_t countAt = engine.codeStream.GetPosition();
  if (!PutOperand(OperandKind::U8, 0)) return 0;
  int count = 0;
  for (;;) {
    Token token;
    if (!ReadOperand(token, keyword.word)) return 0;
    if (Is(token, "end")) break;
    ++count;
    if (count == 8) {
      std::string line = ct::kOpenQuote;
      line += token;
      line += ct::kSelectPrintEndMissingClose;
      Log(line, true);
      return 0;
    }
    if (count <= kMaxChoices && !AddShownText(token)) return 0;
  }
  return FinishChoiceCount(countAt, count);
}

int ScenarioCompiler::CompileSelectDefault(const Keyword&) { return EmitByte(OpCase) && EmitU8Number(); }
