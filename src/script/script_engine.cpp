#include "script/script_engine.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "app/texts.h"
#include "graphics/surface.h"
#include "screens/screen.h"
#include "script/script_texts.h"

namespace {

// The decoded content is at most 3,000,000 bytes; the stored form adds the
// scrambler's header. Anything larger is refused before it is read.
constexpr int kMaxStoredScenario = kScenarioMaxContent + static_cast<int>(ScrambleHeader::kSize);
// modebug.bin holds at most 375,000 records.
constexpr int kMaxLineMapFile = kScenarioMaxContent;

constexpr int32_t kSpriteStartX[10] = {200, 400, 600, 200, 400, 200, 400, 600, 200, 400};

// The engine is a global object destroyed after the entry function returns,
// and its destructor still calls on its services: the default ones must
// outlive every other global, so they are made once and never destroyed.
ScriptServices* DefaultServices() {
  static ScriptServices* const services = new ScriptServices;
  return services;
}

std::string FolderPath(const char* name) {
  std::string path = gApplication.installFolder.TextOrEmpty();
  path += name;
  return path;
}

}  // namespace

// ---------------------------------------------------------------- services

ScriptServices::~ScriptServices() = default;
int ScriptServices::SetUpStage(ScriptEngine*) { return 1; }
void ScriptServices::ReleaseStage(ScriptEngine*) {}
int ScriptServices::ImageExists(const char*) { return 1; }
int ScriptServices::ListCgFolder(std::vector<plat::FolderEntry>* entries) {
  if (!entries) return 0;
  return plat::ListFolder(FolderPath("cg"), "*", entries) ? 1 : 0;
}
const MacroEntry* ScriptServices::FindMacro(const char* name) { return gDefineData.FindMacro(name); }
int ScriptServices::IsSystemPart(const char* name) { return gDefineData.IsSystemPart(name); }
void ScriptServices::FadeOutBgm(int) { gApplication.StopBgm(1); }

// ---------------------------------------------------------------- object

ScriptEngine::ScriptEngine() : services(DefaultServices()), interpreterServices(DefaultInterpreterServices()) {
  for (int i = 0; i < kScenarioLineCount; ++i) scenarioLineIds[i] = 1211 + i;
  for (int32_t& entry : imageUseList) entry = -1;
}

ScriptEngine::~ScriptEngine() { ReleaseTables(); }

char* ScriptEngine::DuplicateText(const char* text, int length) {
  if (!text || length < 0) return nullptr;
  char* copy = new (std::nothrow) char[static_cast<size_t>(length) + 1];
  if (!copy) return nullptr;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

char* ScriptEngine::DuplicateText(const char* text) {
  return text ? DuplicateText(text, static_cast<int>(std::strlen(text))) : nullptr;
}

void ScriptEngine::FreeText(char* text) { delete[] text; }

void ScriptEngine::FreeStrings() {
  stringIndex_.clear();
  for (int i = 0; i < kMaxStrings; ++i) {
    FreeText(stringTable[i]);
    stringTable[i] = nullptr;
  }
  stringCount = 0;
}

void ScriptEngine::FreeLabels() {
  for (int i = 0; i < kMaxLabels; ++i) {
    FreeText(labelNames[i]);
    labelNames[i] = nullptr;
  }
  labelCount = 0;
  for (int i = 0; i < kMaxFixups; ++i) {
    FreeText(fixupNames[i]);
    fixupNames[i] = nullptr;
  }
  fixupCount = 0;
}

void ScriptEngine::FreeSourceLines() {
  for (int i = 0; i < kMaxSourceLines; ++i) {
    FreeText(sourceLines[i]);
    sourceLines[i] = nullptr;
  }
  sourceLineCount = 0;
}

void ScriptEngine::ReleaseTables() {
  FreeLabels();
  FreeStrings();
  FreeSourceLines();
  if (services) services->ReleaseStage(this);
}

// ---------------------------------------------------------------- strings

int ScriptEngine::StoreText(const char* text, int32_t* index, bool* blanked) {
  if (!index) return 0;
  const char* stored = text ? text : "";
  const bool empty = stored[0] == '\0';
  if (blanked) *blanked = empty;
  // An empty entry would end the string table for the reader and shift
  // every later TextRef, so an empty text becomes one blank.
  if (empty) stored = " ";
  const size_t length = std::strlen(stored);
  if (length > static_cast<size_t>(kScenarioMaxText)) return -1;

  const auto found = stringIndex_.find(std::string_view(stored, length));
  if (found != stringIndex_.end()) {
    *index = found->second;
    return 2;
  }
  if (stringCount >= kMaxStrings) return 0;
  char* copy = DuplicateText(stored, static_cast<int>(length));
  if (!copy) return 0;
  stringTable[stringCount] = copy;
  stringIndex_.emplace(std::string_view(copy, length), stringCount);
  *index = stringCount;
  ++stringCount;
  return 1;
}

const char* ScriptEngine::TextAt(int32_t index) const {
  if (index < 0 || index >= stringCount || !stringTable[index]) return "";
  return stringTable[index];
}

// ---------------------------------------------------------------- loading

int ScriptEngine::LoadScenario(const char* baseName, int debugLevel) {
  plat::DeleteFile("compile.log");
  if (!baseName) return 0;

  const std::string sourcePath = FolderPath(baseName) + ".txt";
  const std::string compiledPath = FolderPath(baseName) + ".dat";

  if (lexer.Load(sourcePath.c_str()) == ResultOk) {
    if (debugLevel == 2) {
      if (CompileScenario() == 1) codeStream.Free();
      return 0;
    }
    if (debugLevel == 3) {
      if (CompileScenario() != 1) return 0;
      codeStream.Free();
    }
  } else if (debugLevel == 2) {
    return 0;
  }

  if (LoadCompiledFile(compiledPath.c_str()) != 1) return 0;
  if (!services || services->SetUpStage(this) != 1) return 0;
  if (LoadCodeTables() != 1) return 0;

  debugDisplay = (debugLevel == 1 || debugLevel == 5 || debugLevel == 6) ? 1 : 0;
  if (debugDisplay == 1) LoadDebugData(sourcePath.c_str());
  return 1;
}

// Reads, decodes and checks vn_sce.dat into codeStream. A file that is not
// there ends the program quietly, as it always has; one that is there but
// broken says so first, since the player could otherwise not tell a damaged
// installation from a crash.
int ScriptEngine::LoadCompiledFile(const char* path) {
  BinaryBuffer stored;
  const ResultCode loaded = stored.LoadFromFile(path, 0, kMaxStoredScenario);
  if (loaded == ResultOpenFailed || loaded == ResultNullArgument) return 0;

  ScenarioCheck check;
  if (loaded == ResultEntryTooLarge) {
    check.fault = ScenarioTooLarge;
  } else if (loaded != ResultOk) {
    return 0;
  } else if (scrambler.DecodeStream(&stored, &codeStream) != ResultOk) {
    check.fault = ScenarioTooShort;
  } else {
    check = CheckScenarioContent(codeStream.GetData(), static_cast<size_t>(codeStream.GetSize()));
  }
  if (check.fault != ScenarioSound) {
    codeStream.Free();
    char detail[160];
    std::snprintf(detail, sizeof detail, "vn_sce.dat: %s (byte %d)", ScenarioFaultText(check.fault),
                  static_cast<int>(check.offset));
    LogLine(detail);
    std::string text = script_texts::kBrokenScenario;
    text += "\r\n";
    text += detail;
    plat::Get().MessageBox(gApplication.mainWindow, text.c_str(), gApplication.windowTitle.TextOrEmpty(),
                           plat::kMbOk | plat::kMbIconError);
    return 0;
  }

  codeEnd = static_cast<int32_t>(codeStream.GetData()[0] | (codeStream.GetData()[1] << 8) |
                                 (codeStream.GetData()[2] << 16) |
                                 (static_cast<uint32_t>(codeStream.GetData()[3]) << 24));
  codeStream.Seek(kScenarioCodeStart);
  runEnded = 0;
  readPastCode = 0;
  yieldedToScreen = 0;
  return 1;
}

int ScriptEngine::LoadCodeTables() {
  // Both tables are read into fresh arrays: a compile in the same run has
  // left its own copies there, which the loaded file replaces.
  FreeLabels();
  FreeStrings();
  char text[kScenarioMaxText + 1];
  auto fail = []() {
    plat::Get().MessageBox(gApplication.mainWindow, texts::kMemoryError, gApplication.windowTitle.TextOrEmpty(),
                           plat::kMbOk);
    return 0;
  };

  codeStream.ClearError();
  codeStream.Seek(0);
  codeStream.Seek(codeStream.GetI32());
  while (labelCount < kMaxLabels) {
    const int n = codeStream.GetString(text, kScenarioMaxText);
    if (n <= 0 || codeStream.HasError()) break;
    char* copy = DuplicateText(text, n);
    if (!copy) return fail();
    labelNames[labelCount] = copy;
    labelOffsets[labelCount] = codeStream.GetI32();
    ++labelCount;
  }

  codeStream.Seek(4);
  codeStream.Seek(codeStream.GetI32());
  while (stringCount < kMaxStrings) {
    const int n = codeStream.GetString(text, kScenarioMaxText);
    if (n <= 0 || codeStream.HasError()) break;
    char* copy = DuplicateText(text, n);
    if (!copy) return fail();
    stringTable[stringCount] = copy;
    stringIndex_.emplace(std::string_view(copy, static_cast<size_t>(n)), stringCount);
    ++stringCount;
  }
  codeStream.ClearError();
  codeStream.Seek(kScenarioCodeStart);
  return 1;
}

void ScriptEngine::LoadDebugData(const char* sourcePath) {
  // The line map: the first 50000 whole records; a missing map leaves the
  // running-scenario window unchanged while the game runs.
  lineEntryCount = 0;
  for (LineMapEntry& entry : lineEntries) entry = LineMapEntry{};
  if (lineMap.LoadFromFile(FolderPath("modebug.bin").c_str(), 0, kMaxLineMapFile) == ResultOk) {
    const uint8_t* data = lineMap.GetData();
    const int records = lineMap.GetSize() / static_cast<int>(sizeof(LineMapEntry));
    for (int i = 0; i < records && i < kMaxLineEntries; ++i) {
      const uint8_t* r = data + static_cast<size_t>(i) * sizeof(LineMapEntry);
      lineEntries[i].codeOffset =
          static_cast<int32_t>(r[0] | (r[1] << 8) | (r[2] << 16) | (static_cast<uint32_t>(r[3]) << 24));
      lineEntries[i].line =
          static_cast<int32_t>(r[4] | (r[5] << 8) | (r[6] << 16) | (static_cast<uint32_t>(r[7]) << 24));
      ++lineEntryCount;
    }
  }

  // The source lines, split exactly at LF with the CR of a CRLF dropped, so
  // a file saved either way is numbered as the compiler counted its lines.
  FreeSourceLines();
  if (sourceReader.Load(sourcePath) != ResultOk) return;
  const char* text = reinterpret_cast<const char*>(sourceReader.GetData());
  const int size = sourceReader.GetSize();
  int length = 0;
  while (length < size && text[length] != '\0') ++length;  // a NUL ends the text, as for the compiler
  int start = 0;
  int number = 1;
  while (start < length) {
    int end = start;
    while (end < length && text[end] != '\n') ++end;
    int lineLength = end - start;
    if (lineLength > 0 && text[start + lineLength - 1] == '\r') --lineLength;
    if (KeepSourceLine(number, text + start, lineLength) != 1) return;
    ++number;
    start = end + 1;
  }
}

int ScriptEngine::KeepSourceLine(int number, const char* text, int length) {
  if (number > kMaxSourceLines - 1) {
    plat::Get().MessageBox(gApplication.mainWindow, script_texts::kSourceLinesFull, script_texts::kSystemCaption,
                           plat::kMbOk);
    return 0;
  }
  char* line = new (std::nothrow) char[static_cast<size_t>(length) + 12];
  if (!line) return 0;
  const int prefix = std::snprintf(line, 12, "%d ", number);
  std::memcpy(line + prefix, text, static_cast<size_t>(length));
  line[prefix + length] = '\0';
  sourceLines[number - 1] = line;
  sourceLineCount = number;
  return 1;
}

// ---------------------------------------------------------------- running

void ScriptEngine::LogLine(const char* text) {
  if (!compileLog.GetName()) compileLog.SetName("compile.log");
  compileLog.WriteLine(text, 1);
}

void ScriptEngine::EndRun(const char* why, int32_t offset) {
  char line[160];
  std::snprintf(line, sizeof line, "script: %s at offset %d; the run ends", why, static_cast<int>(offset));
  LogLine(line);
  runEnded = 1;
  yieldedToScreen = 1;
  if (codeStream.GetData()) codeStream.Seek(codeEnd);
  // The way OpProgram 0 leaves the game, or the way a replay's end does.
  if (playMode == PlaySceneReplay) {
    gApplication.SetCurrentScreen(ScreenSceneMemory);
    return;
  }
  if (services) services->FadeOutBgm(3);
  gInputState.ClearInput();
  if (gApplication.SetCurrentScreen(ScreenDemoTitle) == 1) {
    if (Screen* screen = gApplication.GetScreen(gApplication.currentScreen)) screen->Reset();
  }
}

int ScriptEngine::RunUntilWait(ScriptRunMode mode) {
  restartsThisRun = 0;
  restartPending = 0;
  for (;;) {
    const uint8_t op = Step(mode);
    // A step that handed control to another screen (or ended the run) stops
    // every run, skipping ones included: the screen now in charge decides.
    if (yieldedToScreen || runEnded) break;
    // The close box sets screen 14 between instructions; a long run of
    // instructions without a wait must still let the program end.
    if (gApplication.currentScreen == ScreenQuit) break;
    if (restartPending) {
      // OpProgram 1: the game starts over inside this same run, normally.
      restartPending = 0;
      mode = RunNormal;
      continue;
    }
    if (mode == RunSkip) {
      if (op == OpSelect || op == OpProgram) break;
    } else if (op >= 180 || op == OpSleep) {
      break;
    }
  }
  return 1;
}

int ScriptEngine::JumpTo(int32_t codeOffset) {
  runEnded = 0;
  readPastCode = 0;
  if (codeOffset < kScenarioCodeStart) codeOffset = kScenarioCodeStart;
  if (codeOffset > codeEnd) codeOffset = codeEnd;
  codeStream.Seek(codeOffset);
  return 1;
}

int ScriptEngine::Restart() {
  for (int i = 0; i < kSpriteCount; ++i) {
    sprites[i] = SpriteSlot{};
    if (spriteCanvases[i]) spriteCanvases[i]->Release();
  }
  for (int i = 0; i < 10; ++i) {
    sprites[i].x = kSpriteStartX[i];
    sprites[i].y = 300;
  }
  return JumpTo(kScenarioCodeStart);
}

void ScriptEngine::SetReplayMode(uint8_t mode) {
  playMode = mode;
  memoryCursor = 0;
}

int ScriptEngine::ScanToCase(int caseNumber) {
  wantedCase = caseNumber;
  while (Step(RunScan) != 202) {
    if (runEnded) break;
  }
  return 1;
}

// ---------------------------------------------------------------- operands

namespace {

// Reads n bytes (1, 2 or 4) at the cursor when they lie in the code; else
// takes what is there, zero for the rest, and leaves the cursor at the end.
uint32_t ReadCode(BinaryBuffer& stream, int32_t codeEnd, int n, int* past) {
  const uint8_t* data = stream.GetData();
  const int32_t at = stream.GetPosition();
  uint32_t value = 0;
  int i = 0;
  for (; i < n && data && at + i < codeEnd; ++i) value |= static_cast<uint32_t>(data[at + i]) << (8 * i);
  if (i < n) {
    *past = 1;
    stream.Seek(codeEnd);
  } else {
    stream.Seek(at + n);
  }
  return value;
}

}  // namespace

uint8_t ScriptEngine::ReadU8() { return static_cast<uint8_t>(ReadCode(codeStream, codeEnd, 1, &readPastCode)); }
uint16_t ScriptEngine::ReadU16() { return static_cast<uint16_t>(ReadCode(codeStream, codeEnd, 2, &readPastCode)); }
int32_t ScriptEngine::ReadI32() { return static_cast<int32_t>(ReadCode(codeStream, codeEnd, 4, &readPastCode)); }
