// The older statement set that a scenario switches on with the
// "BriselScript" marker. From the marker on, every token is offered here
// before the main keyword table: a dialect word compiles its own statement,
// any other token goes on to the main table, the macros and the message
// lines, so every main keyword the dialect does not redefine keeps working.
//
// The dialect's flag statements take the comparison-style operands (lowercase
// g, f, c, v and bare local-flag numbers on the left; a flag or a constant on
// the right), unlike the main table's "fl int" rows.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/sjis.h"
#include "script/compiler_texts.h"
#include "script/scenario_compiler.h"
#include "script/script_engine.h"

namespace ct = compiler_texts;

// What a dialect statement gives the driver.
enum DialectOutcome : int {
  kDialectFailed = -1,   // the compile ends
  kDialectHandOn = 0,    // no dialect statement: the main table takes the token
  kDialectCompiled = 1,
};

// The dialect's statements. A nested type, so the rows can use the writers
// the driver keeps to itself.
struct ScenarioCompiler::Dialect {
  struct Row;
  using Handler = int (*)(ScenarioCompiler&, const Row&);
  struct Row {
    const char* word;
    Handler compile;
    uint8_t opcode;      // the instruction, or the one with a constant on the right
    uint8_t flagOpcode;  // the one with a flag on the right
    int32_t value;       // the fixed constant of a row, or how many numbers it drops
    const char* text;    // the log line of the refused words
  };

  static int Done(int ok) { return ok ? kDialectCompiled : kDialectFailed; }

  // The next token as a number, with the usual warnings; *fitted says
  // whether it was a whole 32-bit one (the cut is logged here). The token
  // stays in `token` for a later log line.
  static int ReadNumber(ScenarioCompiler& c, Token& token, int32_t* value, bool* fitted) {
    if (!c.ReadOperand(token, c.currentKeyword)) return 0;
    *value = ScriptLexer::ParseInt(token, fitted);
    c.CheckNumber(token);
    if (!*fitted) c.LogToken(token, ct::kNumberCut);
    return 1;
  }

  // A byte worked out from a number the script gave; one that does not fit
  // is cut and said so, once, as the number writers do.
  static int PutByte(ScenarioCompiler& c, const char* token, int32_t value, bool fitted) {
    if (fitted && (value < 0 || value > 0xFF)) c.LogToken(token, ct::kNumberCut);
    return c.PutOperand(OperandKind::U8, value);
  }

  // The right operand of a comparing or flag-to-flag statement is read as a
  // flag when its alias-resolved text begins with lowercase g or f. A c or v
  // there is also written as a flag reference (CG seen, scene seen), so it
  // takes the flag-to-flag opcode too: opcode and operands must agree.
  static bool IsFlag(const ScenarioCompiler& c, const char* token) {
    const char* resolved = c.engine.ResolveAlias(token);
    const char first = resolved ? resolved[0] : '\0';
    return first == 'g' || first == 'f' || first == 'c' || first == 'v';
  }

  // ---- pictures

  // The five sprite slots cleared, then the background.
  static int Background(ScenarioCompiler& c, const Row&) {
    for (uint8_t slot = 0; slot < 5; ++slot) {
      if (!c.EmitByte(OpCgMidClear) || !c.PutOperand(OperandKind::U8, slot)) return kDialectFailed;
    }
    return Done(c.EmitByte(OpCgFull) && c.AddText(nullptr, TextUse::Image));
  }

  // The image comes first in the source and last in the code.
  static int MidAuto(ScenarioCompiler& c, const Row&) {
    Token image;
    if (!c.ReadOperand(image, c.currentKeyword)) return kDialectFailed;
    return Done(c.EmitByte(OpDialectCgMidAuto) && c.EmitU8Number() && c.AddText(image, TextUse::Image));
  }

  static int Mid(ScenarioCompiler& c, const Row&) {
    Token image;
    if (!c.ReadOperand(image, c.currentKeyword)) return kDialectFailed;
    return Done(c.EmitByte(OpDialectCgMid) && c.EmitU8Number() && c.EmitI32Number() && c.EmitI32Number() &&
                c.AddText(image, TextUse::Image));
  }

  // Slots count from 1 in this dialect. The whole number is checked before
  // it becomes a byte: 0 would clear "slot 255" and 21 a slot that does not
  // exist, so both fail the compile.
  static int MidDelete(ScenarioCompiler& c, const Row&) {
    Token token;
    int32_t n = 0;
    bool fitted = false;
    if (!ReadNumber(c, token, &n, &fitted)) return kDialectFailed;
    if (!fitted || n < 1 || n > 20) {
      c.LogNumberLimit(ct::kSpriteNumberOpen, ct::kSpriteNumberClose, token);
      return kDialectFailed;
    }
    return Done(c.EmitByte(OpCgMidClear) && PutByte(c, token, n - 1, fitted));
  }

  // No instruction centres a sprite; the numbers are read so that they do
  // not become message lines, and dropped.
  static int DropNumbers(ScenarioCompiler& c, const Row& row) {
    const std::string keyword = c.currentKeyword;
    for (int32_t i = 0; i < row.value; ++i) {
      Token token;
      if (!c.ReadOperand(token, c.currentKeyword)) return kDialectFailed;
      c.CheckNumber(token);
    }
    c.LogToken(keyword, ct::kDialectNothingDone);
    return kDialectCompiled;
  }

  static int ColorFill(ScenarioCompiler& c, const Row&) {
    return Done(c.EmitByte(OpColorFill) && c.EmitU8Number() && c.EmitU8Number() && c.EmitU8Number() &&
                c.PutOperand(OperandKind::U16, 0) && c.PutOperand(OperandKind::U16, 0));
  }

  // The numbered effects of the older scripts; other numbers are the
  // effect of that number.
  static int Effect(ScenarioCompiler& c, const Row&) {
    Token token;
    int32_t n = 0;
    bool fitted = false;
    if (!ReadNumber(c, token, &n, &fitted)) return kDialectFailed;
    const auto shake = [&c](uint16_t x, uint16_t y) {
      return c.EmitByte(OpEffectShake) && c.PutOperand(OperandKind::U16, x) && c.PutOperand(OperandKind::U16, y) &&
             c.PutOperand(OperandKind::U16, 80) && c.PutOperand(OperandKind::U16, 400);
    };
    switch (n) {
      case 15:
        return Done(c.EmitByte(OpEffectFlash) && c.PutOperand(OperandKind::U16, 32) && c.EmitByte(OpEffect) &&
                    c.PutOperand(OperandKind::U8, 23));
      case 19: return Done(c.EmitByte(OpEffect) && c.PutOperand(OperandKind::U8, 21));
      case 20: return Done(shake(0, 30));
      case 21: return Done(shake(30, 0));
      default: return Done(c.EmitByte(OpEffect) && PutByte(c, token, n, fitted));
    }
  }

  // ---- flow and state

  static int ReturnTitle(ScenarioCompiler& c, const Row&) {
    return Done(c.EmitByte(OpProgram) && c.PutOperand(OperandKind::I32, 1) && c.PutOperand(OperandKind::I32, 0));
  }

  static int RecordStart(ScenarioCompiler& c, const Row&) {
    return Done(c.EmitByte(OpRecordStart) && c.EmitU8Number());
  }

  static int RecordEnd(ScenarioCompiler& c, const Row&) {
    Token token;
    if (!c.ReadOperand(token, c.currentKeyword)) return kDialectFailed;
    c.CheckNumber(token);
    return Done(c.EmitByte(OpRecordEnd));
  }

  // n counts tenths of a second; the milliseconds saturate rather than wrap,
  // so a long wait never turns into a short or negative one.
  static int Wait(ScenarioCompiler& c, const Row&) {
    Token token;
    int32_t n = 0;
    bool fitted = false;
    if (!ReadNumber(c, token, &n, &fitted)) return kDialectFailed;
    int64_t ms = static_cast<int64_t>(n) * 100;
    if (ms > INT32_MAX) ms = INT32_MAX;
    if (ms < INT32_MIN) ms = INT32_MIN;
    return Done(c.EmitByte(OpSleep) && c.EmitByte(TagImmediate) &&
                c.PutPayload(OperandKind::ValueOperand, TagImmediate, ms));
  }

  static int SaveStatus(ScenarioCompiler& c, const Row&) {
    return Done(c.EmitByte(OpSaveStatus) && c.AddText(nullptr, TextUse::Plain) &&
                c.AddText(ct::kDialectSubtitle, TextUse::Plain));
  }

  static int SkipStop(ScenarioCompiler& c, const Row&) { return Done(c.EmitByte(OpSkipStop)); }

  // ---- flags

  // A flag and the row's fixed constant.
  static int FlagConstant(ScenarioCompiler& c, const Row& row) {
    Token flag;
    if (!c.ReadOperand(flag, c.currentKeyword)) return kDialectFailed;
    return Done(c.EmitByte(row.opcode) && c.EmitFlagRef(flag, 1) && c.PutOperand(OperandKind::I32, row.value));
  }

  // A flag and a flag or a constant.
  static int FlagPair(ScenarioCompiler& c, const Row& row) {
    Token a;
    Token b;
    if (!c.ReadOperand(a, c.currentKeyword) || !c.ReadOperand(b, c.currentKeyword)) return kDialectFailed;
    const uint8_t opcode = IsFlag(c, b) ? row.flagOpcode : row.opcode;
    return Done(c.EmitByte(opcode) && c.EmitFlagRef(a, 1) && c.EmitFlagRef(b, 0));
  }

  // Jump when a compares with b as the row says.
  static int Jump(ScenarioCompiler& c, const Row& row) {
    Token a;
    Token b;
    if (!c.ReadOperand(a, c.currentKeyword) || !c.ReadOperand(b, c.currentKeyword)) return kDialectFailed;
    const uint8_t opcode = IsFlag(c, b) ? row.flagOpcode : row.opcode;
    return Done(c.EmitByte(opcode) && c.EmitFlagRef(a, 1) && c.EmitFlagRef(b, 0) && c.AddFixup(nullptr));
  }

  // ---- blocks

  static int If(ScenarioCompiler& c, const Row&) { return Done(c.OpenIf() && c.CompileDialectIf()); }
  static int Else(ScenarioCompiler& c, const Row&) { return Done(c.ElseStatement()); }
  static int Endif(ScenarioCompiler& c, const Row&) { return Done(c.EndifStatement()); }
  static int Case(ScenarioCompiler& c, const Row&) { return Done(c.CaseStatement()); }
  static int Break(ScenarioCompiler& c, const Row&) { return Done(c.BreakStatement()); }
  static int Continue(ScenarioCompiler& c, const Row&) { return Done(c.ContinueStatement()); }
  static int Endselect(ScenarioCompiler& c, const Row&) { return Done(c.EndselectStatement()); }

  // "Select (n)": n is the number of choices the script expects. The count
  // written is that of the "case" lines; a different n is only a warning.
  static int Select(ScenarioCompiler& c, const Row&) {
    const int selectLine = c.engine.lexer.GetLine();
    int32_t countAt = 0;
    if (!c.OpenSelect(&countAt)) return kDialectFailed;
    Token declared;
    if (!c.ReadOperand(declared, c.currentKeyword)) return kDialectFailed;
    int expected = 0;
    if (std::strlen(declared) >= 3 && declared[0] == '(' && declared[2] == ')' && declared[1] >= '0' &&
        declared[1] <= '9') {
      expected = declared[1] - '0';
    }
    int count = 0;
    if (!c.ScanChoices(countAt, selectLine, &count)) return kDialectFailed;
    if (count != expected) c.Log(ct::kDialectChoiceCount, false);
    return kDialectCompiled;
  }

  // ---- words the dialect knows but does not compile

  // Refused: the compile ends after the row's log line.
  static int Refuse(ScenarioCompiler& c, const Row& row) {
    c.Log(row.text, false);
    return kDialectFailed;
  }

  // Logged, then compiled by the main table as its own keyword.
  static int LogAndHandOn(ScenarioCompiler& c, const Row& row) {
    c.Log(row.text, false);
    return kDialectHandOn;
  }
};

namespace {

using D = ScenarioCompiler::Dialect;

// In the order a token is compared with them; the first match wins.
const D::Row kDialectRows[] = {
    {"CB", &D::Background, 0, 0, 0, nullptr},
    {"CgBg", &D::Background, 0, 0, 0, nullptr},
    {"CMA", &D::MidAuto, 0, 0, 0, nullptr},
    {"CgMidAuto", &D::MidAuto, 0, 0, 0, nullptr},
    {"V", &D::Effect, 0, 0, 0, nullptr},
    {"CM", &D::Mid, 0, 0, 0, nullptr},
    {"CgMid", &D::Mid, 0, 0, 0, nullptr},
    {"RT", &D::ReturnTitle, 0, 0, 0, nullptr},
    {"ReturnTitle", &D::ReturnTitle, 0, 0, 0, nullptr},
    {"CMD", &D::MidDelete, 0, 0, 0, nullptr},
    {"CgMidDelete", &D::MidDelete, 0, 0, 0, nullptr},
    {"RecordStart", &D::RecordStart, 0, 0, 0, nullptr},
    {"RecS", &D::RecordStart, 0, 0, 0, nullptr},
    {"Wait", &D::Wait, 0, 0, 0, nullptr},
    {"W", &D::Wait, 0, 0, 0, nullptr},
    {"FlagStand", &D::FlagConstant, OpFlagSet, 0, 1, nullptr},
    {"FS", &D::FlagConstant, OpFlagSet, 0, 1, nullptr},
    {"FlagSet", &D::FlagPair, OpFlagSet, OpF2FSet, 0, nullptr},
    {"FSet", &D::FlagPair, OpFlagSet, OpF2FSet, 0, nullptr},
    {"FlagAdd", &D::FlagPair, OpFlagAdd, OpF2FAdd, 0, nullptr},
    {"FAdd", &D::FlagPair, OpFlagAdd, OpF2FAdd, 0, nullptr},
    {"FlagSub", &D::FlagPair, OpFlagSub, OpF2FSub, 0, nullptr},
    {"FSub", &D::FlagPair, OpFlagSub, OpF2FSub, 0, nullptr},
    {"FlagInc", &D::FlagConstant, OpFlagAdd, 0, 1, nullptr},
    {"FInc", &D::FlagConstant, OpFlagAdd, 0, 1, nullptr},
    {"FlagDec", &D::FlagConstant, OpFlagSub, 0, 1, nullptr},
    {"FDec", &D::FlagConstant, OpFlagSub, 0, 1, nullptr},
    {"FlagClear", &D::FlagConstant, OpFlagSet, 0, 0, nullptr},
    {"FC", &D::FlagConstant, OpFlagSet, 0, 0, nullptr},
    {"if", &D::If, 0, 0, 0, nullptr},
    {"else", &D::Else, 0, 0, 0, nullptr},
    {"endif", &D::Endif, 0, 0, 0, nullptr},
    {"Select", &D::Select, 0, 0, 0, nullptr},
    {"case", &D::Case, 0, 0, 0, nullptr},
    {"break", &D::Break, 0, 0, 0, nullptr},
    {"continue", &D::Continue, 0, 0, 0, nullptr},
    {"endselect", &D::Endselect, 0, 0, 0, nullptr},
    // Jump when a > b, a >= b, a = b, a != b, a < b, a <= b.
    {"JP", &D::Jump, OpJumpIfFlagGt, OpJumpIfFlagsGt, 0, nullptr},
    {"JPZ", &D::Jump, OpJumpIfFlagGe, OpJumpIfFlagsGe, 0, nullptr},
    {"JZ", &D::Jump, OpJumpIfFlagEq, OpJumpIfFlagsEq, 0, nullptr},
    {"JNZ", &D::Jump, OpJumpIfFlagNe, OpJumpIfFlagsNe, 0, nullptr},
    {"JMI", &D::Jump, OpJumpIfFlagLt, OpJumpIfFlagsLt, 0, nullptr},
    {"JMZ", &D::Jump, OpJumpIfFlagLe, OpJumpIfFlagsLe, 0, nullptr},
    {"CFill", &D::ColorFill, 0, 0, 0, nullptr},
    {"ColorFill", &D::ColorFill, 0, 0, 0, nullptr},
    {"CFDark", &D::ColorFill, 0, 0, 0, nullptr},
    {"CMC", &D::DropNumbers, 0, 0, 2, nullptr},
    {"CgMidCenter", &D::DropNumbers, 0, 0, 2, nullptr},
    {"CMCC", &D::DropNumbers, 0, 0, 1, nullptr},
    {"CgMidCenterCancel", &D::DropNumbers, 0, 0, 1, nullptr},
    {"RecordEnd", &D::RecordEnd, 0, 0, 0, nullptr},
    {"RecE", &D::RecordEnd, 0, 0, 0, nullptr},
    {"SS", &D::SaveStatus, 0, 0, 0, nullptr},
    {"SaveStatus", &D::SaveStatus, 0, 0, 0, nullptr},
    {"SkipStop", &D::SkipStop, 0, 0, 0, nullptr},
    {"SkSt", &D::SkipStop, 0, 0, 0, nullptr},
    // A "Flag" statement names no flag number; a script relying on it is
    // wrong in a way no output can mend.
    {"Flag", &D::Refuse, 0, 0, 0, ct::kDialectFlagRefused},
    // The main table knows these three words and compiles them.
    {"FlagMul", &D::LogAndHandOn, 0, 0, 0, ct::kDialectFlagMul},
    {"FlagDiv", &D::LogAndHandOn, 0, 0, 0, ct::kDialectFlagDiv},
    {"FlagExc", &D::LogAndHandOn, 0, 0, 0, ct::kDialectFlagExc},
    // No statement does what these did; as message lines they would show
    // their operands as text, so the compile stops instead.
    {"FMul", &D::Refuse, 0, 0, 0, ct::kDialectFlagMul},
    {"FDiv", &D::Refuse, 0, 0, 0, ct::kDialectFlagDiv},
    {"FExc", &D::Refuse, 0, 0, 0, ct::kDialectFlagExc},
    {"FlagRnd", &D::Refuse, 0, 0, 0, ct::kDialectFlagRnd},
    {"FRnd", &D::Refuse, 0, 0, 0, ct::kDialectFlagRnd},
    {"JSP", &D::Refuse, 0, 0, 0, ct::kDialectSubJumps},
    {"JSPZ", &D::Refuse, 0, 0, 0, ct::kDialectSubJumps},
    {"JSZ", &D::Refuse, 0, 0, 0, ct::kDialectSubJumps},
    {"JSNZ", &D::Refuse, 0, 0, 0, ct::kDialectSubJumps},
    {"JSMI", &D::Refuse, 0, 0, 0, ct::kDialectSubJumps},
    {"JSME", &D::Refuse, 0, 0, 0, ct::kDialectSubJumps},
};

// The dialect's words are ASCII and short.
constexpr size_t kLongestDialectWord = 20;

const std::unordered_map<std::string, const D::Row*>& DialectIndex() {
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::string, const D::Row*>();
    for (const auto& row : kDialectRows) map->emplace(sjis::FoldCase(row.word), &row);
    return map;
  }();
  return *index;
}

}  // namespace

int ScenarioCompiler::CompileDialectLine(const char* token) {
  const size_t length = std::strlen(token);
  if (length == 0 || length > kLongestDialectWord) return kDialectHandOn;
  const auto& index = DialectIndex();
  const auto found = index.find(sjis::FoldCase(std::string_view(token, length)));
  if (found == index.end()) return kDialectHandOn;

  const int32_t start = engine.codeStream.GetPosition();
  currentKeyword = found->second->word;
  const int outcome = found->second->compile(*this, *found->second);
  currentKeyword = "";
  if (outcome == kDialectCompiled && !CheckStatementLayout(start)) return kDialectFailed;
  return outcome;
}

// "if (a cmp b)": the parentheses, glued to the first and the last token,
// are dropped where they stand; a condition written without them is read
// as it is.
int ScenarioCompiler::CompileDialectIf() {
  const int ifLine = engine.lexer.GetLine();
  Token left;
  Token comparison;
  Token right;
  if (!ReadOperand(left, currentKeyword) || !ReadOperand(comparison, currentKeyword) ||
      !ReadOperand(right, currentKeyword)) {
    return 0;
  }
  // '(' and ')' are never the trail byte of a Shift-JIS character.
  const char* leftText = left[0] == '(' ? left + 1 : left;
  const size_t rightLength = std::strlen(right);
  if (rightLength > 0 && right[rightLength - 1] == ')') right[rightLength - 1] = '\0';

  // A lone "=" is no comparison in this dialect.
  if (std::strcmp(comparison, "=") == 0) {
    LogToken(comparison, ct::kComparisonFault);
    return 0;
  }
  const int which = CheckComparison(comparison);
  if (which < 0 || which > 5) return 0;
  // The jump is taken when the condition fails: the negated comparison.
  static constexpr uint8_t kNegated[] = {1, 0, 5, 4, 3, 2};
  const uint8_t base = Dialect::IsFlag(*this, right) ? OpJumpIfFlagsEq : OpJumpIfFlagEq;
  const uint8_t opcode = static_cast<uint8_t>(base + kNegated[which]);
  return EmitByte(opcode) && EmitFlagRef(leftText, 1) && EmitFlagRef(right, 0) && FinishIf(ifLine);
}
