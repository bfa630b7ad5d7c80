// The scenario compiler's frame: it reads vn_sce.txt (already loaded into the
// engine's lexer) token by token, hands each statement to its writer, and at
// the end lays out the label and string tables, patches the jumps, and
// writes vn_sce.dat and modebug.bin. Problems go to compile.log.
//
// The compiler works on the engine's own tables (code stream, line map,
// labels, fixups, strings, aliases, image-use list) so that a compile in the
// same run leaves them as the loader and the message window expect. Its
// private working state (buffers' limits, counters, the keyword dispatch)
// lives here.
//
// Failure: every writer returns 1 or 0. A 0 ends the compile at once with
// result 0: no file is written and the last good vn_sce.dat and modebug.bin
// stay. The compiler never ends the program itself; LoadScenario's caller
// does that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/opcodes.h"

class ScriptEngine;
struct MacroEntry;

// Scenario compiles run by ScriptEngine::CompileScenario in this process that
// did not succeed; the program's exit status reports them.
int FailedCompileCount();

// How a text operand is used, which decides the checks it gets.
enum class TextUse : uint8_t {
  Plain,  // message texts, titles: an empty one is stored as one blank
  Image,  // a picture name: must not be empty; checked and listed as an image
  Name,   // a sound, movie or font name: must not be empty
};

class ScenarioCompiler {
 public:
  // One token and its NUL; the buffers hold one byte more, so a token of
  // kTokenLimit + 1 bytes is seen whole and refused.
  static constexpr int kTokenLimit = 999;
  static constexpr int kTokenBuffer = kTokenLimit + 2;
  static constexpr int kBufferSize = 3000000;
  // Highest index of each kind of numbered operand.
  static constexpr uint32_t kLastFlag = 799;
  static constexpr uint32_t kLastCg = 599;
  static constexpr uint32_t kLastScene = 99;
  static constexpr uint32_t kLastStringVar = 120;
  static constexpr int kMaxSpeakerName = 199;
  static constexpr int kVoiceNameLength = 8;

  using Token = char[kTokenBuffer];

  // outputFolder: where vn_sce.dat, modebug.bin and compile.log go; it ends
  // in a separator, or is "" for the working folder. bufferSize is the size
  // of the code and line-map buffers (tests give small ones to reach the
  // limit cheaply).
  ScenarioCompiler(ScriptEngine& engine, std::string outputFolder, int bufferSize = kBufferSize);
  ScenarioCompiler(const ScenarioCompiler&) = delete;
  ScenarioCompiler& operator=(const ScenarioCompiler&) = delete;

  // The whole compile: 1 when it succeeded and both files were written.
  int Compile();

  // ---- operand writers, used by every statement. Each writes at the end of
  // the code stream and returns 1, or 0 after its log line or box.
  int EmitByte(uint8_t value);
  int EmitU8Number();
  int EmitU16Number();
  int EmitI32Number();
  // A ValueOperand: f/F and g/G with a decimal index are flags, anything
  // else an immediate.
  int EmitValueOperand(const char* token);
  // A FlagRef written by the value writer's rules (the "fl" operands): only
  // f/F or g/G followed by a decimal index below 800 is accepted.
  int EmitFlagOperand(const char* token);
  // A FlagRef of a comparison: lowercase g, f, c, v with an index, also in
  // the bracket forms f[12], flag[12], global[3]; other tokens are a local
  // flag given by number (bareIsLocalFlag 1) or a plain i32 (0).
  int EmitFlagRef(const char* token, int bareIsLocalFlag);
  // Reads the next token: a string variable s0..s120 (u16, with tag 68 when
  // varOnly is 0), or with varOnly 0 tag 69 and a text.
  int EmitStrOperand(int varOnly);
  // A TextRef; text null reads the next token.
  int AddText(const char* text, TextUse use);
  // name null reads the next token.
  int AddLabel(const char* name);
  int AddFixup(const char* name);
  // The next "_SYSLABEL_%05d" name; valid until the next call.
  const char* NewSystemLabel();
  void CheckNumber(const char* token);
  void CheckAliasDuplicates(const char* name, const char* replacement);

  // Reads the next operand token of the statement begun by keyword; 0 (and
  // a log line) at the end of the text or for an over-long token.
  int ReadOperand(Token& dst, const char* keyword);

  // ---- log
  void StartCompileLog();
  // One line of compile.log, with "(Line:N)" behind it when lineMark is set.
  void Log(std::string_view text, bool lineMark);
  // "「" + token + "」を検索してください。　--- " + what, with the line mark.
  void LogToken(std::string_view token, std::string_view what);

  // ---- state the statements share
  ScriptEngine& engine;
  int messageCounter = 0;
  int generatedLabelCounter = 0;
  char generatedLabel[20] = {};

  // ---- blocks (compiler_blocks.cpp); both dialects use them.
  static constexpr int kLabelNameSize = 20;
  // The choice box shows at most this many choices.
  static constexpr int kMaxChoices = 6;
  // The open "if" blocks: entry d holds the labels of the block at depth d.
  // Entry 0 is never used, so blocks nest at most kEntries - 1 deep.
  struct IfStack {
    static constexpr int kEntries = 20;
    struct Entry {
      char elseLabel[kLabelNameSize] = {};
      char endifLabel[kLabelNameSize] = {};
    };
    Entry entries[kEntries];
    int depth = 0;  // 0 outside every block
  };
  // The one "Select" block that may be open: blocks do not nest.
  struct SelectLabels {
    char continueLabel[kLabelNameSize] = {};
    char breakLabel[kLabelNameSize] = {};
    int caseCounter = 0;
    int open = 0;  // between "Select" and its "endselect"
  };
  IfStack ifStack;
  SelectLabels selectLabels;

  // Raises the if depth for a new block; 0 (and a log line) when that would
  // pass the stack.
  int OpenIf();
  // After an "if" wrote its jump's opcode and operands: finds the block's
  // "else" or "endif" ahead, makes the block's labels and writes the jump's
  // hole; the reader is left where it was. ifLine is the 0-based line of the
  // "if", for the log line when the block has no end.
  int FinishIf(int ifLine);
  int ElseStatement();
  int EndifStatement();
  // Opens a Select block: fresh labels, the continue label here, OpSelect and
  // the byte for its count, whose code offset goes to *countAt.
  int OpenSelect(int32_t* countAt);
  // Writes the texts of the "case" choices up to "endselect" ahead and their
  // count into the byte at countAt; *count (when given) receives the count.
  // The reader is left where it was. selectLine as ifLine above.
  int ScanChoices(int32_t countAt, int selectLine, int* count);
  // Writes count into the byte at countAt; 0 (and a log line) for an empty
  // list or one the choice box cannot show.
  int FinishChoiceCount(int32_t countAt, int count);
  int CaseStatement();
  int BreakStatement();
  int ContinueStatement();
  int EndselectStatement();

  // The keyword being compiled, for the log lines of its operands.
  const char* currentKeyword = "";

  // ---- statements (compiler_statements.cpp). Each keyword row names its
  // writer; the later statements plug in as rows and writers of their own.
  // One keyword of the main table. Statements that are nothing but their
  // opcode and its operands use CompileFromTable, which walks the opcode
  // table's operand list, so compiler and loader read one layout; textUse
  // says how the statement's text operands are checked. The writers of the
  // other statements read the row's word, opcode and textUse as they need.
  struct Keyword {
    const char* word;
    int (ScenarioCompiler::*compile)(const Keyword&);
    uint8_t opcode;
    TextUse textUse;
  };
  // One statement from its first token.
  int CompileStatement(const char* token);
  // The statements whose operands are exactly their opcode's operand list.
  int CompileFromTable(const Keyword& keyword);
  int CompileLabel(const Keyword& keyword);
  int CompileAlias(const Keyword& keyword);
  // The keywords whose operands are not just their opcode's list, and those
  // that write several instructions (compiler_keywords_expanding.cpp).
  int CompileCompileLevel(const Keyword& keyword);
  int CompileRecordEnd(const Keyword& keyword);
  int CompileSceneStart(const Keyword& keyword);
  int CompileFlagCg(const Keyword& keyword);
  int CompileMovie(const Keyword& keyword);
  int CompileCgMidClearAll(const Keyword& keyword);
  int CompileCgFullMidClear(const Keyword& keyword);
  int CompileEffect(const Keyword& keyword);
  int CompileColorModeShorthand(const Keyword& keyword);
  // FlagCheck and FlagCheckG: the row's opcode is the one for "=".
  int CompileFlagCheck(const Keyword& keyword);
  int CompileF2FCheck(const Keyword& keyword);
  // A comparison token as the offset of its opcode from the "=" one: "=" and
  // "==" 0, "!=" 1, "<" 2, ">" 3, "<=" 4, ">=" 5; -1 for any other token.
  static int ComparisonIndex(const char* token);
  // ComparisonIndex for a statement that must not go on without one: an
  // unknown token is logged with its line mark and gives -1. Every
  // comparing statement ("if" too) goes through this, so none writes
  // operands without their opcode.
  int CheckComparison(const char* token);
  // The keyword rows of the blocks and choice lists (compiler_blocks.cpp).
  int CompileIf(const Keyword& keyword);
  int CompileElse(const Keyword& keyword);
  int CompileEndif(const Keyword& keyword);
  int CompileSelect(const Keyword& keyword);
  int CompileCase(const Keyword& keyword);
  int CompileBreak(const Keyword& keyword);
  int CompileContinue(const Keyword& keyword);
  int CompileEndselect(const Keyword& keyword);
  int CompileSelectPrint(const Keyword& keyword);
  int CompileSelectDefault(const Keyword& keyword);
  // A call of a macro the definition data declares (compiler_macros.cpp).
  int CompileMacroCall(const MacroEntry& macro);
  // Every token that is no keyword and no macro (compiler_messages.cpp).
  int CompileMessageLine(const char* token);
  // A TextRef of a message or choice text; an empty one is stored as one
  // blank and logged.
  int AddShownText(const char* text);
  const Keyword* FindKeyword(const char* token) const;

  // ---- the second dialect (compiler_dialect.cpp), offered every token once
  // its marker was read: 1 when the token began a dialect statement that
  // compiled, 0 when it is none (the main table takes it), -1 when the
  // compile ends.
  int CompileDialectLine(const char* token);
  // The dialect's "if", once the depth was raised for it.
  int CompileDialectIf();
  struct Dialect;

 private:

  int EmitNumber(OperandKind kind);
  int EmitIndexed(uint8_t tag, uint64_t index, OperandKind kind);
  // A flag's number from its digits, refused when it is none or above last;
  // then EmitIndexed.
  int EmitFlagDigits(const char* token, uint8_t tag, std::string_view digits, uint64_t last,
                     OperandKind kind);
  // A number operand written as an immediate, checked and logged as the
  // scripts read it.
  int32_t ImmediateValue(const char* token, const std::string& resolved);
  int PutOperand(OperandKind kind, int64_t value);
  int PutPayload(OperandKind kind, uint8_t tag, int64_t value);
  int BufferFull();
  int CheckStatementLayout(int32_t start);
  void ShowProgress(bool force);
  int WriteTables();
  int ResolveFixups();
  int SaveOutputs();
  void ReportUnusedImages();
  void LogNumberLimit(const char* open, const char* close, std::string_view digits);
  int RefuseFlagIndex(std::string_view token, uint8_t tag, std::string_view digits);
  int Box(const char* text, const char* caption);
  int MemoryFailure();
  std::string OutputPath(const char* name) const;
  // compiler_keywords_expanding.cpp: a number operand from a token already
  // read, checked as EmitNumber checks it; the flag of a flag comparison.
  int EmitNumberToken(const char* token, OperandKind kind);
  int ReadComparedFlag(const Keyword& keyword, bool seenTags, uint8_t* tag, uint32_t* index);

  std::string outputFolder_;
  int bufferSize_;
  int logStarted_ = 0;
  int progressLine_ = -1;
  uint32_t progressTime_ = 0;
};
