// The definition compiler: vn_define.txt, already loaded into the define
// data's reader, into the tagged records of vn_define.dat. It also fills the
// two lists only the scenario compiler reads (macros and system parts) and
// puts the script's aliases into the engine's table.
//
// The script is untrusted text: every value that goes into a table is
// checked here against that table, so a file this compiler wrote always
// fits the loader's tables. A value that does not fit is logged with its
// line in compile.log and fails the compile, and a failed compile writes no
// vn_define.dat, so the last good file stays.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/sjis.h"
#include "script/alias_table.h"
#include "script/compiler_texts.h"
#include "script/define_data.h"
#include "script/opcodes.h"
#include "script/script_engine.h"

namespace ct = compiler_texts;

namespace {

int gFailedDefineCompiles = 0;

// The log lines of the definition compiler's own checks.
// 」の値「
constexpr char kRangeMiddle[] = "\x81\x76\x82\xcc\x92\x6c\x81\x75";

// 」は範囲外です。　--- 有効な値は「
constexpr char kRangeClose[] =
    "\x81\x76\x82\xcd\x94\xcd\x88\xcd\x8a\x4f\x82\xc5\x82\xb7\x81\x42\x81\x40--- "
    "\x97\x4c\x8c\xf8\x82\xc8\x92\x6c\x82\xcd\x81\x75";

// 」です。 ---
constexpr char kRangeEnd[] = "\x81\x76\x82\xc5\x82\xb7\x81\x42 ---";

// 」の「
constexpr char kLengthMiddle[] = "\x81\x76\x82\xcc\x81\x75";

// 」が長すぎます。　--- 有効な長さは
constexpr char kLengthClose[] =
    "\x81\x76\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81\x42\x81\x40--- "
    "\x97\x4c\x8c\xf8\x82\xc8\x92\xb7\x82\xb3\x82\xcd";

// バイトまでです。 ---
constexpr char kLengthEnd[] = "\x83\x6f\x83\x43\x83\x67\x82\xdc\x82\xc5\x82\xc5\x82\xb7\x81\x42 ---";

// 」の登録数が上限の
constexpr char kTableFullClose[] = "\x81\x76\x82\xcc\x93\x6f\x98\x5e\x90\x94\x82\xaa\x8f\xe3\x8c\xc0\x82\xcc";

// 件に達しました。 ---
constexpr char kTableFullEnd[] = "\x8c\x8f\x82\xc9\x92\x42\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42 ---";

// 」でグループ「
constexpr char kGroupFullMiddle[] = "\x81\x76\x82\xc5\x83\x4f\x83\x8b\x81\x5b\x83\x76\x81\x75";

// 」に登録できるのは50件までです。 ---
constexpr char kGroupFullClose[] =
    "\x81\x76\x82\xc9\x93\x6f\x98\x5e\x82\xc5\x82\xab\x82\xe9\x82\xcc\x82\xcd"
    "50\x8c\x8f\x82\xdc\x82\xc5\x82\xc5\x82\xb7\x81\x42 ---";

// 」のパラメータが多すぎます。　--- パラメータは15個までが有効です。 ---
constexpr char kTooManyParametersClose[] =
    "\x81\x76\x82\xcc\x83\x70\x83\x89\x83\x81\x81\x5b\x83\x5e\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xdc\x82\xb7"
    "\x81\x42\x81\x40--- \x83\x70\x83\x89\x83\x81\x81\x5b\x83\x5e\x82\xcd"
    "15\x8c\xc2\x82\xdc\x82\xc5\x82\xaa\x97\x4c\x8c\xf8\x82\xc5\x82\xb7\x81\x42 ---";

// 定義データが大きすぎるため、コンパイルできません。　--- 記録の領域（3000000バイト）を使い切りました。 ---
constexpr char kStreamFull[] =
    "\x92\xe8\x8b\x60\x83\x66\x81\x5b\x83\x5e\x82\xaa\x91\xe5\x82\xab\x82\xb7\x82\xac\x82\xe9\x82\xbd\x82\xdf"
    "\x81\x41\x83\x52\x83\x93\x83\x70\x83\x43\x83\x8b\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42\x81\x40"
    "--- \x8b\x4c\x98\x5e\x82\xcc\x97\xcc\x88\xe6\x81\x69"
    "3000000\x83\x6f\x83\x43\x83\x67\x81\x6a\x82\xf0\x8e\x67\x82\xa2\x90\xd8\x82\xe8\x82\xdc\x82\xb5\x82\xbd"
    "\x81\x42 ---";

// vn_define.datを書き込めませんでした。
constexpr char kSaveFailed[] =
    "vn_define."
    "dat\x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x42";

// メモリが足りないため、定義データをコンパイルできません。
constexpr char kOutOfMemory[] =
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xc8\x82\xa2\x82\xbd\x82\xdf\x81\x41\x92\xe8\x8b\x60"
    "\x83\x66\x81\x5b\x83\x5e\x82\xf0\x83\x52\x83\x93\x83\x70\x83\x43\x83\x8b\x82\xc5\x82\xab\x82\xdc\x82\xb9"
    "\x82\xf1\x81\x42";

// Where a refused token is shown in a log line, it is cut to this many bytes.
constexpr size_t kShownToken = 30;

class DefineCompiler;
using Handler = int (DefineCompiler::*)();

struct Statement {
  const char* word;
  Handler handler;
};

// The decimal value of a token as the scripts read it: an optional minus and
// the leading digits, wrapping in 32 bits.
int32_t DecimalValue(const char* token) {
  const char* p = token;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// The first six numbers of blink, mouth and full records: where the frame
// is cut from and where it is drawn.
void SetPlacement(AnimeDefinition& record, const int32_t* v) {
  record.sourceX = v[0];
  record.sourceY = v[1];
  record.width = v[2];
  record.height = v[3];
  record.offsetX = v[4];
  record.offsetY = v[5];
}

class DefineCompiler {
 public:
  explicit DefineCompiler(DefineData& data) : d_(data), reader_(data.reader), out_(data.recordStream) {}

  int Run();

  // The statement handlers; each returns 1, or 0 after its log line.
  int CgName();
  int Mepachi();
  int MepachiTime();
  int DebugCgList();
  int Language();
  int KutiGroup();
  int KutiAnime();
  int FullGroup();
  int FullAnime();
  int FullAnimeAlpha();
  int Alias();
  int SceneTest();
  int MemoryText();
  int SystemPart();
  int SystemMessage();
  int FlowXY();
  int FlowText();
  int Macro();

 private:
  using Token = char[ScriptLexer::kTokenLimit + 2];

  // ---- reading. Each reads the statement's next operand; 0 after a log
  // line when the text ends first or the token is too long.
  int ReadText(Token& dst);
  int ReadNumber(int32_t* value);
  int ReadNumbers(int32_t* values, int count);
  // ReadText, and the text must fit a field of fieldSize bytes with its NUL.
  int ReadName(Token& dst, int fieldSize);
  // The log line for a read that failed: the text ended, or the token is too
  // long. 1 when read is ResultOk and the token fits.
  int CheckRead(ResultCode read, const char* token);
  // A table index in 0..count-1, then a text for a field of fieldSize bytes.
  int ReadIndexedName(int32_t* index, int count, Token& dst, int fieldSize);

  // ---- checks
  int CheckRange(int32_t value, int count);
  int CheckRoom(int count, int limit);
  int CheckLength(const char* text, int fieldSize);
  // Room for one more member in a group of kGroupMembers.
  int CheckGroupRoom(int members, int group);

  // ---- writing; 0 after the log line when the record stream is full.
  int Put(const void* bytes, size_t n);
  int PutI32(int32_t value);
  int PutText(const char* text);
  int PutTag(DefineRecordTag tag) { return PutI32(tag); }
  int PutAnime(DefineRecordTag tag, const AnimeDefinition& record);
  int AnimeRecord(DefineRecordTag tag, int* count, const char* name, const char* secondName);
  // Kuti and full groups: the group's index and name, kept for the members
  // that follow, and the record.
  int GroupRecord(DefineRecordTag tag, int groups, int* group, char* groupName, int groupNameSize);
  // An index into a table of count entries and a text for it.
  int IndexedText(DefineRecordTag tag, int count, int fieldSize);
  int FullRecord(bool alpha);

  // ---- log
  void Log(const std::string& text, bool lineMark);
  std::string Shown(const char* token) const;
  std::string Opening() const;
  void CheckAliasDuplicates(const char* name, const char* replacement);
  int Save();

  DefineData& d_;
  ScriptLexer& reader_;
  BinaryBuffer& out_;
  const char* word_ = "";  // the statement word as the script wrote it
  Token wordToken_ = {};

  // The running numbers and the groups as the loader will see them.
  int cgCount_ = 0;
  int mepachiCount_ = 0;
  int kutiCount_ = 0;
  int fullCount_ = 0;
  int flowCount_ = 0;
  int sceneTestCount_ = 0;
  int kutiGroup_ = 0;
  char kutiGroupName_[DefineData::kKutiGroupNameSize] = {};
  int kutiMembers_[DefineData::kKutiGroups] = {};
  int fullGroup_ = 0;
  char fullGroupName_[DefineData::kMemberNameSize] = {};
  int fullMembers_[DefineData::kFullGroups] = {};
};

// First match wins, compared without regard to case.
constexpr Statement kStatements[] = {
    {"FCGNS", &DefineCompiler::CgName},
    {"FlagCGNameSet", &DefineCompiler::CgName},
    {"SMPC", &DefineCompiler::Mepachi},
    {"SetMepachi", &DefineCompiler::Mepachi},
    {"SMTIME", &DefineCompiler::MepachiTime},
    {"SetMepachiTime", &DefineCompiler::MepachiTime},
    {"DCL", &DefineCompiler::DebugCgList},
    {"DebugCgList", &DefineCompiler::DebugCgList},
    {"SetLanguage", &DefineCompiler::Language},
    {"SKG", &DefineCompiler::KutiGroup},
    {"SetKutiGroup", &DefineCompiler::KutiGroup},
    {"SKA", &DefineCompiler::KutiAnime},
    {"SetKutiAnime", &DefineCompiler::KutiAnime},
    {"SFG", &DefineCompiler::FullGroup},
    {"SetFullGroup", &DefineCompiler::FullGroup},
    {"SFA", &DefineCompiler::FullAnime},
    {"SetFullAnime", &DefineCompiler::FullAnime},
    {"SFAA", &DefineCompiler::FullAnimeAlpha},
    {"SetFullAnimeAlpha", &DefineCompiler::FullAnimeAlpha},
    {"Alias", &DefineCompiler::Alias},
    {"SceneTest", &DefineCompiler::SceneTest},
    {"MemoryText", &DefineCompiler::MemoryText},
    {"SystemPartsFile", &DefineCompiler::SystemPart},
    {"SystemMessage", &DefineCompiler::SystemMessage},
    {"FlowXYSet", &DefineCompiler::FlowXY},
    {"FlowTextSet", &DefineCompiler::FlowText},
    {"MacroEntry", &DefineCompiler::Macro},
    {"MEnt", &DefineCompiler::Macro},
};

int DefineCompiler::Run() {
  if (out_.Allocate(d_.recordStreamSize) != ResultOk || d_.recordStreamSize <= 0) {
    out_.Free();
    Log(kOutOfMemory, false);
    return 0;
  }
  out_.FillBytes(0);
  out_.ClearError();
  out_.Seek(0);

  for (;;) {
    const int before = reader_.GetPosition();
    const ResultCode read = reader_.ReadToken(wordToken_);
    // The end of the text, trailing blanks and comments included.
    if (read == ResultSeekOutOfRange || read == ResultNoData) break;
    if (read != ResultOk && read != ResultTokenTooLong) return 0;
    if (reader_.GetPosition() == before) return 0;
    word_ = wordToken_;
    // Words that are no statement are passed over without a message.
    for (const Statement& statement : kStatements) {
      if (sjis::CompareNoCase(statement.word, wordToken_) != 0) continue;
      if (!(this->*statement.handler)()) return 0;
      break;
    }
  }
  return Save();
}

// ---------------------------------------------------------------- reading

int DefineCompiler::CheckRead(ResultCode read, const char* token) {
  if (read == ResultSeekOutOfRange || read == ResultNoData) {
    Log(Opening() + ct::kTokenMissingClose, true);
    return 0;
  }
  if (read == ResultTokenTooLong || (read == ResultOk && std::strlen(token) > ScriptLexer::kTokenLimit)) {
    Log(std::string(ct::kOverflowOpen) + Shown(token) + ct::kOverflowClose, false);
    return 0;
  }
  return read == ResultOk ? 1 : 0;
}

int DefineCompiler::ReadText(Token& dst) { return CheckRead(reader_.ReadToken(dst), dst); }

int DefineCompiler::ReadNumber(int32_t* value) {
  Token token;
  *value = reader_.ReadBits(token, sizeof token);
  return CheckRead(reader_.GetLastTokenError(), token);
}

int DefineCompiler::ReadNumbers(int32_t* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!ReadNumber(&values[i])) return 0;
  }
  return 1;
}

int DefineCompiler::ReadName(Token& dst, int fieldSize) {
  return ReadText(dst) && CheckLength(dst, fieldSize);
}

int DefineCompiler::ReadIndexedName(int32_t* index, int count, Token& dst, int fieldSize) {
  return ReadNumber(index) && CheckRange(*index, count) && ReadName(dst, fieldSize);
}

// ---------------------------------------------------------------- checks

int DefineCompiler::CheckRange(int32_t value, int count) {
  if (value >= 0 && value < count) return 1;
  Log(Opening() + kRangeMiddle + std::to_string(value) + kRangeClose + "0-" + std::to_string(count - 1) +
          kRangeEnd,
      true);
  return 0;
}

int DefineCompiler::CheckRoom(int count, int limit) {
  if (count < limit) return 1;
  Log(Opening() + kTableFullClose + std::to_string(limit) + kTableFullEnd, true);
  return 0;
}

int DefineCompiler::CheckLength(const char* text, int fieldSize) {
  if (std::strlen(text) < static_cast<size_t>(fieldSize)) return 1;
  Log(Opening() + kLengthMiddle + Shown(text) + kLengthClose + std::to_string(fieldSize - 1) + kLengthEnd,
      true);
  return 0;
}

int DefineCompiler::CheckGroupRoom(int members, int group) {
  if (members < DefineData::kGroupMembers) return 1;
  Log(Opening() + kGroupFullMiddle + std::to_string(group) + kGroupFullClose, true);
  return 0;
}

// ---------------------------------------------------------------- writing

int DefineCompiler::Put(const void* bytes, size_t n) {
  if (out_.PutBytes(bytes, static_cast<uint32_t>(n)) == static_cast<int>(n)) return 1;
  Log(kStreamFull, true);
  return 0;
}

int DefineCompiler::PutI32(int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                            static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  return Put(bytes, sizeof bytes);
}

int DefineCompiler::PutText(const char* text) { return Put(text, std::strlen(text) + 1); }

int DefineCompiler::PutAnime(DefineRecordTag tag, const AnimeDefinition& record) {
  return PutTag(tag) && Put(&record, sizeof record);
}

// Blink and mouth records: a picture name and six numbers.
int DefineCompiler::AnimeRecord(DefineRecordTag tag, int* count, const char* name, const char* secondName) {
  AnimeDefinition record = {};
  std::memcpy(record.name, name, std::strlen(name));
  std::memcpy(record.secondName, secondName, std::strlen(secondName));
  int32_t v[6];
  if (!ReadNumbers(v, 6)) return 0;
  SetPlacement(record, v);
  if (!PutAnime(tag, record)) return 0;
  ++*count;
  return 1;
}

int DefineCompiler::GroupRecord(DefineRecordTag tag, int groups, int* group, char* groupName,
                                int groupNameSize) {
  int32_t index = 0;
  Token name;
  if (!ReadIndexedName(&index, groups, name, groupNameSize)) return 0;
  *group = index;
  std::memset(groupName, 0, static_cast<size_t>(groupNameSize));
  std::memcpy(groupName, name, std::strlen(name));
  return PutTag(tag) && PutI32(index) && PutText(name);
}

int DefineCompiler::IndexedText(DefineRecordTag tag, int count, int fieldSize) {
  int32_t index = 0;
  Token text;
  if (!ReadIndexedName(&index, count, text, fieldSize)) return 0;
  return PutTag(tag) && PutI32(index) && PutText(text);
}

// ---------------------------------------------------------------- statements

int DefineCompiler::CgName() {
  Token name;
  if (!ReadText(name) || !CheckRoom(cgCount_, DefineData::kCgNames)) return 0;
  if (!PutTag(DefineFlagCGNameSet) || !PutI32(cgCount_) || !PutText(name)) return 0;
  ++cgCount_;
  return 1;
}

int DefineCompiler::Mepachi() {
  Token name;
  if (!ReadName(name, AnimeDefinition::kNameSize) || !CheckRoom(mepachiCount_, DefineData::kAnimeRecords))
    return 0;
  return AnimeRecord(DefineSetMepachi, &mepachiCount_, name, "");
}

int DefineCompiler::MepachiTime() {
  int32_t v[3];
  if (!ReadNumbers(v, 3)) return 0;
  return PutTag(DefineSetMepachiTime) && PutI32(v[0]) && PutI32(v[1]) && PutI32(v[2]);
}

int DefineCompiler::DebugCgList() { return PutTag(DefineDebugCgList); }

int DefineCompiler::Language() {
  int32_t n = 0;
  return ReadNumber(&n) && PutTag(DefineSetLanguage) && PutI32(n);
}

int DefineCompiler::KutiGroup() {
  return GroupRecord(DefineSetKutiGroup, DefineData::kKutiGroups, &kutiGroup_, kutiGroupName_,
                     DefineData::kKutiGroupNameSize);
}

int DefineCompiler::KutiAnime() {
  Token name;
  if (!ReadName(name, AnimeDefinition::kNameSize) || !CheckRoom(kutiCount_, DefineData::kAnimeRecords))
    return 0;
  if (!CheckGroupRoom(kutiMembers_[kutiGroup_], kutiGroup_)) return 0;
  if (!AnimeRecord(DefineSetKutiAnime, &kutiCount_, name, kutiGroupName_)) return 0;
  ++kutiMembers_[kutiGroup_];
  return 1;
}

int DefineCompiler::FullGroup() {
  return GroupRecord(DefineSetFullGroup, DefineData::kFullGroups, &fullGroup_, fullGroupName_,
                     DefineData::kMemberNameSize);
}

// The record carries its group's name, not one of its own.
int DefineCompiler::FullRecord(bool alpha) {
  if (!CheckRoom(fullCount_, DefineData::kAnimeRecords) || !CheckRange(fullGroup_, DefineData::kFullGroups))
    return 0;
  if (!CheckGroupRoom(fullMembers_[fullGroup_], fullGroup_)) return 0;
  int32_t v[12] = {};
  if (!ReadNumbers(v, alpha ? 12 : 10)) return 0;
  AnimeDefinition record = {};
  std::memcpy(record.name, fullGroupName_, std::strlen(fullGroupName_));
  SetPlacement(record, v);
  record.frameInterval = v[6];
  record.loopPause = v[7];
  record.pauseRange = v[8];
  record.frameCount = v[9];
  record.alphaX = v[10];
  record.alphaY = v[11];
  if (!PutAnime(DefineSetFullAnime, record)) return 0;
  ++fullCount_;
  ++fullMembers_[fullGroup_];
  return 1;
}

int DefineCompiler::FullAnime() { return FullRecord(false); }
int DefineCompiler::FullAnimeAlpha() { return FullRecord(true); }

int DefineCompiler::Alias() {
  Token name;
  Token replacement;
  if (!ReadName(name, AliasEntry::kNameSize) || !ReadName(replacement, AliasEntry::kReplacementSize))
    return 0;
  if (!d_.engine || !CheckRoom(d_.engine->aliasCount, kMaxAliases)) return 0;
  AliasEntry entry = {};
  CopyAliasField(entry.name, AliasEntry::kNameSize, name);
  CopyAliasField(entry.replacement, AliasEntry::kReplacementSize, replacement);
  if (!PutTag(DefineAlias) || !Put(&entry, sizeof entry)) return 0;
  d_.engine->AddAlias(name, replacement);
  d_.aliasesCompiled = 1;
  CheckAliasDuplicates(name, replacement);
  return 1;
}

int DefineCompiler::SceneTest() {
  int32_t v[4];
  Token unused;
  int32_t f = 0;
  if (!ReadNumbers(v, 4) || !ReadText(unused) || !ReadNumber(&f)) return 0;
  if (!CheckRange(v[1], DefineData::kSceneTestB) || !CheckRange(v[2], DefineData::kSceneTestC) ||
      !CheckRange(v[3], DefineData::kSceneTestD)) {
    return 0;
  }
  // The fifth value is never read back; the running number keeps the
  // record six values long.
  if (!PutTag(DefineSceneTest) || !PutI32(v[0]) || !PutI32(v[1]) || !PutI32(v[2]) || !PutI32(v[3]) ||
      !PutI32(sceneTestCount_) || !PutI32(f)) {
    return 0;
  }
  ++sceneTestCount_;
  return 1;
}

int DefineCompiler::MemoryText() {
  int32_t index = 0;
  Token first;
  Token second;
  if (!ReadIndexedName(&index, DefineData::kMemoryTexts, first, DefineData::kMemoryTextSize) ||
      !ReadName(second, DefineData::kMemoryTextSize))
    return 0;
  return PutTag(DefineMemoryText) && PutI32(index) && PutText(first) && PutText(second);
}

int DefineCompiler::SystemPart() {
  Token name;
  if (!ReadName(name, DefineData::kMemberNameSize) ||
      !CheckRoom(d_.systemPartCount, DefineData::kSystemParts)) {
    return 0;
  }
  char* part = d_.systemParts[d_.systemPartCount];
  std::memset(part, 0, DefineData::kMemberNameSize);
  std::memcpy(part, name, std::strlen(name));
  ++d_.systemPartCount;
  return 1;
}

int DefineCompiler::SystemMessage() {
  return IndexedText(DefineSystemMessage, DefineData::kSystemMessages, DefineData::kSystemMessageSize);
}

int DefineCompiler::FlowXY() {
  int32_t v[6];
  if (!ReadNumbers(v, 6) || !CheckRoom(flowCount_, DefineData::kFlowNodes)) return 0;
  if (!PutTag(DefineFlowXYSet)) return 0;
  for (int32_t value : v) {
    if (!PutI32(value)) return 0;
  }
  ++flowCount_;
  return 1;
}

int DefineCompiler::FlowText() {
  return IndexedText(DefineFlowTextSet, DefineData::kFlowNodes, DefineData::kFlowTextSize);
}

// "MacroEntry name ( f10 g5 s3 )": the parameters the scenario's calls of
// the macro take. A name followed by anything but "(" has none.
int DefineCompiler::Macro() {
  Token name;
  if (!ReadName(name, MacroEntry::kNameSize) || !CheckRoom(d_.macroCount, DefineData::kMacros)) return 0;
  MacroEntry& entry = d_.macros[d_.macroCount];
  entry = {};
  std::memcpy(entry.name, name, std::strlen(name));
  entry.parameters[0].kind = kMacroListEnd;

  Token token;
  if (!ReadText(token)) return 0;
  int count = 0;
  if (token[0] == '(') {
    for (;;) {
      if (!ReadText(token)) return 0;
      if (token[0] == ')') break;
      if (count == MacroEntry::kMaxParameters) {
        Log(std::string(ct::kOpenQuote) + Shown(name) + kTooManyParametersClose, true);
        return 0;
      }
      MacroParameter& parameter = entry.parameters[count];
      switch (token[0]) {
        case 'g':
        case 'G':
          parameter.kind = TagGlobalFlag;
          break;
        case 'f':
        case 'F':
          parameter.kind = TagLocalFlag;
          break;
        case 's':
        case 'S':
          parameter.kind = TagStringVar;
          break;
        case 't':
        case 'T':
          parameter.kind = TagTextLiteral;
          break;
        default:
          parameter.kind = TagImmediate;
          break;
      }
      parameter.index = parameter.kind == TagImmediate
                            ? DecimalValue(token)
                            : static_cast<int32_t>(static_cast<uint16_t>(DecimalValue(token + 1)));
      ++count;
    }
  }
  entry.parameters[count].kind = kMacroListEnd;
  ++d_.macroCount;
  return 1;
}

// ---------------------------------------------------------------- log and output

std::string DefineCompiler::Shown(const char* token) const {
  const size_t length = std::strlen(token);
  return std::string(token,
                     length <= kShownToken ? length : sjis::BoundaryAtOrBefore(token, length, kShownToken));
}

std::string DefineCompiler::Opening() const { return std::string(ct::kOpenQuote) + Shown(word_); }

void DefineCompiler::Log(const std::string& text, bool lineMark) {
  ScriptEngine* engine = d_.engine;
  if (!engine) return;
  if (!engine->compileLogStarted) {
    engine->compileLog.SetName("compile.log");
    engine->compileLog.WriteNewlines(1);
    engine->compileLog.WriteLine(ct::kLogOpening, 1);
    engine->compileLog.WriteNewlines(2);
    engine->compileLogStarted = 1;
  }
  std::string line = text;
  if (lineMark) line += "(Line:" + std::to_string(reader_.GetLine() + 1) + ")";
  engine->compileLog.WriteLine(line.c_str(), 1);
}

// The same warnings as the scenario's Alias statement gives.
void DefineCompiler::CheckAliasDuplicates(const char* name, const char* replacement) {
  for (const std::string& line : AliasDuplicateWarnings(*d_.engine, name, replacement)) Log(line, true);
}

int DefineCompiler::Save() {
  const int length = out_.GetPosition();
  MemoryFile plain;
  if (length > 0) {
    if (plain.Allocate(length) != ResultOk) {
      Log(kOutOfMemory, false);
      return 0;
    }
    std::memcpy(plain.GetData(), out_.GetData(), static_cast<size_t>(length));
  }
  const ResultCode encoded = d_.scrambler.EncodeStream(&plain, &out_);
  if (encoded != ResultOk) {
    Log(encoded == ResultOutOfMemory ? kOutOfMemory : kSaveFailed, false);
    return 0;
  }
  if (out_.SaveToFile("vn_define.dat", 0) != ResultOk) {
    Log(kSaveFailed, false);
    return 0;
  }
  return 1;
}

}  // namespace

int DefineData::CompileDefine() {
  plat::DeleteFile("compile.log");
  if (engine) engine->compileLogStarted = 0;
  // The working state is large (the member counts of 500 groups): keep it
  // off the stack.
  auto compiler = std::make_unique<DefineCompiler>(*this);
  const int result = compiler->Run();
  if (engine && engine->compileLogStarted) {
    engine->compileLog.WriteNewlines(2);
    engine->compileLog.WriteLine(ct::kLogClosing, 1);
  }
  if (result != 1) {
    recordStream.Free();
    ++gFailedDefineCompiles;
  }
  return result;
}

int FailedDefineCompileCount() { return gFailedDefineCompiles; }
