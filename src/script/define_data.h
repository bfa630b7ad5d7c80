// The game's definition data: CG names, the characters' animation records
// (eye blinks, mouths, full-body animations with their groups, the default
// blink timing), flowchart nodes and texts, scene-memory and system texts,
// scene tests and aliases. It is written by hand as vn_define.txt, compiled
// into tagged records stored scrambled as vn_define.dat, and loaded into the
// fixed tables below at start-up, before the scenario. The macro and
// system-part lists exist only while the script is compiled in the same run;
// they are never in the file.
//
// vn_define.dat, plain content: records back to back, each an i32 tag and its
// payload; texts are Shift-JIS with their NUL. The file is data from disk:
// the loader bounds every index, count and copy, terminates every name it
// keeps, and stops at a record that the content ends inside.
//
// Failure: every operation reports by its result. A compile that fails
// writes no vn_define.dat (the last good one stays); nothing here ends the
// program, LoadDefine's caller does.
#pragma once

#include <cstdint>

#include "foundation/memory_file.h"
#include "foundation/scrambler.h"
#include "foundation/string.h"
#include "foundation/text_reader.h"

class ScriptEngine;
class DefineServices;
class Surface;

// Definition compiles in this process that did not succeed, for the
// program's exit status.
int FailedDefineCompileCount();

enum DefineRecordTag : int32_t {
  DefineFlagCGNameSet = 2,   // i32 index, name
  DefineSetMepachi = 3,      // AnimeDefinition
  DefineSetMepachiTime = 4,  // 3 x i32
  DefineDebugCgList = 5,     // nothing
  DefineSetKutiAnime = 6,    // AnimeDefinition
  DefineSetKutiGroup = 7,    // i32 group index, group name
  DefineSetFullGroup = 8,    // i32 group index, group name
  DefineSetFullAnime = 9,    // AnimeDefinition
  DefineSetLanguage = 10,    // i32
  DefineFlowXYSet = 11,      // 6 x i32
  DefineFlowTextSet = 12,    // i32 index, text
  DefineAlias = 13,          // 50-byte AliasEntry
  DefineMemoryText = 14,     // i32 index, two texts
  DefineSceneTest = 16,      // 6 x i32
  DefineSystemMessage = 18,  // i32 index, text
};

// The 512-byte animation record, the same bytes in the file and the tables.
// Blink and mouth records are named after the picture they belong to;
// full-body records carry their group's name and are told apart by
// memberIndex.
struct AnimeDefinition {
  static constexpr int kNameSize = 260;
  static constexpr int kSecondNameSize = 200;
  char name[kNameSize];
  char secondName[kSecondNameSize];  // mouth records: their mouth group's name
  int32_t sourceX;
  int32_t sourceY;
  int32_t width;
  int32_t height;
  int32_t alphaX;
  int32_t alphaY;
  int32_t offsetX;
  int32_t offsetY;
  int32_t frameCount;
  int32_t frameInterval;
  int32_t loopPause;
  int32_t pauseRange;
  int32_t memberIndex;  // 0 in the file; the place within the group once loaded
};
static_assert(sizeof(AnimeDefinition) == 512);

// One parameter of a macro: a kind (the operand tag it takes: 62 local flag,
// 63 global flag, 68 string variable, 65 number, 69 text) and, for the
// flag and string kinds, the index (0..65535). A kind of kMacroListEnd ends
// the list.
struct MacroParameter {
  int32_t kind;
  int32_t index;
};
inline constexpr int32_t kMacroListEnd = -1;

struct MacroEntry {
  static constexpr int kNameSize = 200;  // 199 bytes and the NUL
  static constexpr int kMaxParameters = 15;
  char name[kNameSize];
  // Always ends with kMacroListEnd, at the latest in the last slot.
  MacroParameter parameters[kMaxParameters + 1];
};

class DefineData {
 public:
  // Table sizes.
  static constexpr int kCgNames = 600;
  static constexpr int kAnimeRecords = 300;
  static constexpr int kKutiGroups = 20;
  static constexpr int kFullGroups = 500;
  static constexpr int kGroupMembers = 50;
  static constexpr int kKutiGroupNameSize = 120;  // 119 bytes and the NUL
  static constexpr int kMemberNameSize = 260;     // 259 bytes and the NUL
  static constexpr int kFlowNodes = 500;
  static constexpr int kFlowTextSize = 400;
  static constexpr int kMemoryTexts = 100;
  static constexpr int kMemoryTextSize = 400;
  static constexpr int kSystemMessages = 10;
  static constexpr int kSystemMessageSize = 270;
  static constexpr int kSceneTestB = 20;
  static constexpr int kSceneTestC = 30;
  static constexpr int kSceneTestD = 120;
  static constexpr int kSystemParts = 300;
  static constexpr int kMacros = 200;
  static constexpr int kRecordStreamSize = 3000000;
  // What the anime layer holds: starts beyond these are not asked for.
  static constexpr int kAnimeLayerKutiEntries = 20;
  static constexpr int kAnimeLayerFullEntries = 10;
  static constexpr int kStageSprites = 20;

  struct KutiGroup {
    char name[kKutiGroupNameSize];
    int memberCount;
    char members[kGroupMembers][kMemberNameSize];
  };
  struct FullGroup {
    char name[kMemberNameSize];
    int memberCount;
    char members[kGroupMembers][kMemberNameSize];
  };
  struct FlowNode {
    int32_t values[6];
    int valid;
  };
  struct FlowText {
    char text[kFlowTextSize];
    int valid;
  };
  struct MemoryText {
    char first[kMemoryTextSize];
    char second[kMemoryTextSize];
  };
  struct SceneTestEntry {
    int valid;
    int32_t aMinusOne;
    int32_t f;
    int32_t a;
  };
  struct SceneTestGroup {
    int valid;
    SceneTestEntry entries[kSceneTestD];
  };

  DefineData();
  virtual ~DefineData();
  DefineData(const DefineData&) = delete;
  DefineData& operator=(const DefineData&) = delete;

  // 1 to go on, 0 to end the program. Debug levels 2 and 3 compile
  // baseName.txt from the install folder when it is there (a failed compile
  // gives 0); level 4 compiles it and gives 0 whatever came of it. Then
  // baseName.dat is loaded; a missing or unreadable one leaves the tables
  // empty and play goes on.
  int LoadDefine(const char* baseName, int debugLevel);
  // Compiles the script loaded into `reader` and writes vn_define.dat into
  // the working folder: 1 when it was written, 0 after a log line in
  // compile.log (the old file then stays). Defined in define_compiler.cpp.
  int CompileDefine();
  // Reads the decoded content in `recordStream` into the tables. Always 1;
  // a record the content ends inside ends the load.
  int LoadRecords();

  // ---- lookups. Names compare without regard to case; the first match in
  // table order wins; an empty or null name finds nothing.
  const AnimeDefinition* FindMepachi(const char* name) const;
  const AnimeDefinition* FindKutiAnime(const char* name) const;
  const AnimeDefinition* FindKutiAnimeByPair(const char* name, const char* secondName) const;
  const AnimeDefinition* FindFullAnime(int memberIndex, const char* name) const;
  // Stops every mouth animation, then starts those of the speaker's mouth
  // groups on the sprites and the background that show one of its members.
  void StartSpeakerAnimations(const char* speaker);
  // Clears the full-body animations, then asks for those of the groups named
  // like the background.
  void StartBackgroundAnimations(const char* background, Surface* canvas);
  int IsSystemPart(const char* name) const;
  const MacroEntry* FindMacro(const char* name) const;
  // The CG slot (0..599) holding the name, or -1.
  int FindCgIndex(const char* name) const;

  // ---- the tables
  String cgNames[kCgNames];
  int cgCount = 0;
  AnimeDefinition mepachi[kAnimeRecords] = {};
  int mepachiCount = 0;
  AnimeDefinition kutiAnime[kAnimeRecords] = {};
  int kutiAnimeCount = 0;
  KutiGroup kutiGroups[kKutiGroups] = {};
  int currentKutiGroup = 0;
  AnimeDefinition fullAnime[kAnimeRecords] = {};
  int fullAnimeCount = 0;
  FullGroup fullGroups[kFullGroups] = {};
  int currentFullGroup = 0;
  // Base ms, random range ms, third value; the anime layer keeps a pointer
  // to them and OpSetMepachiTime overwrites them.
  int32_t mepachiTime[3] = {};
  int debugCgList = 0;
  int32_t language = 0;
  FlowNode flowNodes[kFlowNodes] = {};
  int flowNodeCount = 0;
  FlowText flowTexts[kFlowNodes] = {};
  MemoryText memoryTexts[kMemoryTexts] = {};
  int memoryTextCount = 0;
  char systemMessages[kSystemMessages][kSystemMessageSize] = {};
  SceneTestGroup sceneTests[kSceneTestB][kSceneTestC] = {};
  // "." and ".." always come first.
  char systemParts[kSystemParts][kMemberNameSize] = {};
  int systemPartCount = 0;
  MacroEntry macros[kMacros] = {};
  int macroCount = 0;

  // ---- working parts
  ScriptLexer reader;         // the definition script
  BinaryBuffer recordStream;  // the record content being written or read
  StreamScrambler scrambler;
  // Where aliases go and compile.log lines are written; gScriptEngine
  // unless a test gives its own.
  ScriptEngine* engine;
  // The anime layer and the picture stage as the lookups use them; never null.
  DefineServices* services;
  // Size of the record stream a compile allocates (tests give small ones to
  // reach the limit cheaply).
  int recordStreamSize = kRecordStreamSize;
  // Set by a compile that added the script's aliases to the engine, so the
  // load of the file it wrote does not add them a second time.
  int aliasesCompiled = 0;
};

extern DefineData gDefineData;
