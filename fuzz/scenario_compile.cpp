// Arbitrary text as vn_sce.txt: the compiler must finish without reading or
// writing out of bounds, and whatever it accepts must be a scenario the
// loader's checks accept too (every statement whole, every jump and text
// reference sound).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "script/scenario_compiler.h"
#include "script/scenario_file.h"
#include "script/script_engine.h"

namespace {

// No picture folder to look at: every picture exists, the folder is empty.
class QuietServices : public ScriptServices {
 public:
  int ImageExists(const char*) override { return 1; }
  int ListCgFolder(std::vector<plat::FolderEntry>* entries) override {
    entries->clear();
    return 1;
  }
};

const std::string& OutputFolder() {
  static const std::string folder = [] {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / "brisel-fuzz-compile";
    std::filesystem::create_directories(p);
    return p.string() + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static QuietServices services;
  auto engine = std::make_unique<ScriptEngine>();
  engine->services = &services;
  engine->lexer.SetDefaultDelimiters();
  engine->lexer.LoadFromMemory(data, static_cast<int>(size));
  // Small buffers, so the full-buffer paths are reached as well.
  ScenarioCompiler compiler(*engine, OutputFolder(), 1 << 16);
  if (compiler.Compile() == 1) {
    const ScenarioCheck check = CheckScenarioContent(engine->codeStream.GetData(),
                                                     static_cast<size_t>(engine->codeStream.GetPosition()));
    if (check.fault != ScenarioSound) std::abort();
  }
  engine->ReleaseTables();
  return 0;
}
