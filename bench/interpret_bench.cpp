// The interpreter's speed where the player feels it: a skip to the next
// choice runs thousands of instructions inside one frame pass, and every
// global flag the script writes saves vn_system.dat at once.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "platform/headless/headless_platform.h"
#include "script/scenario_file.h"
#include "script/script_engine.h"

namespace {

// A headless platform, a scratch install folder and a fresh engine holding
// the given code with a one-text string table.
class Bench {
 public:
  explicit Bench(const std::vector<uint8_t>& code) {
    plat::Install(std::make_unique<plat::HeadlessPlatform>());
    folder_ = std::filesystem::temp_directory_path() / "brisel-interpret-bench";
    std::filesystem::create_directories(folder_);
    gApplication.installFolder.Assign((folder_.string() + "/").c_str());
    gApplication.currentScreen = ScreenGame;
    gSaveDataStore.current.Clear();

    std::vector<uint8_t> content(12, 0);
    content.insert(content.end(), code.begin(), code.end());
    const uint32_t labels = static_cast<uint32_t>(content.size());
    content.push_back(0);  // no labels
    const uint32_t strings = static_cast<uint32_t>(content.size());
    for (char c : std::string("line")) content.push_back(static_cast<uint8_t>(c));
    content.push_back(0);
    content.push_back(0);
    for (int i = 0; i < 4; ++i) {
      content[i] = static_cast<uint8_t>(labels >> (8 * i));
      content[4 + i] = static_cast<uint8_t>(strings >> (8 * i));
    }
    engine_ = std::make_unique<ScriptEngine>();
    engine_->codeStream.Allocate(static_cast<int>(content.size()));
    std::copy(content.begin(), content.end(), engine_->codeStream.GetData());
    engine_->codeEnd = static_cast<int32_t>(labels);
    engine_->LoadCodeTables();
  }
  ~Bench() {
    engine_.reset();
    plat::Uninstall();
    std::filesystem::remove_all(folder_);
  }
  ScriptEngine& engine() { return *engine_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<ScriptEngine> engine_;
};

void Put(std::vector<uint8_t>* code, std::initializer_list<int> bytes) {
  for (int b : bytes) code->push_back(static_cast<uint8_t>(b));
}
void PutI32(std::vector<uint8_t>* code, int32_t v) {
  for (int i = 0; i < 4; ++i) code->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Rounds of the state changes a skip passes: flag arithmetic, a flag-to-flag
// add, an untaken comparison, a string set, a message line and a key wait;
// one OpSelect at the end stops the skip.
void BM_RunSkipInstructions(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  std::vector<uint8_t> code;
  for (int i = 0; i < rounds; ++i) {
    Put(&code, {OpFlagAdd, TagLocalFlag, i % 800 & 0xFF, (i % 800) >> 8});
    PutI32(&code, 3);
    Put(&code, {OpF2FAdd, TagLocalFlag, 1, 0, TagLocalFlag, 2, 0});
    Put(&code, {OpJumpIfFlagEq, TagLocalFlag, 3, 0});
    PutI32(&code, -1);
    PutI32(&code, 12);
    Put(&code, {OpStringSet, 4, 0});
    PutI32(&code, 0);
    Put(&code, {OpMessage});
    PutI32(&code, 0);
    PutI32(&code, i);
    Put(&code, {OpKeyWait});
  }
  Put(&code, {OpSelect, 0, OpEnd});
  const int64_t perRun = 6 * static_cast<int64_t>(rounds) + 1;
  Bench bench(code);
  ScriptEngine& e = bench.engine();
  for (auto _ : state) {
    e.JumpTo(kScenarioCodeStart);
    e.RunUntilWait(RunSkip);
  }
  if (e.runEnded) state.SkipWithError("the skip left the code");
  state.SetItemsProcessed(state.iterations() * perRun);
}
BENCHMARK(BM_RunSkipInstructions)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// One FlagSet of a global flag: the write and the save of vn_system.dat.
void BM_GlobalFlagWrite(benchmark::State& state) {
  std::vector<uint8_t> code;
  Put(&code, {OpFlagSet, TagGlobalFlag, 150, 0});
  PutI32(&code, 1);
  Put(&code, {OpEnd});
  Bench bench(code);
  ScriptEngine& e = bench.engine();
  for (auto _ : state) {
    e.JumpTo(kScenarioCodeStart);
    benchmark::DoNotOptimize(e.Step(RunNormal));
  }
  if (!std::filesystem::exists(std::string(gApplication.installFolder.TextOrEmpty()) + "vn_system.dat"))
    state.SkipWithError("vn_system.dat was not written");
}
BENCHMARK(BM_GlobalFlagWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
