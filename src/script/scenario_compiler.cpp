// The compiler's frame: the main loop, the operand writers, labels and
// fixups, the string table, the tables at the end, the outputs and the log.
// The statements themselves are in compiler_statements.cpp.
#include "script/scenario_compiler.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/globals.h"
#include "app/texts.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sjis.h"
#include "script/compiler_texts.h"
#include "script/script_engine.h"

namespace ct = compiler_texts;

namespace {

int gFailedCompiles = 0;

// Redraws of the progress line: often enough to see it move, seldom enough
// that a long script is not slowed down by drawing.
constexpr uint32_t kProgressIntervalMs = 100;

// A run of decimal digits, read in full: a value that does not fit in 64
// bits saturates, so it still compares as too large.
struct Digits {
  bool valid = false;  // non-empty and nothing but digits
  uint64_t value = 0;
};

Digits ParseDigits(std::string_view text) {
  Digits d;
  if (text.empty()) return d;
  for (char c : text) {
    if (c < '0' || c > '9') return d;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    d.value = d.value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : d.value * 10 + digit;
  }
  d.valid = true;
  return d;
}

// The decimal value of a token as the scripts have always read it: an
// optional minus and the leading digits; *fits says whether it is a whole
// signed 32-bit number. The value is cut to 32 bits.
int32_t DecimalValue(const char* token, bool* fits) {
  const char* p = token;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint64_t value = 0;
  bool big = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFull) {
      big = true;
      value &= 0xFFFFFFFFull;
    }
  }
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  *fits = !big && static_cast<int64_t>(value) <= limit;
  const uint32_t cut = static_cast<uint32_t>(negative ? (0 - value) : value);
  return static_cast<int32_t>(cut);
}

// The digits of a refused index as the log shows them: without leading
// zeros, and whole however long they are.
std::string ShownDigits(std::string_view digits) {
  size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  return std::string(digits.substr(i));
}

// An alias replacement may come from a record on disk: bound it by its field.
std::string Resolved(const ScriptEngine& engine, const char* token) {
  const char* result = engine.ResolveAlias(token);
  if (result == token) return token;
  return std::string(result, strnlen(result, AliasEntry::kReplacementSize));
}

}  // namespace

// The seam LoadScenario calls: outputs and logs go to the install folder,
// which is also the working folder, where the loader reads them.
int ScriptEngine::CompileScenario() {
  ScenarioCompiler compiler(*this, gApplication.installFolder.TextOrEmpty());
  const int result = compiler.Compile();
  if (result != 1) ++gFailedCompiles;
  return result;
}

int FailedCompileCount() { return gFailedCompiles; }

ScenarioCompiler::ScenarioCompiler(ScriptEngine& e, std::string outputFolder, int bufferSize)
    : engine(e), outputFolder_(std::move(outputFolder)), bufferSize_(bufferSize) {}

std::string ScenarioCompiler::OutputPath(const char* name) const { return outputFolder_ + name; }

// ---------------------------------------------------------------- driver

int ScenarioCompiler::Compile() {
  // Zeroed buffers: the holes of the jumps and the reserved header word
  // read as 0 until they are filled.
  if (engine.codeStream.Allocate(bufferSize_) != ResultOk || engine.lineMap.Allocate(bufferSize_) != ResultOk) {
    engine.codeStream.Free();
    engine.lineMap.Free();
    return MemoryFailure();
  }
  engine.codeStream.FillBytes(0);
  engine.lineMap.FillBytes(0);
  engine.codeStream.ClearError();
  engine.lineMap.ClearError();
  engine.codeStream.Seek(kScenarioCodeStart);
  engine.lineMap.Seek(0);

  plat::DeleteFile(OutputPath("compile.log"));
  engine.compileLogStarted = 0;
  messageCounter = 0;
  // The marker switches the dialect on for the source it stands in only.
  engine.dialectActive = 0;
  ifStack = IfStack();
  selectLabels = SelectLabels();
  // Labels and fixups of an earlier compile or load do not belong to this one.
  for (int i = 0; i < ScriptEngine::kMaxLabels; ++i) {
    ScriptEngine::FreeText(engine.labelNames[i]);
    engine.labelNames[i] = nullptr;
  }
  for (int i = 0; i < ScriptEngine::kMaxFixups; ++i) {
    ScriptEngine::FreeText(engine.fixupNames[i]);
    engine.fixupNames[i] = nullptr;
  }
  engine.labelCount = 0;
  engine.fixupCount = 0;

  Token token;
  for (;;) {
    const int before = engine.lexer.GetPosition();
    const ResultCode read = engine.lexer.ReadTokenBounded(token, kTokenBuffer);
    // The text ends before another token: trailing blanks and comments
    // compile to nothing.
    if (read == ResultSeekOutOfRange || read == ResultNoData) break;
    if (read == ResultTokenTooLong || (read == ResultOk && std::strlen(token) > kTokenLimit)) {
      std::string line = ct::kOverflowOpen;
      const size_t shown = sjis::BoundaryAtOrBefore(token, std::strlen(token), 30);
      line.append(token, shown);
      line += ct::kOverflowClose;
      Log(line, false);
      return 0;
    }
    if (read != ResultOk || engine.lexer.GetPosition() == before) return 0;

    // Once switched on, the second dialect sees every token first.
    if (engine.dialectActive) {
      const int dialect = CompileDialectLine(token);
      if (dialect < 0) return 0;
      if (dialect > 0) continue;
    }
    ShowProgress(false);
    if (sjis::CompareNoCase(token, "BriselScript") == 0) {
      engine.dialectActive = 1;
      continue;
    }
    if (!CompileStatement(token)) return 0;
  }
  ShowProgress(true);

  if (!EmitByte(OpEnd)) return 0;
  if (!WriteTables()) return 0;
  const int resolved = ResolveFixups();
  for (int i = 0; i < engine.labelCount; ++i) {
    ScriptEngine::FreeText(engine.labelNames[i]);
    engine.labelNames[i] = nullptr;
  }
  engine.labelCount = 0;

  // A missing label leaves holes that point nowhere: such a file must not
  // replace a good one.
  if (resolved && !SaveOutputs()) return 0;
  if (engine.compileLevel >= 3) ReportUnusedImages();
  if (engine.compileLogStarted) {
    engine.compileLog.WriteNewlines(2);
    engine.compileLog.WriteLine(ct::kLogClosing, 1);
  }
  return resolved;
}

// Every statement's bytes must be whole instructions as the opcode table
// reads them; a writer that drifted would make the rest of the scenario
// garbage, so a drift is stopped here rather than found at run time.
int ScenarioCompiler::CheckStatementLayout(int32_t start) {
  const int32_t end = engine.codeStream.GetPosition();
  const uint8_t* code = engine.codeStream.GetData();
  int32_t at = start;
  while (at < end) {
    const int length = InstructionLength(code, static_cast<size_t>(end), static_cast<size_t>(at));
    if (length <= 0) break;
    at += length;
  }
  if (at == end) return 1;
  char line[120];
  std::snprintf(line, sizeof line, "internal error: the statement at code offset %d does not match the opcode table",
                static_cast<int>(start));
  Log(line, true);
  return 0;
}

void ScenarioCompiler::ShowProgress(bool force) {
  if (!plat::IsInstalled()) return;
  const int line = engine.lexer.GetLine() + 1;
  const uint32_t now = plat::Get().Now();
  if (line == progressLine_) return;
  if (!force && progressLine_ >= 0 && now - progressTime_ < kProgressIntervalMs) return;
  progressLine_ = line;
  progressTime_ = now;
  std::string text = ct::kProgress;
  text += std::to_string(line);
  plat::Get().DrawStatusText(gApplication.mainWindow, 0, 0, text.c_str());
}

// ---------------------------------------------------------------- log

void ScenarioCompiler::StartCompileLog() {
  engine.compileLog.SetName(OutputPath("compile.log").c_str());
  engine.compileLog.WriteNewlines(1);
  engine.compileLog.WriteLine(ct::kLogOpening, 1);
  engine.compileLog.WriteNewlines(2);
  engine.compileLogStarted = 1;
}

void ScenarioCompiler::Log(std::string_view text, bool lineMark) {
  if (!engine.compileLogStarted) StartCompileLog();
  std::string line(text);
  if (lineMark) {
    line += "(Line:";
    line += std::to_string(engine.lexer.GetLine() + 1);
    line += ")";
  }
  if (line.empty()) line.push_back(' ');  // the log takes no empty line
  engine.compileLog.WriteLine(line.c_str(), 1);
}

void ScenarioCompiler::LogToken(std::string_view token, std::string_view what) {
  std::string line = ct::kOpenQuote;
  line += token;
  line += ct::kSearchFor;
  line += what;
  Log(line, true);
}

void ScenarioCompiler::LogNumberLimit(const char* open, const char* close, std::string_view digits) {
  std::string line = open;
  line += ShownDigits(digits);
  line += close;
  Log(line, true);
}

int ScenarioCompiler::Box(const char* text, const char* caption) {
  if (plat::IsInstalled()) plat::Get().MessageBox(gApplication.mainWindow, text, caption, plat::kMbOk);
  return 0;
}

int ScenarioCompiler::MemoryFailure() { return Box(texts::kMemoryError, gApplication.windowTitle.TextOrEmpty()); }

int ScenarioCompiler::BufferFull() {
  Log(ct::kCodeFull, true);
  return 0;
}

// ---------------------------------------------------------------- writers

int ScenarioCompiler::PutOperand(OperandKind kind, int64_t value) {
  return WriteOperand(&engine.codeStream, kind, value) > 0 ? 1 : BufferFull();
}

int ScenarioCompiler::PutPayload(OperandKind kind, uint8_t tag, int64_t value) {
  return WriteTaggedPayload(&engine.codeStream, kind, tag, value) > 0 ? 1 : BufferFull();
}

int ScenarioCompiler::EmitByte(uint8_t value) {
  if (engine.lineMap.Remaining() < static_cast<int>(sizeof(LineMapEntry))) return BufferFull();
  if (!PutOperand(OperandKind::U8, value)) return 0;
  engine.lineMap.PutI32(engine.codeStream.GetPosition());
  engine.lineMap.PutI32(engine.lexer.GetLine() - 1);
  return 1;
}

int ScenarioCompiler::ReadOperand(Token& dst, const char* keyword) {
  dst[kTokenBuffer - 1] = '\0';
  const ResultCode read = engine.lexer.ReadTokenBounded(dst, kTokenBuffer);
  if (read == ResultOk && std::strlen(dst) <= static_cast<size_t>(kTokenLimit)) return 1;
  if (read == ResultTokenTooLong || read == ResultOk) {
    std::string line = ct::kOverflowOpen;
    line.append(dst, sjis::BoundaryAtOrBefore(dst, std::strlen(dst), 30));
    line += ct::kOverflowClose;
    Log(line, false);
    return 0;
  }
  std::string line = ct::kOpenQuote;
  line += keyword ? keyword : "";
  line += ct::kTokenMissingClose;
  Log(line, true);
  return 0;
}

void ScenarioCompiler::CheckNumber(const char* token) {
  const char* p = token;
  if (*p == '-') ++p;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') {
      LogToken(token, ct::kNumberWarning);
      return;
    }
  }
}

int ScenarioCompiler::EmitNumber(OperandKind kind) {
  Token token;
  if (!ReadOperand(token, currentKeyword)) return 0;
  return EmitNumberToken(token, kind);
}

int ScenarioCompiler::EmitU8Number() { return EmitNumber(OperandKind::U8); }
int ScenarioCompiler::EmitU16Number() { return EmitNumber(OperandKind::U16); }
int ScenarioCompiler::EmitI32Number() { return EmitNumber(OperandKind::I32); }

int ScenarioCompiler::RefuseFlagIndex(std::string_view token, uint8_t tag, std::string_view digits) {
  if (tag == TagCgSeen) {
    LogNumberLimit(ct::kCgNumberOpen, ct::kCgNumberClose, digits);
  } else if (tag == TagSceneSeen) {
    LogNumberLimit(ct::kSceneNumberOpen, ct::kSceneNumberClose, digits);
  } else {
    LogNumberLimit(ct::kFlagNumberOpen, ct::kFlagNumberClose, digits);
  }
  LogToken(token, ct::kFlagFault);
  return 0;
}

// The tag through EmitByte, then the index. The index is checked whole: a
// number cut to 16 bits first would let f65536 pass as f0.
int ScenarioCompiler::EmitIndexed(uint8_t tag, uint64_t index, OperandKind kind) {
  if (!EmitByte(tag)) return 0;
  return PutPayload(kind, tag, static_cast<int64_t>(index));
}

int ScenarioCompiler::EmitFlagDigits(const char* token, uint8_t tag, std::string_view digits, uint64_t last,
                                     OperandKind kind) {
  const Digits d = ParseDigits(digits);
  if (!d.valid) {
    LogToken(token, ct::kFlagFault);
    return 0;
  }
  if (d.value > last) return RefuseFlagIndex(token, tag, digits);
  return EmitIndexed(tag, d.value, kind);
}

int32_t ScenarioCompiler::ImmediateValue(const char* token, const std::string& resolved) {
  CheckNumber(resolved.c_str());
  bool fits = false;
  const int32_t value = DecimalValue(resolved.c_str(), &fits);
  if (!fits) LogToken(token, ct::kNumberCut);
  return value;
}

int ScenarioCompiler::EmitValueOperand(const char* token) {
  const std::string resolved = Resolved(engine, token);
  const char first = resolved.empty() ? '\0' : resolved[0];
  if (first == 'f' || first == 'F' || first == 'g' || first == 'G') {
    const uint8_t tag = (first == 'f' || first == 'F') ? TagLocalFlag : TagGlobalFlag;
    // flag[12] or fx would read as f0 here: a different flag, so refused.
    return EmitFlagDigits(token, tag, std::string_view(resolved).substr(1), kLastFlag,
                          OperandKind::ValueOperand);
  }
  const int32_t value = ImmediateValue(token, resolved);
  if (!EmitByte(TagImmediate)) return 0;
  return PutPayload(OperandKind::ValueOperand, TagImmediate, value);
}

int ScenarioCompiler::EmitFlagOperand(const char* token) {
  const std::string resolved = Resolved(engine, token);
  const char first = resolved.empty() ? '\0' : resolved[0];
  // Flag instructions read a tag and a u16 whatever the tag: an immediate
  // here would put five bytes where three are read.
  if (first != 'f' && first != 'F' && first != 'g' && first != 'G') {
    LogToken(token, ct::kFlagFault);
    return 0;
  }
  const uint8_t tag = (first == 'f' || first == 'F') ? TagLocalFlag : TagGlobalFlag;
  return EmitFlagDigits(token, tag, std::string_view(resolved).substr(1), kLastFlag, OperandKind::FlagRef);
}

int ScenarioCompiler::EmitFlagRef(const char* token, int bareIsLocalFlag) {
  const std::string resolved = Resolved(engine, token);
  const std::string_view r(resolved);
  uint8_t tag = 0;
  uint32_t last = kLastFlag;
  size_t wordLength = 4;  // "flag" and the like before a bracket
  switch (r.empty() ? '\0' : r[0]) {
    case 'g': tag = TagGlobalFlag; wordLength = 6; break;  // "global"
    case 'f': tag = TagLocalFlag; break;
    case 'c': tag = TagCgSeen; last = kLastCg; break;
    case 'v': tag = TagSceneSeen; last = kLastScene; break;
    default: break;
  }
  if (tag == 0) {
    if (bareIsLocalFlag) {
      // A local flag by its bare number; anything else (F12, x) would read
      // as local flag 0.
      return EmitFlagDigits(token, TagLocalFlag, r, kLastFlag, OperandKind::FlagRef);
    }
    return PutOperand(OperandKind::I32, ImmediateValue(token, resolved));
  }

  std::string_view digits;
  size_t start = 1;
  if (r.size() > 1 && r[1] == 'l') start = wordLength + 1;  // past "flag[" or "global["
  if (r.size() > 1 && (r[1] == '[' || r[1] == 'l')) {
    if (r[1] == '[') start = 2;
    // The bracket must stand where the form puts it; a missing "]" ends at
    // the end of the token, anything behind it is refused.
    if (r.size() < start || r[start - 1] != '[') {
      LogToken(token, ct::kFlagFault);
      return 0;
    }
    digits = r.substr(start);
    const size_t close = digits.find(']');
    if (close != std::string_view::npos) {
      if (close + 1 != digits.size()) digits = std::string_view();  // refused below
      else digits = digits.substr(0, close);
    }
  } else {
    digits = r.substr(1);
  }
  return EmitFlagDigits(token, tag, digits, last, OperandKind::FlagRef);
}

int ScenarioCompiler::EmitStrOperand(int varOnly) {
  Token token;
  if (!ReadOperand(token, currentKeyword)) return 0;
  const std::string resolved = Resolved(engine, token);
  const char first = resolved.empty() ? '\0' : resolved[0];
  const Digits d = (first == 's' || first == 'S') ? ParseDigits(std::string_view(resolved).substr(1)) : Digits{};
  if (d.valid) {
    if (d.value > kLastStringVar) {
      LogNumberLimit(ct::kStringVarNumberOpen, ct::kStringVarNumberClose, std::string_view(resolved).substr(1));
      return 0;
    }
    if (varOnly) return PutOperand(OperandKind::StringVar, static_cast<int64_t>(d.value));
    if (!EmitByte(TagStringVar)) return 0;
    return PutPayload(OperandKind::StrOperand, TagStringVar, static_cast<int64_t>(d.value));
  }
  if (varOnly) {
    LogToken(token, ct::kNotStringVar);
    return 0;
  }
  // A text, also one that merely begins with s ("sample"): reading it as
  // string variable 0 would show the wrong text without a word.
  if (!EmitByte(TagTextLiteral)) return 0;
  return AddText(resolved.c_str(), TextUse::Plain);
}

int ScenarioCompiler::AddText(const char* text, TextUse use) {
  Token token;
  if (!text) {
    if (!ReadOperand(token, currentKeyword)) return 0;
    text = token;
  }
  if (use != TextUse::Plain && text[0] == '\0') {
    Log(ct::kEmptyName, true);
    return 0;
  }
  int32_t index = 0;
  const int stored = engine.StoreText(text, &index);
  if (stored == 0) return MemoryFailure();
  if (stored < 0) {
    LogToken(text, ct::kFlagFault);
    return 0;
  }
  if (!PutOperand(OperandKind::TextRef, index)) return 0;
  if (stored == 2) return 1;  // an equal text: no check, no new entry

  if (use == TextUse::Image) {
    if (engine.compileLevel >= 2 && engine.services && !engine.services->ImageExists(text)) {
      std::string line = ct::kMissingImageOpen;
      line += text;
      line += ct::kMissingImageClose;
      Log(line, true);
    }
    if (engine.imageUseCount < ScriptEngine::kMaxStrings) engine.imageUseList[engine.imageUseCount++] = index;
  }
  if (engine.stringCount >= ScriptEngine::kMaxStrings) {
    return Box(ct::kTextLimit, ct::kScriptMessageCaption);
  }
  return 1;
}

// ---------------------------------------------------------------- labels

int ScenarioCompiler::AddLabel(const char* name) {
  Token token;
  if (!name) {
    if (!ReadOperand(token, currentKeyword)) return 0;
    name = token;
  }
  // An empty name would end the label table for the reader.
  if (name[0] == '\0') {
    Log(ct::kEmptyLabel, true);
    return 0;
  }
  if (engine.labelCount < 0 || engine.labelCount >= ScriptEngine::kMaxLabels) {
    return Box(ct::kLabelLimit, ct::kScriptMessageCaption);
  }
  char* copy = ScriptEngine::DuplicateText(name);
  if (!copy) return MemoryFailure();
  ScriptEngine::FreeText(engine.labelNames[engine.labelCount]);
  engine.labelNames[engine.labelCount] = copy;
  engine.labelOffsets[engine.labelCount] = engine.codeStream.GetPosition();
  ++engine.labelCount;
  if (engine.labelCount >= ScriptEngine::kMaxLabels) return Box(ct::kLabelLimit, ct::kScriptMessageCaption);
  return 1;
}

int ScenarioCompiler::AddFixup(const char* name) {
  Token token;
  if (!name) {
    if (!ReadOperand(token, currentKeyword)) return 0;
    name = token;
  }
  if (engine.fixupCount < 0 || engine.fixupCount >= ScriptEngine::kMaxFixups) {
    return Box(ct::kFixupLimit, ct::kScriptMessageCaption);
  }
  char* copy = ScriptEngine::DuplicateText(name);
  if (!copy) return MemoryFailure();
  ScriptEngine::FreeText(engine.fixupNames[engine.fixupCount]);
  engine.fixupNames[engine.fixupCount] = copy;
  engine.fixupPositions[engine.fixupCount] = engine.codeStream.GetPosition();
  ++engine.fixupCount;
  // The hole; patched once every label is known.
  if (!PutOperand(OperandKind::CodeRef, 0)) return 0;
  if (engine.fixupCount >= ScriptEngine::kMaxFixups) return Box(ct::kFixupLimit, ct::kScriptMessageCaption);
  return 1;
}

const char* ScenarioCompiler::NewSystemLabel() {
  std::snprintf(generatedLabel, sizeof generatedLabel, "_SYSLABEL_%05d", generatedLabelCounter % 100000000);
  ++generatedLabelCounter;
  return generatedLabel;
}

// ---------------------------------------------------------------- the end

// The label and string tables and the header, by the format's own writer.
int ScenarioCompiler::WriteTables() {
  const int length = FinishScenarioContent(&engine.codeStream, engine.labelNames, engine.labelOffsets,
                                           engine.labelCount, engine.stringTable, engine.stringCount);
  return length > 0 ? 1 : BufferFull();
}

int ScenarioCompiler::ResolveFixups() {
  // The first definition of a name wins.
  std::unordered_map<std::string_view, int32_t> labels;
  labels.reserve(static_cast<size_t>(engine.labelCount));
  for (int i = 0; i < engine.labelCount; ++i) labels.emplace(engine.labelNames[i], engine.labelOffsets[i]);

  BinaryBuffer& out = engine.codeStream;
  const int32_t end = out.GetPosition();
  int resolved = 1;
  for (int i = 0; i < engine.fixupCount; ++i) {
    const auto found = labels.find(engine.fixupNames[i]);
    if (found == labels.end()) {
      std::string line = ct::kMissingLabelOpen;
      line += engine.fixupNames[i];
      line += ct::kMissingLabelClose;
      Log(line, false);
      resolved = 0;
      continue;
    }
    out.Seek(engine.fixupPositions[i]);
    WriteOperand(&out, OperandKind::CodeRef, found->second);
  }
  out.Seek(end);
  return resolved;
}

int ScenarioCompiler::SaveOutputs() {
  const int length = engine.codeStream.GetPosition();
  MemoryFile plain;
  MemoryFile encoded;
  if (plain.Allocate(length) != ResultOk) return MemoryFailure();
  std::memcpy(plain.GetData(), engine.codeStream.GetData(), static_cast<size_t>(length));
  const ResultCode encodedResult = engine.scrambler.EncodeStream(&plain, &encoded);
  if (encodedResult == ResultOutOfMemory) return MemoryFailure();
  if (encodedResult != ResultOk) return 0;
  if (encoded.SaveToFile(OutputPath("vn_sce.dat").c_str(), 0) != ResultOk) return 0;
  if (engine.lineMap.SaveToFile(OutputPath("modebug.bin").c_str(), 0) != ResultOk) return 0;
  return 1;
}

void ScenarioCompiler::ReportUnusedImages() {
  std::vector<plat::FolderEntry> entries;
  if (!engine.services || !engine.services->ListCgFolder(&entries)) {
    Box(ct::kNoCgFolder, gApplication.windowTitle.TextOrEmpty());
    return;
  }
  std::unordered_set<std::string> used;
  for (int i = 0; i < engine.imageUseCount && i < ScriptEngine::kMaxStrings; ++i) {
    used.insert(sjis::FoldCase(engine.TextAt(engine.imageUseList[i])));
  }
  for (const plat::FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    std::string name = entry.name;
    if (name.size() >= 4) name.resize(name.size() - 4);
    if (used.count(sjis::FoldCase(name)) || engine.services->IsSystemPart(name.c_str())) continue;
    std::string line = ct::kMissingImageOpen;
    line += name;
    line += ct::kUnusedImageClose;
    Log(line, false);
  }
}

void ScenarioCompiler::CheckAliasDuplicates(const char* name, const char* replacement) {
  for (const std::string& line : AliasDuplicateWarnings(engine, name, replacement)) Log(line, true);
}
