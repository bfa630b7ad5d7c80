// A headless platform installed for the whole test, the global application
// put back into its constructed state around each test, and screens whose
// Run does what the test says.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/globals.h"
#include "platform/headless/headless_platform.h"
#include "screens/screen.h"

namespace spine_test {

// A headless platform whose executable lives in a folder the test chooses.
class TestPlatform : public plat::HeadlessPlatform {
 public:
  // Init takes the install folder and the module name from this path, so exePath has to be set
  // before it runs.
  std::string ExecutablePath() override { return exePath; }
  std::string exePath;
};

// Logs its id on each run, then lets onRun choose the result, where nonzero asks RunFrame for
// another step. The count handed to onRun starts at 1; without a callback the result is 0.
class ScriptedScreen : public Screen {
 public:
  explicit ScriptedScreen(int id) : id(id) {}
  void Reset() override { ++resets; state = 0; }
  void ReleaseResources() override {}
  int Run() override {
    ++runs;
    if (log) log->push_back(id);
    return onRun ? onRun(runs) : 0;
  }
  int id;
  int runs = 0;
  int resets = 0;
  std::vector<int>* log = nullptr;
  std::function<int(int runs)> onRun;
};

class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("brisel-spine-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "install");
    std::filesystem::create_directories(folder_ / "lock");
    // Keeps the instance lock inside the test's own folder, away from a game running on the same
    // machine.
    setenv("BRISEL_LOCK_DIR", (folder_ / "lock").c_str(), 1);
    // Init moves the working folder into the install folder, so TearDown goes back here before it
    // removes the tree.
    savedCwd_ = std::filesystem::current_path();

    auto p = std::make_unique<TestPlatform>();
    p->exePath = (folder_ / "install" / "brisel").string();
    platform_ = p.get();
    plat::Install(std::move(p));
    ResetGlobals();
  }

  void TearDown() override {
    // Comes before Uninstall, because the reset ends by restoring the display mode on the
    // installed platform.
    ResetGlobals();
    plat::Uninstall();
    std::filesystem::current_path(savedCwd_);
    std::filesystem::remove_all(folder_);
  }

  static void ResetGlobals() {
    gApplication.Release();
    gApplication.currentScreen = ScreenLogo;
    gApplication.screenFactory = nullptr;
    gApplication.displayFactory = nullptr;
    gApplication.displayResult = 0;
    gApplication.waitDeadline = 0;
    gApplication.mainWindow = plat::kNoWindow;
    gInputState.code = 0;
    gAnimeLayer.volumeShown = 0;
    gSystemData.block.fullScreen = 0;
    gSystemData.block.currentSound.bgmVolume = 70;
    gSystemData.block.currentSound.voiceVolume = 70;
    RestoreDisplayMode();
  }

  // Puts scripted screens into the table directly, without Init.
  std::vector<ScriptedScreen*> InstallScreens(int count) {
    std::vector<ScriptedScreen*> made;
    for (int id = 0; id < count; ++id) {
      // The screens are left to gApplication. The returned pointers serve to set callbacks and
      // must not be used after ResetGlobals.
      auto* s = new ScriptedScreen(id);
      s->log = &runLog_;
      gApplication.screens[id] = s;
      made.push_back(s);
    }
    return made;
  }

  std::filesystem::path folder_;
  std::filesystem::path savedCwd_;
  TestPlatform* platform_ = nullptr;
  std::vector<int> runLog_;
};

}  // namespace spine_test
