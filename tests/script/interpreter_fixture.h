// The interpreter's tests: the script fixture (headless platform, temporary
// install folder, fresh engine) with the game's global state put back for
// every test, and screens whose mode the test sets and reads.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "screens/screen.h"
#include "script_fixture.h"

namespace interp_test {

using script_test::Program;

// A screen that keeps the mode it is given, as the game screen does.
class ModeScreen : public Screen {
 public:
  void Reset() override { ++resets; }
  void ReleaseResources() override {}
  int Run() override { return 0; }
  int GetMode() override { return mode; }
  void SetMode(int m) override {
    mode = m;
    modesSet.push_back(m);
  }
  int mode = 1;
  int resets = 0;
  std::vector<int> modesSet;
};

class InterpreterTest : public script_test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    auto fresh = std::make_unique<SystemData>();
    gSystemData.block = fresh->block;
    gSaveDataStore.current.Clear();
    gSaveDataStore.SetFilePath((dir_.path() + "/vn_save.sav").c_str());
    for (int id = 0; id < kScreenCount - 1; ++id) {
      screens_[id] = new ModeScreen;
      gApplication.screens[id] = screens_[id];
    }
    gApplication.currentScreen = ScreenGame;
    gApplication.timedWaitPending = 0;
    gApplication.waitDeadline = 0;
    gInputState.ClearInput();
    gInputState.repeat.start = 0;  // no key held back from an earlier test
    plat::SetRandomSource({});
  }
  void TearDown() override {
    for (int id = 0; id < kScreenCount - 1; ++id) {
      gApplication.screens[id] = nullptr;
      delete screens_[id];
      screens_[id] = nullptr;
    }
    gInputState.ClearInput();
    gInputState.repeat.start = 0;
    gApplication.mainWindow = plat::kNoWindow;
    gApplication.timedWaitPending = 0;
    gApplication.waitDeadline = 0;
    plat::SetRandomSource({});
    gSaveDataStore.SetFilePath(nullptr);
    gSaveDataStore.current.Clear();
    ScriptTest::TearDown();
  }

  ModeScreen* Game() { return screens_[ScreenGame]; }
  ModeScreen* ScreenAt(int id) { return screens_[id]; }
  SaveRecord& Record() { return gSaveDataStore.current; }
  SystemDataBlock& System() { return gSystemData.block; }
  std::string Log() { return ReadFile("compile.log"); }
  size_t Boxes() { return platform_->MessageBoxes().size(); }

  // Puts the program's content into the engine without the loader's checks,
  // which refuse undefined opcodes and jumps into an instruction: a save or
  // the scene records can still lead the cursor to such bytes.
  void LoadUnchecked(const Program& p) {
    const std::vector<uint8_t> content = p.Content();
    ASSERT_FALSE(content.empty());
    ASSERT_EQ(engine_->codeStream.Allocate(static_cast<int>(content.size())), ResultOk);
    std::copy(content.begin(), content.end(), engine_->codeStream.GetData());
    engine_->codeEnd = script_test::I32At(content, 0);
    ASSERT_EQ(engine_->LoadCodeTables(), 1);
    engine_->JumpTo(kScenarioCodeStart);
  }

  // Loads the program and runs it to its first wait.
  void Run(const Program& p, ScriptRunMode mode = RunNormal) {
    ASSERT_EQ(Load(p), 1);
    engine_->RunUntilWait(mode);
  }

  ModeScreen* screens_[kScreenCount] = {};
};

}  // namespace interp_test
