// The script engine: the one object that owns the compiled scenario and runs
// it. It holds, side by side, the compiler's working state, the loaded code
// with its string table, the interpreter's run state, the picture stage the
// instructions draw, the alias table, the area-pick regions, the text-output
// typesetter and, in the debug levels, the line map and the numbered source
// lines for the running-scenario window.
//
// The code is the range [12, labelTableOffset) of the decoded vn_sce.dat.
// Every way of leaving it (OpEnd, a jump or a read outside it, running into
// the label table) ends the run the same way: a log line, then the demo
// title as OpProgram 0 leads there, or the scene memory in a scene replay.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/log_file.h"
#include "foundation/memory_file.h"
#include "foundation/scrambler.h"
#include "foundation/text_reader.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "script/alias_table.h"
#include "script/interpreter_services.h"
#include "script/opcodes.h"
#include "script/scenario_file.h"
#include "text/text_typesetter.h"

class Canvas;
class Surface;
struct MacroEntry;

// The replay byte the screens set before play starts.
enum PlayMode : uint8_t {
  PlayNormal = 0,
  PlaySceneReplay = 1,
  PlayExtraStart = 2,
  PlayStaffRoom = 3,
};

struct SpriteSlot {
  int32_t x = 0;  // top-left corner of the drawn picture, screen coordinates
  int32_t y = 0;
  char name[260] = {};
};

// One area of an area pick, as OpEventSet gives it; the sixth value is kept
// with the area and read by nobody.
struct EventRegion {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t hitId = 0;
  int32_t spare = 0;
};

// What the engine asks of parts that land in later work. Each default
// answers as a game without that part would; tests and the later parts put
// their own object in ScriptEngine::services.
class ScriptServices {
 public:
  virtual ~ScriptServices();
  // Stands in for the picture stage's and the typesetter's set-up at load:
  // the stage, background, base, layer, work and sprite canvases from the
  // display, the typesetter's 200 x 200 canvas and its style. Until the stage
  // lands this creates nothing and answers 1.
  virtual int SetUpStage(class ScriptEngine* engine);
  // Hands every canvas SetUpStage made back to the display and nulls it.
  virtual void ReleaseStage(class ScriptEngine* engine);
  // Stands in for Application::ImageExists (a picture of that name in the
  // cg folder): answers 1 until the image service lands.
  virtual int ImageExists(const char* name);
  // Stands in for listing the install folder's cg folder for the
  // unused-picture report: 1 with the entries, 0 when the folder cannot be
  // listed. Lists installFolder + "cg" through the file service.
  virtual int ListCgFolder(std::vector<plat::FolderEntry>* entries);
  // DefineData::FindMacro and DefineData::IsSystemPart of gDefineData.
  virtual const MacroEntry* FindMacro(const char* name);
  virtual int IsSystemPart(const char* name);
  // The music fade of the way back to the title (Application::FadeOutBgm);
  // stops the music at once until the music services land.
  virtual void FadeOutBgm(int seconds);
};

class ScriptEngine {
 public:
  static constexpr int kMaxLabels = 3000;
  static constexpr int kMaxFixups = 5000;
  static constexpr int kMaxStrings = 50000;
  static constexpr int kMaxLineEntries = 50000;
  static constexpr int kMaxSourceLines = 50000;
  static constexpr int kSpriteCount = 20;
  static constexpr int kLayerCount = 20;
  static constexpr int kEventCount = 20;
  static constexpr int kScenarioLineCount = 26;

  ScriptEngine();
  virtual ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // ---- loading and shut-down
  // 1 to go on, 0 to end the program. Levels 2 to 4 compile (CompileScenario),
  // levels 2 and 4 then end the program; a missing or malformed vn_sce.dat
  // ends it in every level (a malformed one with a message box first).
  int LoadScenario(const char* baseName, int debugLevel);
  // Frees the label, fixup and string texts and the source lines, and hands
  // the stage back (services->ReleaseStage). A second call finds nothing.
  void ReleaseTables();
  // Reads the label and string tables of the decoded content in codeStream.
  // Returns 1; the content must have passed CheckScenarioContent.
  int LoadCodeTables();

  // ---- the compiler's seam
  // Compiles the scenario already loaded into `lexer` into vn_sce.dat and
  // modebug.bin in the working folder; 1 when both were written. Defined in
  // the compiler's own file (scenario_compiler.cpp).
  int CompileScenario();
  // The string table behind every TextRef: stores text (an empty one as a
  // single blank, since an empty entry would end the table for the reader)
  // unless an equal text is there already, and gives its index. Returns 1
  // for a new entry, 2 when an equal text was found, 0 when the table is
  // full or memory ran out (*index untouched). *blanked (when given) tells
  // whether the text was empty and stored as a blank, for the caller's log.
  int StoreText(const char* text, int32_t* index, bool* blanked = nullptr);
  // The text of a TextRef, or "" for an index outside the table.
  const char* TextAt(int32_t index) const;
  // Heap copies for the engine's text tables (labels, fixups, strings, source
  // lines); ReleaseTables frees them with FreeText. Null when memory ran out.
  static char* DuplicateText(const char* text);
  static char* DuplicateText(const char* text, int length);
  static void FreeText(char* text);

  // ---- running
  // Executes the instruction at the code cursor (interpreter.cpp): the
  // opcode, 180 when control went to another screen or the run ended, or
  // 202 when RunScan reached the wanted OpCase.
  uint8_t Step(ScriptRunMode mode);
  // Steps until a wait. Also stops when the current screen becomes 14 (the
  // close box sets it between instructions), so a run without waits can
  // always be stopped. OpProgram 1 restarts inside the same run. Always 1.
  int RunUntilWait(ScriptRunMode mode);
  // An offset below 12 starts at 12 (a save made before the first message
  // resumes at 0); one at or past the end of the code ends the run at the
  // next step.
  int JumpTo(int32_t codeOffset);  // always 1
  int Restart();                   // always 1
  void SetReplayMode(uint8_t mode);
  // Passes over the code to the OpCase with that number; stops at the end of
  // the code when there is none. Always 1.
  int ScanToCase(int caseNumber);

  // Operand readers at the code cursor. Reading past the end of the code
  // gives 0 for the missing bytes, leaves the cursor at the end of the code
  // and marks the run as ended (runEnded).
  uint8_t ReadU8();
  uint16_t ReadU16();
  int32_t ReadI32();
  // The interpreter's readers (interpreter.cpp). ReadValue reads a
  // ValueOperand: a flag's value after tags 62 and 63 (0 for an index the
  // stores do not have), else the i32 that follows any other tag.
  int32_t ReadValue();
  // 1 for a flag index below 800; else 0 after a line in compile.log.
  int CheckFlagIndex(uint16_t index);
  // The text itself, or the string variable that "@sN" or "@{alias}" names
  // ("" for a variable number outside 0..120). Never null.
  const char* ResolveTextOperand(const char* text);

  // ---- aliases
  // Ignores the addition when the table is full; cuts a name to 39 bytes and
  // a replacement to 9 (never inside a double-byte character). Returns
  // AliasAdded, AliasAddedCut or AliasTableFull.
  int AddAlias(const char* name, const char* replacement);
  // AddAlias for the run-time and define-data callers, which have no compile
  // checks in front of them: a cut or refused alias is logged and play goes on.
  int AddAliasLogged(const char* name, const char* replacement);
  // The replacement of the first entry whose name equals token without
  // regard to case, else token itself.
  const char* ResolveAlias(const char* token) const;
  // Appends the list of alias names to alias_name.log in the working folder.
  void WriteAliasLog();

  // The start of the code and its end (labelTableOffset; 12 before a load).
  int32_t CodeBegin() const { return kScenarioCodeStart; }
  int32_t CodeEnd() const { return codeEnd; }

  // ---- members, in their established order
  ScriptLexer lexer;          // compiler input (vn_sce.txt)
  BinaryBuffer codeStream;    // the decoded content; the code cursor is its position
  StreamScrambler scrambler;  // decodes vn_sce.dat at load
  int debugDisplay = 0;       // 1 in debug levels 1, 5 and 6
  LogFile compileLog;         // compile.log; alias_name.log after WriteAliasLog

  // The compiler's tables. The label table also receives the loaded labels,
  // which nothing consults while the scenario runs.
  int compileLogStarted = 0;
  char* labelNames[kMaxLabels] = {};
  int32_t labelOffsets[kMaxLabels] = {};
  int labelCount = 0;
  char* fixupNames[kMaxFixups] = {};
  int32_t fixupPositions[kMaxFixups] = {};
  int fixupCount = 0;

  TextTypesetter textTypesetter;
  char* stringTable[kMaxStrings] = {};
  int stringCount = 0;
  int wantedCase = 0;
  int unreadStop = 0;
  uint8_t playMode = PlayNormal;
  Canvas* stageCanvas = nullptr;
  Canvas* baseCanvas = nullptr;
  Canvas* backgroundCanvas = nullptr;
  Surface* spriteCanvases[kSpriteCount] = {};
  SpriteSlot sprites[kSpriteCount];
  char backgroundName[260] = {};
  Canvas* layerCanvases[kLayerCount] = {};
  Canvas* workCanvas = nullptr;
  AliasEntry aliases[kMaxAliases] = {};
  int aliasCount = 0;

  // The compiler's image-use list and level.
  int32_t imageUseList[kMaxStrings];
  int imageUseCount = 0;
  int compileLevel = 3;
  int dialectActive = 0;

  EventRegion events[kEventCount];
  int eventCount = 0;
  int32_t textOutRect[4] = {};
  int32_t memoryTable[15] = {};
  int memoryCursor = 0;
  LineMapEntry lineEntries[kMaxLineEntries] = {};
  BinaryBuffer lineMap;
  TextReader sourceReader;
  char* sourceLines[kMaxSourceLines] = {};
  plat::WindowHandle scenarioWindow = plat::kNoWindow;
  int scenarioLineIds[kScenarioLineCount] = {};

  // ---- run state beyond the established members
  // What the engine asks of the parts still to come; never null.
  ScriptServices* services = nullptr;
  // End of the code: labelTableOffset of the loaded content.
  int32_t codeEnd = kScenarioCodeStart;
  // Set once the run has left the code and been ended; Step then only
  // returns 180 until a JumpTo or Restart.
  int runEnded = 0;
  // Set by an operand reader that ran past the end of the code; the step
  // that read it ends the run.
  int readPastCode = 0;
  // Set by a step that handed control to a screen (map, screen state 18,
  // the end of a replay, the end of the run); RunUntilWait stops there in
  // every mode.
  int yieldedToScreen = 0;
  // Number of source lines kept (for the running-scenario window).
  int sourceLineCount = 0;
  // Number of line-map records kept.
  int lineEntryCount = 0;
  // What the interpreter asks of the parts still to come; never null.
  InterpreterServices* interpreterServices = nullptr;
  // OpProgram 1 in this RunUntilWait so far: a second one before any wait
  // ends the run, so a script that restarts itself cannot hang.
  int restartsThisRun = 0;
  // Set by OpProgram 1's step: RunUntilWait goes on in RunNormal.
  int restartPending = 0;

 private:
  friend struct InterpreterOps;
  int LoadCompiledFile(const char* path);
  void LoadDebugData(const char* sourcePath);
  int KeepSourceLine(int number, const char* text, int length);
  // Ends the run: one log line naming why and where, then the way back to
  // the title (or to the scene memory in a replay). Step then returns 180.
  void EndRun(const char* why, int32_t offset);
  // One line in the engine's log (compile.log unless WriteAliasLog renamed it).
  void LogLine(const char* text);
  void FreeStrings();
  void FreeLabels();
  void FreeSourceLines();

  // Text -> index into stringTable, for StoreText's search. The keys point
  // into the table's own copies.
  std::unordered_map<std::string_view, int32_t> stringIndex_;
};

extern ScriptEngine gScriptEngine;
