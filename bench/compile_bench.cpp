// Compiling a large scenario: 100,000 lines of labels, jumps, flag
// statements and message lines, with texts reused so the 50,000-string and
// 3000-label limits are not reached.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "script/scenario_compiler.h"
#include "script/script_engine.h"

namespace {

constexpr int kLines = 100000;

class QuietServices : public ScriptServices {
 public:
  int ImageExists(const char*) override { return 1; }
  int ListCgFolder(std::vector<plat::FolderEntry>* entries) override {
    entries->clear();
    return 1;
  }
};

// One line in 50 a label (2000), one in 25 a jump or call to a label
// (4000), one in 3 a flag statement, the rest message lines over 4000 texts.
std::string MakeScenario() {
  std::string s;
  s.reserve(kLines * 40);
  for (int i = 0; i < kLines; ++i) {
    if (i % 50 == 0) {
      s += "$ label" + std::to_string(i / 50) + "\r\n";
    } else if (i % 25 == 0) {
      s += (i % 2 ? "Gosub label" : "Goto label") + std::to_string((i / 25) % 2000) + "\r\n";
    } else if (i % 3 == 0) {
      s += "FlagSet f" + std::to_string(i % 800) + " " + std::to_string(i) + "\r\n";
    } else {
      s += "w" + std::to_string(1000000 + i % 500) + "Speaker" + std::to_string(i % 8) + "\x81\x75line " +
           std::to_string(i % 4000) + "\x81\x76\r\n";
    }
  }
  return s;
}

void BM_CompileScenario(benchmark::State& state) {
  const std::string source = MakeScenario();
  const std::string folder = (std::filesystem::temp_directory_path() / "brisel-bench-compile").string() + "/";
  std::filesystem::create_directories(folder);
  QuietServices services;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<ScriptEngine>();
    engine->services = &services;
    engine->lexer.SetDefaultDelimiters();
    engine->lexer.LoadFromMemory(source.data(), static_cast<int>(source.size()));
    state.ResumeTiming();
    ScenarioCompiler compiler(*engine, folder);
    if (compiler.Compile() != 1) state.SkipWithError("the generated scenario did not compile");
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileScenario)->Unit(benchmark::kMillisecond);

}  // namespace
