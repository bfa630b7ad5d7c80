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

  // The keyword being compiled, for the log lines of its operands.
  const char* currentKeyword = "";

  // ---- statements (compiler_statements.cpp). Each keyword row names its
  // writer; the later statements plug in as rows and writers of their own.
  struct Keyword;
  // One statement from its first token.
  int CompileStatement(const char* token);
  // The statements whose operands are exactly their opcode's operand list.
  int CompileFromTable(const Keyword& keyword);
  int CompileLabel(const Keyword& keyword);
  int CompileAlias(const Keyword& keyword);
  // Every token that is no keyword (and no macro).
  int CompileMessageLine(const char* token);
  const Keyword* FindKeyword(const char* token) const;

 private:

  int EmitNumber(OperandKind kind);
  int EmitIndexed(uint8_t tag, uint64_t index, OperandKind kind);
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

  std::string outputFolder_;
  int bufferSize_;
  int logStarted_ = 0;
  int progressLine_ = -1;
  uint32_t progressTime_ = 0;
};
