// Arbitrary bytes as the decoded content of vn_define.dat: the loader must
// stay inside every table and field, keep every name it stores terminated,
// and the lookups must run over whatever it left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "script/define_data.h"
#include "script/define_services.h"
#include "script/script_engine.h"

namespace {

template <size_t N>
void CheckTerminated(const char (&field)[N]) {
  if (strnlen(field, N) >= N) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  static ScriptEngine* const engine = new ScriptEngine;
  static DefineData* const define = [] {
    auto* d = new DefineData;
    d->engine = engine;
    return d;
  }();
  engine->aliasCount = 0;
  define->recordStream.Free();
  if (size > 0 && define->recordStream.Allocate(static_cast<int>(size)) == ResultOk) {
    std::memcpy(define->recordStream.GetData(), data, size);
  }
  define->LoadRecords();

  for (const AnimeDefinition& r : define->mepachi) CheckTerminated(r.name);
  for (const AnimeDefinition& r : define->kutiAnime) CheckTerminated(r.secondName);
  for (const DefineData::KutiGroup& g : define->kutiGroups) {
    CheckTerminated(g.name);
    if (g.memberCount < 0 || g.memberCount > DefineData::kGroupMembers) std::abort();
  }
  for (const DefineData::FullGroup& g : define->fullGroups) {
    if (g.memberCount < 0 || g.memberCount > DefineData::kGroupMembers) std::abort();
  }
  for (const auto& text : define->systemMessages) CheckTerminated(text);
  if (engine->aliasCount > kMaxAliases) std::abort();

  // The lookups over what was loaded, with a name the data may hold.
  const char* name = define->kutiAnimeCount > 0 ? define->kutiAnime[0].name : "x";
  define->FindMepachi(name);
  define->FindKutiAnimeByPair(name, define->kutiGroups[0].name);
  define->FindCgIndex(name);
  define->StartSpeakerAnimations(define->kutiGroups[0].name);
  const char* background = define->fullAnimeCount > 0 ? define->fullAnime[0].name : "x";
  define->StartBackgroundAnimations(background, nullptr);
  return 0;
}
