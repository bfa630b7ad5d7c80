// The real executable as a batch compiler: `brisel 2` on the headless
// backend compiles vn_sce.txt in its install folder, reports through its
// exit status, runs beside a game that holds the instance lock, and the
// compile levels 2, 3 and 4 treat the source and the compiled file as the
// loader promises.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sjis.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Finds the line made of the name, a space and a number, and gives that number. The newline in the
// key keeps a longer name ending the same way from matching, so a total on the record's very first
// line would not be found. -1 means no such line, which keeps a missing total apart from a total
// of 0.
long Total(const std::string& record, const std::string& name) {
  const std::string key = "\n" + name + " ";
  const size_t pos = record.find(key);
  return pos == std::string::npos ? -1 : std::strtol(record.c_str() + pos + key.size(), nullptr, 10);
}

// Gives each test its own folder tree, named after the process id and the test, so parallel runs
// share neither an install folder nor a lock folder.
class BatchCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brisel-batch-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(install() / "cg");
    fs::create_directories(root_ / "lock");
    // The program runs from a copy, so the files it reads and writes beside itself stay inside the
    // test's own tree.
    fs::copy_file(BRISEL_EXE, install() / "brisel");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path install() const { return root_ / "install"; }
  fs::path File(const std::string& name) const { return install() / name; }
  bool Exists(const std::string& name) const { return fs::exists(File(name)); }
  // Converts to the Shift-JIS the compiler reads; binary mode keeps the \r\n pairs as written. The
  // temporary stream closes at the end of the statement, so the file is complete before a
  // following Run.
  void WriteSource(const std::string& utf8) {
    std::ofstream(File("vn_sce.txt"), std::ios::binary) << sjis::FromUtf8(utf8);
  }

  // Runs the installed executable with a scripted close; the exit status.
  int Run(const std::string& args, const std::string& script = "300 close\n") {
    { std::ofstream(root_ / "script.txt") << script; }
    // Starting from / makes the working folder differ from the install folder, so files found in
    // the latter cannot be there merely because the program was started in it.
    const std::string cmd = "cd / && env BRISEL_PLATFORM=headless BRISEL_LOCK_DIR='" + (root_ / "lock").string() +
                            "' BRISEL_HEADLESS_SCRIPT='" + (root_ / "script.txt").string() +
                            "' BRISEL_HEADLESS_RECORD='" + (root_ / "record.txt").string() + "' '" +
                            (install() / "brisel").string() + "' " + args + " > '" + (root_ / "out.txt").string() +
                            "' 2>&1";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code. -1 stands for a shell that could not be
    // started or did not exit normally, and so passes for neither success nor a real exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Record() { return ReadAll(root_ / "record.txt"); }
  std::string Log() { return sjis::ToUtf8(ReadAll(File("compile.log"))); }

  fs::path root_;
};

TEST_F(BatchCompile, CompilesTheScenarioIntoTheInstallFolder) {
  WriteSource("$ start\r\n「はい」\r\nGoto start\r\n");
  ASSERT_EQ(Run("2"), 0) << ReadAll(root_ / "out.txt");
  EXPECT_TRUE(Exists("vn_sce.dat"));
  EXPECT_TRUE(Exists("modebug.bin"));
  EXPECT_FALSE(Exists("compile.log"));
  // The progress line went to the record; the compile-only level plays nothing.
  const std::string record = Record();
  EXPECT_NE(record.find("\ntext 0 0 処理済みの行：1\n"), std::string::npos) << record;
  EXPECT_EQ(Total(record, "frames"), 0) << record;
}

TEST_F(BatchCompile, AFailedCompileExitsNonZeroAndKeepsTheLastGoodFiles) {
  WriteSource("Goto start\r\n$ start\r\n");
  ASSERT_EQ(Run("2"), 0);
  // Both files are read before the failing compile, so the comparison at the end is with the bytes
  // of the good one.
  const std::string dat = ReadAll(File("vn_sce.dat")), map = ReadAll(File("modebug.bin"));

  WriteSource("$ start\r\nGoto nowhere\r\n");
  EXPECT_NE(Run("2"), 0);
  EXPECT_EQ(Log(),
            "\r\n*** スクリプトコンパイル　エラー記録 開始 ***\r\n\r\n\r\n飛び先ラベル「nowhere」が発見できませんでした。\r\n"
            "\r\n\r\n*** スクリプトコンパイル　エラー記録 終了 ***\r\n");
  EXPECT_EQ(ReadAll(File("vn_sce.dat")), dat);
  EXPECT_EQ(ReadAll(File("modebug.bin")), map);
}

TEST_F(BatchCompile, CompilesBesideAGameThatHoldsTheLock) {
  const std::string lockDir = (root_ / "lock").string();
  // The shell puts the game in the background and prints its process id, the only text to reach
  // the pipe because the game's own output is discarded.
  const std::string game = "env BRISEL_PLATFORM=headless BRISEL_LOCK_DIR='" + lockDir + "' '" +
                           (install() / "brisel").string() + "' > /dev/null 2>&1 & echo $!";
  FILE* pipe = ::popen(game.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  int pid = 0;
  ASSERT_EQ(std::fscanf(pipe, "%d", &pid), 1);
  ::pclose(pipe);
  bool locked = false;
  // Waits up to 200 x 20 ms, about 4 seconds, for a regular file to appear in the lock folder;
  // compiling sooner would not test the two side by side.
  for (int i = 0; i < 200 && !locked; ++i) {
    ::usleep(20000);
    for (const auto& e : fs::directory_iterator(lockDir)) locked = locked || e.is_regular_file();
  }
  // A non-fatal check, so that a failure here still reaches the kill below.
  EXPECT_TRUE(locked);

  WriteSource("Return\r\n");
  EXPECT_EQ(Run("2"), 0);
  EXPECT_TRUE(Exists("vn_sce.dat"));
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST_F(BatchCompile, CompileLevelsTreatSourceAndCompiledFileAsTheLoaderSays) {
  // An older compiled file, from another source, to tell it from a new one.
  WriteSource("Return\r\n");
  ASSERT_EQ(Run("2"), 0);
  const std::string oldDat = ReadAll(File("vn_sce.dat"));
  // An empty text stands for a missing file in the loop below, so the old file must have content.
  ASSERT_FALSE(oldDat.empty());

  // Each row names the files present at the start and what must follow. For example, level 4 with
  // only a source neither compiles nor plays, while level 3 with the same files does both. The
  // exit status is 0 in every row, even with both files missing.
  const struct {
    int level;
    bool source;
    bool compiled;
    bool compiles;  // a new vn_sce.dat
    bool plays;     // the message loop ran until the scripted close
  } cases[] = {
      {2, true, true, true, false},   {2, true, false, true, false},  {2, false, true, false, false},
      {2, false, false, false, false}, {3, true, true, true, true},    {3, true, false, true, true},
      {3, false, true, false, true},  {3, false, false, false, false}, {4, true, true, false, true},
      {4, true, false, false, false}, {4, false, true, false, true},  {4, false, false, false, false},
  };
  for (const auto& c : cases) {
    const std::string what = "level " + std::to_string(c.level) + (c.source ? " source" : "") +
                             (c.compiled ? " compiled" : "");
    // Clears what the previous row left or produced, so only the files this row names exist.
    fs::remove(File("vn_sce.txt"));
    fs::remove(File("vn_sce.dat"));
    fs::remove(File("modebug.bin"));
    if (c.source) WriteSource("$ top\r\n「新しい台詞」\r\nGoto top\r\n");
    if (c.compiled) std::ofstream(File("vn_sce.dat"), std::ios::binary) << oldDat;

    EXPECT_EQ(Run(std::to_string(c.level)), 0) << what << "\n" << ReadAll(root_ / "out.txt");
    const std::string dat = Exists("vn_sce.dat") ? ReadAll(File("vn_sce.dat")) : "";
    EXPECT_EQ(!dat.empty() && dat != oldDat, c.compiles) << what;
    if (!c.compiles) {
      EXPECT_EQ(dat, c.compiled ? oldDat : "") << what;
    }
    // The scripted close comes at 300, so a total below that, or -1 for none, means the message
    // loop did not run until then.
    EXPECT_EQ(Total(Record(), "time") >= 300, c.plays) << what << "\n" << Record();
    EXPECT_FALSE(Exists("compile.log")) << what;
  }
}

}  // namespace
