// Arbitrary text as vn_define.txt: the definition compiler must finish
// without reading or writing out of bounds, and a file it writes must load
// into tables whose counts stay within their capacities.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "script/define_data.h"
#include "script/script_engine.h"

namespace {

// The compiler writes vn_define.dat and compile.log into the working folder.
void EnterScratchFolder() {
  static const bool entered = [] {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / "brisel-fuzz-define-compile";
    std::filesystem::create_directories(p);
    std::filesystem::current_path(p);
    return true;
  }();
  (void)entered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  EnterScratchFolder();
  static ScriptEngine* const engine = new ScriptEngine;
  engine->aliasCount = 0;
  auto define = std::make_unique<DefineData>();
  define->engine = engine;
  // A small record stream, so the full-stream path is reached as well.
  define->recordStreamSize = 1 << 14;
  define->reader.SetDefaultDelimiters();
  define->reader.LoadFromMemory(data, static_cast<int>(size));
  if (define->CompileDefine() == 1) {
    BinaryBuffer stored;
    if (stored.LoadFromFile("vn_define.dat", 0) != ResultOk && size > 0) {
      // An empty content is a 20-byte file; it must always be there.
      std::abort();
    }
    if (define->scrambler.DecodeStream(&stored, &define->recordStream) == ResultOk) define->LoadRecords();
    if (define->mepachiCount > DefineData::kAnimeRecords ||
        define->kutiAnimeCount > DefineData::kAnimeRecords ||
        define->fullAnimeCount > DefineData::kAnimeRecords ||
        define->flowNodeCount > DefineData::kFlowNodes || define->macroCount > DefineData::kMacros ||
        define->systemPartCount > DefineData::kSystemParts || engine->aliasCount > kMaxAliases) {
      std::abort();
    }
  }
  return 0;
}
