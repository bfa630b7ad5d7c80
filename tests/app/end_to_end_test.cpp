// The real executable, run headless from an install folder of its own: it
// starts, runs frames, takes a scripted close and shuts down cleanly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "foundation/memory_file.h"
#include "foundation/scrambler.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// The number behind a totals line such as "frames 12"; -1 when it is missing.
long Total(const std::string& record, const std::string& name) {
  const std::string key = "\n" + name + " ";
  const size_t pos = record.find(key);
  if (pos == std::string::npos) return -1;
  return std::strtol(record.c_str() + pos + key.size(), nullptr, 10);
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brisel-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "install");
    fs::create_directories(root_ / "lock");
    fs::copy_file(BRISEL_EXE, root_ / "install" / "brisel");
    WriteEmptyScenario(root_ / "install" / "vn_sce.dat");
  }

  // The smallest compiled scenario: the header, an empty label table and the
  // end of the code. Play needs a readable one to start at all.
  static void WriteEmptyScenario(const fs::path& path) {
    const uint8_t program[] = {0x0D, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0};
    MemoryFile plain, scrambled;
    ASSERT_EQ(plain.Allocate(sizeof program), 0);
    int written = 0;
    ASSERT_EQ(plain.WriteBytes(program, sizeof program, &written), 0);
    StreamScrambler scrambler;
    ASSERT_EQ(scrambler.EncodeStream(&plain, &scrambled), 0);
    ASSERT_EQ(scrambled.SaveToFile(path.c_str(), scrambled.GetSize()), 0);
  }
  void TearDown() override { fs::remove_all(root_); }

  int Run(const std::string& script, const std::string& args = "") {
    { std::ofstream(root_ / "script.txt") << script; }
    const std::string cmd = "cd / && env BRISEL_PLATFORM=headless BRISEL_LOCK_DIR='" + (root_ / "lock").string() +
                            "' BRISEL_HEADLESS_SCRIPT='" + (root_ / "script.txt").string() +
                            "' BRISEL_HEADLESS_RECORD='" + (root_ / "record.txt").string() + "' '" +
                            (root_ / "install" / "brisel").string() + "' " + args + " > '" +
                            (root_ / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::set<std::string> InstallFolderFiles() {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "install")) {
      names.insert(fs::relative(e.path(), root_ / "install").string());
    }
    return names;
  }

  fs::path root_;
};

TEST_F(EndToEnd, StartsRunsFramesAndClosesCleanly) {
  // The logo shows for a second, then the demo title; the close comes later.
  ASSERT_EQ(Run("# close after the title has shown\n1500 close\n"), 0) << ReadAll(root_ / "out.txt");
  const std::string record = ReadAll(root_ / "record.txt");
  EXPECT_EQ(Count(record, "window-created"), 1) << record;
  EXPECT_EQ(Count(record, "window-shown"), 1) << record;
  EXPECT_EQ(Count(record, "window-hidden"), 1) << record;
  EXPECT_GE(Total(record, "frames"), 2) << "the logo and the title both showed:\n" << record;
  EXPECT_GT(Total(record, "dispatched"), 100) << "the frame timer ticked:\n" << record;
  EXPECT_EQ(Count(record, "messagebox"), 0) << record;
  // The run lasted until the close, with the frame timer ticking.
  EXPECT_EQ(Total(record, "time"), 1500) << record;

  // Nothing is written into the install folder but the settings file.
  EXPECT_EQ(InstallFolderFiles(), (std::set<std::string>{"brisel", "vn_sce.dat", "vn_system.dat"}));
}

TEST_F(EndToEnd, CompileOnlyLevelEndsAtStartUpWithoutWritingSettings) {
  Run("100 close\n", "2");
  EXPECT_EQ(InstallFolderFiles().count("vn_system.dat"), 0u) << ReadAll(root_ / "out.txt");
}

TEST_F(EndToEnd, SecondInstanceEndsAtOnce) {
  // The first instance holds the lock while the second one starts.
  const std::string lockDir = (root_ / "lock").string();
  const std::string first = "env BRISEL_PLATFORM=headless BRISEL_LOCK_DIR='" + lockDir + "' '" +
                            (root_ / "install" / "brisel").string() + "' > /dev/null 2>&1 & echo $!";
  FILE* pipe = ::popen(first.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  int pid = 0;
  ASSERT_EQ(std::fscanf(pipe, "%d", &pid), 1);
  ::pclose(pipe);
  // Give it time to take the lock; without a script it then sits still.
  bool locked = false;
  for (int i = 0; i < 100 && !locked; ++i) {
    ::usleep(20000);
    for (const auto& e : fs::directory_iterator(lockDir)) locked = locked || e.is_regular_file();
  }
  ASSERT_TRUE(locked);
  ::usleep(200000);
  EXPECT_EQ(Run("100 close\n"), 0);
  const std::string record = ReadAll(root_ / "record.txt");
  EXPECT_EQ(Count(record, "window-created"), 0) << record;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM takes the close path";
}

// The demo game as the build lays it out: it starts from its own compiled
// scripts and pictures, without a single warning box, and ends on the close.
TEST_F(EndToEnd, BuiltDemoGameStartsWithoutWarnings) {
  fs::remove_all(root_ / "install");
  fs::copy(BRISEL_GAME_DIR, root_ / "install", fs::copy_options::recursive);
  fs::remove(root_ / "install" / "vn_system.dat");
  fs::remove(root_ / "install" / "vn_save.sav");
  ASSERT_EQ(Run("1500 close\n"), 0) << ReadAll(root_ / "out.txt");
  const std::string record = ReadAll(root_ / "record.txt");
  EXPECT_EQ(Count(record, "messagebox"), 0) << record;
  EXPECT_GE(Total(record, "frames"), 2) << record;
  EXPECT_EQ(Total(record, "time"), 1500) << record;
}

}  // namespace
