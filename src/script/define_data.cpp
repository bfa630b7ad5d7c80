// The definition data's life: construction, the start-up load of
// vn_define.dat into the tables, and the read-only lookups. The compiler of
// vn_define.txt is define_compiler.cpp.
#include "script/define_data.h"

#include <cstring>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "graphics/canvas.h"
#include "platform/sjis.h"
#include "script/define_services.h"
#include "script/script_engine.h"

namespace {

// vn_define.dat as stored: the content and the scrambler's header.
constexpr int kMaxStoredDefine = DefineData::kRecordStreamSize + static_cast<int>(ScrambleHeader::kSize);

// The text of a fixed field, bounded by the field whatever its bytes say.
std::string_view Field(const char* field, size_t size) {
  return std::string_view(field, strnlen(field, size));
}

template <size_t N>
std::string_view Field(const char (&field)[N]) {
  return Field(field, N);
}

// A lookup's name: an empty one names nothing, so it never matches the
// empty names of unfilled slots.
bool SameName(std::string_view field, const char* name) {
  return name && name[0] != '\0' && sjis::CompareNoCase(field, name) == 0;
}

// Copies a text into a fixed field, cut to the field at a character
// boundary, and terminates it.
void CopyField(char* dst, size_t size, std::string_view text) {
  if (size == 0) return;
  size_t kept = text.size();
  if (kept > size - 1) kept = sjis::BoundaryAtOrBefore(text.data(), text.size(), size - 1);
  std::memcpy(dst, text.data(), kept);
  std::memset(dst + kept, 0, size - kept);
}

template <size_t N>
void CopyField(char (&dst)[N], std::string_view text) {
  CopyField(dst, N, text);
}

// The record content as the loader walks it. Every read checks the bytes
// left first; a read that does not fit reads nothing and fails, and the load
// ends there.
class RecordCursor {
 public:
  RecordCursor(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  bool AtEnd() const { return at_ >= size_; }
  bool I32(int32_t* value) {
    uint8_t b[4];
    if (!Bytes(b, sizeof b)) return false;
    *value = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    return true;
  }
  bool Bytes(void* dst, size_t n) {
    if (size_ - at_ < n) return false;
    std::memcpy(dst, data_ + at_, n);
    at_ += n;
    return true;
  }
  // A text with its NUL; one without a NUL before the end is a truncated
  // record.
  bool Text(std::string_view* text) {
    const void* nul = std::memchr(data_ + at_, 0, size_ - at_);
    if (!nul) return false;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data_ + at_));
    *text = std::string_view(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length + 1;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A record as it comes from the file: both names terminated inside their
// fields.
void TerminateNames(AnimeDefinition* record) {
  record->name[AnimeDefinition::kNameSize - 1] = '\0';
  record->secondName[AnimeDefinition::kSecondNameSize - 1] = '\0';
}

bool InRange(int32_t value, int count) { return value >= 0 && value < count; }

}  // namespace

// ---------------------------------------------------------------- services

DefineServices::~DefineServices() = default;
void DefineServices::StopKutiAnimes() {}
void DefineServices::StartKutiAnime(int, const char*, Surface*, int32_t) {}
void DefineServices::StartKutiAnimePair(int, const char*, Surface*, int32_t, const char*) {}
void DefineServices::ClearFullAnimes() {}
void DefineServices::StartFullAnime(int, const char*, Surface*, int32_t) {}

const char* DefineServices::SpriteName(int slot) {
  if (slot < 0 || slot >= ScriptEngine::kSpriteCount) return "";
  const SpriteSlot& sprite = gScriptEngine.sprites[slot];
  // The stage keeps its names terminated; the last byte makes sure of it.
  return sprite.name[sizeof sprite.name - 1] == '\0' ? sprite.name : "";
}
Surface* DefineServices::SpriteCanvas(int slot) {
  if (slot < 0 || slot >= ScriptEngine::kSpriteCount) return nullptr;
  return gScriptEngine.spriteCanvases[slot];
}
int32_t DefineServices::SpriteX(int slot) {
  if (slot < 0 || slot >= ScriptEngine::kSpriteCount) return 0;
  return gScriptEngine.sprites[slot].x;
}
const char* DefineServices::BackgroundName() {
  const char* name = gScriptEngine.backgroundName;
  return name[sizeof gScriptEngine.backgroundName - 1] == '\0' ? name : "";
}
Surface* DefineServices::BackgroundCanvas() { return gScriptEngine.backgroundCanvas; }

DefineServices* DefaultDefineServices() {
  static DefineServices* const services = new DefineServices;
  return services;
}

// ---------------------------------------------------------------- object

DefineData::DefineData() : engine(&gScriptEngine), services(DefaultDefineServices()) {
  CopyField(systemParts[0], ".");
  CopyField(systemParts[1], "..");
  systemPartCount = 2;
  for (auto& row : sceneTests) {
    for (SceneTestGroup& group : row) {
      for (SceneTestEntry& entry : group.entries) entry = {0, -1, -1, -1};
    }
  }
}

DefineData::~DefineData() = default;

int DefineData::LoadDefine(const char* baseName, int debugLevel) {
  if (!baseName) return 0;
  const std::string base = std::string(gApplication.installFolder.TextOrEmpty()) + baseName;
  const std::string sourcePath = base + ".txt";
  const std::string dataPath = base + ".dat";

  reader.SetDefaultDelimiters();
  if (reader.Load(sourcePath.c_str()) == ResultOk) {
    // The script is needed for the compile only.
    const int compiled = (debugLevel >= 2 && debugLevel <= 4) ? CompileDefine() : 1;
    reader.Free();
    recordStream.Free();
    if (debugLevel == 4 || compiled != 1) return 0;
  }

  BinaryBuffer stored;
  if (stored.LoadFromFile(dataPath.c_str(), 0, kMaxStoredDefine) != ResultOk) return 1;
  if (scrambler.DecodeStream(&stored, &recordStream) != ResultOk) return 1;
  LoadRecords();
  recordStream.Free();
  return 1;
}

int DefineData::LoadRecords() {
  // A load replaces everything the file carries; the compile-only lists
  // (system parts, macros) and the alias table stay.
  for (String& name : cgNames) name.Assign("");
  cgCount = 0;
  std::memset(mepachi, 0, sizeof mepachi);
  mepachiCount = 0;
  std::memset(kutiAnime, 0, sizeof kutiAnime);
  kutiAnimeCount = 0;
  std::memset(kutiGroups, 0, sizeof kutiGroups);
  currentKutiGroup = 0;
  std::memset(fullAnime, 0, sizeof fullAnime);
  fullAnimeCount = 0;
  std::memset(fullGroups, 0, sizeof fullGroups);
  currentFullGroup = 0;
  std::memset(flowNodes, 0, sizeof flowNodes);
  flowNodeCount = 0;
  std::memset(flowTexts, 0, sizeof flowTexts);
  std::memset(memoryTexts, 0, sizeof memoryTexts);
  memoryTextCount = 0;
  std::memset(systemMessages, 0, sizeof systemMessages);

  RecordCursor in(recordStream.GetData(), static_cast<size_t>(recordStream.GetSize()));
  while (!in.AtEnd()) {
    int32_t tag = 0;
    if (!in.I32(&tag)) break;
    bool whole = true;
    switch (tag) {
      case DefineFlagCGNameSet: {
        int32_t index = 0;
        std::string_view name;
        whole = in.I32(&index) && in.Text(&name);
        if (whole && InRange(index, kCgNames)) {
          cgNames[index].Assign(std::string(name).c_str());
          ++cgCount;
        }
        break;
      }
      case DefineSetMepachi:
      case DefineSetKutiAnime:
      case DefineSetFullAnime: {
        AnimeDefinition record;
        whole = in.Bytes(&record, sizeof record);
        if (!whole) break;
        TerminateNames(&record);
        if (tag == DefineSetMepachi) {
          if (mepachiCount < kAnimeRecords) mepachi[mepachiCount++] = record;
        } else if (tag == DefineSetKutiAnime) {
          if (kutiAnimeCount >= kAnimeRecords) break;
          kutiAnime[kutiAnimeCount++] = record;
          if (InRange(currentKutiGroup, kKutiGroups)) {
            KutiGroup& group = kutiGroups[currentKutiGroup];
            if (group.memberCount < kGroupMembers)
              CopyField(group.members[group.memberCount++], Field(record.name));
          }
        } else {
          if (fullAnimeCount >= kAnimeRecords) break;
          // A record without a place in a group answers to no request.
          record.memberIndex = -1;
          if (InRange(currentFullGroup, kFullGroups)) {
            FullGroup& group = fullGroups[currentFullGroup];
            if (group.memberCount < kGroupMembers) {
              record.memberIndex = group.memberCount;
              CopyField(group.members[group.memberCount++], Field(record.name));
            }
          }
          fullAnime[fullAnimeCount++] = record;
        }
        break;
      }
      case DefineSetMepachiTime:
        whole = in.I32(&mepachiTime[0]) && in.I32(&mepachiTime[1]) && in.I32(&mepachiTime[2]);
        break;
      case DefineDebugCgList:
        debugCgList = 1;
        break;
      case DefineSetKutiGroup:
      case DefineSetFullGroup: {
        int32_t index = 0;
        std::string_view name;
        whole = in.I32(&index) && in.Text(&name);
        if (!whole) break;
        // A group index outside the table leaves the records after it in no
        // group, rather than in whichever group came before.
        if (tag == DefineSetKutiGroup) {
          currentKutiGroup = InRange(index, kKutiGroups) ? index : -1;
          if (currentKutiGroup >= 0) CopyField(kutiGroups[index].name, name);
        } else {
          currentFullGroup = InRange(index, kFullGroups) ? index : -1;
          if (currentFullGroup >= 0) CopyField(fullGroups[index].name, name);
        }
        break;
      }
      case DefineSetLanguage:
        whole = in.I32(&language);
        break;
      case DefineFlowXYSet: {
        int32_t values[6];
        for (int32_t& value : values) whole = whole && in.I32(&value);
        if (whole && flowNodeCount < kFlowNodes) {
          FlowNode& node = flowNodes[flowNodeCount++];
          std::memcpy(node.values, values, sizeof values);
          node.valid = 1;
        }
        break;
      }
      case DefineFlowTextSet: {
        int32_t index = 0;
        std::string_view text;
        whole = in.I32(&index) && in.Text(&text);
        if (whole && InRange(index, kFlowNodes)) {
          CopyField(flowTexts[index].text, text);
          flowTexts[index].valid = 1;
        }
        break;
      }
      case DefineAlias: {
        AliasEntry entry;
        whole = in.Bytes(&entry, sizeof entry);
        if (!whole) break;
        entry.name[AliasEntry::kNameSize - 1] = '\0';
        entry.replacement[AliasEntry::kReplacementSize - 1] = '\0';
        // A compile in this run has put the script's aliases in already.
        if (!aliasesCompiled && engine) engine->AddAliasLogged(entry.name, entry.replacement);
        break;
      }
      case DefineMemoryText: {
        int32_t index = 0;
        std::string_view first;
        std::string_view second;
        whole = in.I32(&index) && in.Text(&first) && in.Text(&second);
        if (whole && InRange(index, kMemoryTexts)) {
          CopyField(memoryTexts[index].first, first);
          CopyField(memoryTexts[index].second, second);
          ++memoryTextCount;
        }
        break;
      }
      case DefineSceneTest: {
        int32_t v[6];
        for (int32_t& value : v) whole = whole && in.I32(&value);
        if (!whole) break;
        const int32_t a = v[0], b = v[1], c = v[2], d = v[3], f = v[5];
        if (InRange(b, kSceneTestB) && InRange(c, kSceneTestC) && InRange(d, kSceneTestD)) {
          SceneTestGroup& group = sceneTests[b][c];
          group.entries[d] = {1, static_cast<int32_t>(static_cast<uint32_t>(a) - 1u), f, a};
          group.valid = 1;
        }
        break;
      }
      case DefineSystemMessage: {
        int32_t index = 0;
        std::string_view text;
        whole = in.I32(&index) && in.Text(&text);
        if (!whole || !InRange(index, kSystemMessages)) break;
        char* stored = systemMessages[index];
        CopyField(stored, kSystemMessageSize, text);
        // "@g" marks a line break; the trail byte of a double-byte character
        // is never taken for the at sign.
        const size_t length = std::strlen(stored);
        for (size_t i = 0; i < length;) {
          if (sjis::IsLeadByte(stored[i]) && i + 1 < length) {
            i += 2;
          } else if (stored[i] == '@' && i + 1 < length && stored[i + 1] == 'g') {
            stored[i] = '\r';
            stored[i + 1] = '\n';
            i += 2;
          } else {
            ++i;
          }
        }
        break;
      }
      default:
        // Tags nobody writes (15, 17, unknown ones) carry no payload.
        break;
    }
    if (!whole) break;
  }
  return 1;
}

// ---------------------------------------------------------------- lookups

const AnimeDefinition* DefineData::FindMepachi(const char* name) const {
  for (const AnimeDefinition& record : mepachi) {
    if (SameName(Field(record.name), name)) return &record;
  }
  return nullptr;
}

const AnimeDefinition* DefineData::FindKutiAnime(const char* name) const {
  for (const AnimeDefinition& record : kutiAnime) {
    if (SameName(Field(record.name), name)) return &record;
  }
  return nullptr;
}

const AnimeDefinition* DefineData::FindKutiAnimeByPair(const char* name, const char* secondName) const {
  for (const AnimeDefinition& record : kutiAnime) {
    if (SameName(Field(record.name), name) && SameName(Field(record.secondName), secondName)) return &record;
  }
  return nullptr;
}

const AnimeDefinition* DefineData::FindFullAnime(int memberIndex, const char* name) const {
  for (const AnimeDefinition& record : fullAnime) {
    if (record.memberIndex == memberIndex && SameName(Field(record.name), name)) return &record;
  }
  return nullptr;
}

void DefineData::StartSpeakerAnimations(const char* speaker) {
  services->StopKutiAnimes();
  int backgroundStarts = 0;
  for (const KutiGroup& group : kutiGroups) {
    if (!SameName(Field(group.name), speaker)) continue;
    const int members = group.memberCount < kGroupMembers ? group.memberCount : kGroupMembers;
    for (int slot = 0; slot < kStageSprites; ++slot) {
      const char* picture = services->SpriteName(slot);
      for (int m = 0; m < members; ++m) {
        if (!SameName(Field(group.members[m]), picture)) continue;
        const AnimeDefinition* record = FindKutiAnime(group.members[m]);
        if (!record) continue;
        services->StartKutiAnime(slot, record->name, services->SpriteCanvas(slot), services->SpriteX(slot));
        break;
      }
    }
    const char* background = services->BackgroundName();
    for (int m = 0; m < members && backgroundStarts < kAnimeLayerKutiEntries; ++m) {
      if (!SameName(Field(group.members[m]), background)) continue;
      const AnimeDefinition* record = FindKutiAnime(group.members[m]);
      if (!record) continue;
      services->StartKutiAnimePair(backgroundStarts++, record->name, services->BackgroundCanvas(), 0,
                                   speaker);
    }
  }
}

void DefineData::StartBackgroundAnimations(const char* background, Surface* canvas) {
  services->ClearFullAnimes();
  // Every member of a group carries the group's name, so a group of k
  // members asks k x k times; only the first requests can start anything,
  // and none past the anime layer's entries is asked for.
  int request = 0;
  for (const FullGroup& group : fullGroups) {
    if (request >= kAnimeLayerFullEntries) return;
    if (!SameName(Field(group.name), background)) continue;
    const int members = group.memberCount < kGroupMembers ? group.memberCount : kGroupMembers;
    for (int m = 0; m < members; ++m) {
      if (!SameName(Field(group.members[m]), background)) continue;
      for (const AnimeDefinition& record : fullAnime) {
        if (!SameName(Field(record.name), group.members[m])) continue;
        if (request >= kAnimeLayerFullEntries) return;
        services->StartFullAnime(request++, record.name, canvas, 0);
      }
    }
  }
}

int DefineData::IsSystemPart(const char* name) const {
  const int count = systemPartCount < kSystemParts ? systemPartCount : kSystemParts;
  for (int i = 0; i < count; ++i) {
    if (SameName(Field(systemParts[i]), name)) return 1;
  }
  return 0;
}

const MacroEntry* DefineData::FindMacro(const char* name) const {
  const int count = macroCount < kMacros ? macroCount : kMacros;
  for (int i = 0; i < count; ++i) {
    if (SameName(Field(macros[i].name), name)) return &macros[i];
  }
  return nullptr;
}

int DefineData::FindCgIndex(const char* name) const {
  for (int i = 0; i < kCgNames; ++i) {
    if (SameName(cgNames[i].TextOrEmpty(), name)) return i;
  }
  return -1;
}
