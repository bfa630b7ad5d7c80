// Arbitrary bytes run as byte code, past the loader's checks (a save or a
// scene record can put the cursor anywhere): undefined opcodes, jumps out of
// the code, truncated instructions, flag and variable numbers of any size.
// The first byte picks the run mode; at most kMaxSteps instructions run.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "platform/headless/headless_platform.h"
#include "script/scenario_file.h"
#include "script/script_engine.h"

namespace {

constexpr int kMaxSteps = 2000;
constexpr size_t kMaxCode = 1 << 16;

// The engine is several megabytes; one is made for the whole run.
ScriptEngine& Engine() {
  static ScriptEngine* const engine = new ScriptEngine;
  return *engine;
}

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // The system data and the save file are written into a folder of our own.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "brisel-fuzz-interpret";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  gApplication.installFolder.Assign((folder.string() + "/").c_str());
  gSaveDataStore.SetFilePath((folder / "vn_save.sav").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxCode) return 0;
  SetUpOnce();
  // A fresh platform per input keeps the recorded message boxes from piling up.
  plat::Install(std::make_unique<plat::HeadlessPlatform>());

  const ScriptRunMode modes[] = {RunNormal, RunScan, RunSkip};
  const ScriptRunMode mode = modes[data[0] % 3];
  ++data;
  --size;

  // The content: header, the bytes as code, an empty label table, and a
  // string table of two texts (one a variable reference) for the TextRefs.
  static const char kStrings[] = "text\0@s5\0";
  std::vector<uint8_t> content(12 + size + 1 + sizeof kStrings, 0);
  const uint32_t labels = static_cast<uint32_t>(12 + size);
  const uint32_t strings = labels + 1;
  for (int i = 0; i < 4; ++i) {
    content[i] = static_cast<uint8_t>(labels >> (8 * i));
    content[4 + i] = static_cast<uint8_t>(strings >> (8 * i));
  }
  std::copy(data, data + size, content.begin() + 12);
  std::copy(kStrings, kStrings + sizeof kStrings, content.begin() + strings);

  ScriptEngine& e = Engine();
  e.codeStream.Allocate(static_cast<int>(content.size()));
  std::copy(content.begin(), content.end(), e.codeStream.GetData());
  e.codeEnd = static_cast<int32_t>(labels);
  e.LoadCodeTables();
  e.SetReplayMode(PlayNormal);
  e.wantedCase = 2;
  gSaveDataStore.current.Clear();
  gApplication.currentScreen = ScreenGame;
  e.JumpTo(kScenarioCodeStart);

  for (int steps = 0; steps < kMaxSteps && !e.runEnded; ++steps) {
    e.Step(mode);
    const int32_t at = e.codeStream.GetPosition();
    // The cursor never leaves the code except to its end.
    if (at < kScenarioCodeStart || at > e.codeEnd) __builtin_trap();
  }
  plat::Uninstall();
  return 0;
}
