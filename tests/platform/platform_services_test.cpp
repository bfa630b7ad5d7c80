// The platform's small services: the clock and its deadlines, the engine's
// random generator, the single-instance lock, desktop depth, the executable's
// path, the working folder, local time, installing the platform, the close
// signals and picking a backend from the environment.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless/headless_platform.h"
#include "support/temp_dir.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

using brisel_test::TempDir;

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class EnvVar {
 public:
  // The old value is copied into a string before the change, because the pointer from getenv may
  // not survive setenv. had_ keeps a variable that was unset apart from one that was set to
  // nothing.
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Nested objects for one variable unwind in reverse order, so each puts back the value it found.
  ~EnvVar() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// ------------------------------------------------------------------ clock

TEST(Clock, StartsAboveZeroAndSleepAdvancesIt) {
  HeadlessPlatform p;
  EXPECT_EQ(p.Now(), HeadlessPlatform::kClockBase);
  EXPECT_NE(p.Now(), 0u);
  p.Sleep(25);
  EXPECT_EQ(p.Now(), HeadlessPlatform::kClockBase + 25);
}

TEST(Clock, NeverReadsZeroAcrossTheWrap) {
  HeadlessPlatform p;
  // The clock stands 11 ms before the wrap, so the thirty steps below cross it and run on past it.
  p.SetTime(0xFFFFFFFFu - 10);
  uint32_t prev = p.Now();
  for (int i = 0; i < 30; ++i) {
    p.Advance(1);
    const uint32_t now = p.Now();
    EXPECT_NE(now, 0u);
    EXPECT_TRUE(DeadlineReached(now, prev)) << now;  // monotonic, wrap-safe
    prev = now;
  }
  // Zero is skipped both when the clock is set to it and when it gets there by wrapping, as
  // 0xFFFFFFFF plus 1 does below; in both cases it reads 1.
  p.SetTime(0);
  EXPECT_EQ(p.Now(), 1u);
  p.SetTime(0xFFFFFFFFu);
  p.Sleep(1);
  EXPECT_EQ(p.Now(), 1u);
  EXPECT_EQ(SkipZeroTime(0), 1u);
  EXPECT_EQ(SkipZeroTime(5), 5u);
}

TEST(Clock, DeadlinesCompareAcrossTheWraps) {
  struct Case { uint32_t now, deadline; bool reached; uint32_t left; };
  // The sign of the wrapped difference decides. From 0xFFFFFFF0 to 0x10 it is 0x20 ahead, so the
  // deadline is not reached and 0x20 ms are left; the other way round it has passed, and the time
  // left is 0 instead of a huge number.
  const Case cases[] = {
      {100, 100, true, 0},
      {99, 100, false, 1},
      {101, 100, true, 0},
      // across 2^31
      {0x7FFFFFF0u, 0x80000010u, false, 0x20},
      {0x80000010u, 0x7FFFFFF0u, true, 0},
      // across 2^32
      {0xFFFFFFF0u, 0x00000010u, false, 0x20},
      {0x00000010u, 0xFFFFFFF0u, true, 0},
      {0xFFFFFFFFu, 0x00000001u, false, 2},
      // just under half the range ahead is still the future
      {0, 0x7FFFFFFFu, false, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeadlineReached(c.now, c.deadline), c.reached) << std::hex << c.now << " " << c.deadline;
    EXPECT_EQ(TimeUntil(c.now, c.deadline), c.left) << std::hex << c.now << " " << c.deadline;
  }
}

// ------------------------------------------------------------------ random

class RandomTest : public ::testing::Test {
 protected:
  // The source and the seed are shared by the whole program. Clearing the source also matters
  // because an injected one may refer to a local variable of the test that just ended.
  void TearDown() override {
    SetRandomSource({});
    SeedRandom(1);
  }
};

TEST_F(RandomTest, TheClassicSequenceFromASeed) {
  struct Case { uint32_t seed; std::vector<int> first; };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}},
      {0, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285}},
      {12345, {7584, 19164, 25795, 22125, 5828}},
  };
  for (const Case& c : cases) {
    // Seeding restarts the sequence, so no row depends on how many numbers the one before it drew.
    SeedRandom(c.seed);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(Random(), c.first[i]) << "seed " << c.seed << " #" << i;
  }
}

TEST_F(RandomTest, FifteenBitRange) {
  SeedRandom(987654321u);
  // The limits start outside the range on the wrong sides, so the first draw sets both. The fixed
  // seed makes every run draw the same million numbers, so the result does not vary.
  int lo = 1 << 20, hi = -1;
  for (int i = 0; i < 1000000; ++i) {  // enough to reach both ends
    const int r = Random();
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
}

TEST_F(RandomTest, AnInjectedSourceIsUsedUntilCleared) {
  SeedRandom(1);
  int n = 0;
  SetRandomSource([&n] { return n++; });
  EXPECT_EQ(Random(), 0);
  EXPECT_EQ(Random(), 1);
  EXPECT_EQ(Random(), 2);
  SetRandomSource([] { return 0x12345; });  // kept within the 15-bit range
  // Only the low 15 bits are kept: 0x12345 & 0x7FFF = 0x2345.
  EXPECT_EQ(Random(), 0x2345);
  SetRandomSource({});
  // The injected draws did not advance the built-in generator, so it gives the first number for
  // seed 1.
  EXPECT_EQ(Random(), 41);  // the built-in one carries on from its seed
}

// ---------------------------------------------------------- instance lock

TEST(InstanceLock, ASecondAcquireFailsUntilTheFirstIsReleased) {
  TempDir dir;
  // A private lock folder keeps the test clear of locks held elsewhere on the machine. It is
  // declared after dir, so the variable is restored before the folder object goes.
  EnvVar env("BRISEL_LOCK_DIR", dir.path().c_str());
  // Both objects live in one process and must still exclude each other, so the lock belongs to the
  // platform object and not to the process.
  HeadlessPlatform a, b;
  EXPECT_TRUE(a.AcquireInstanceLock("Brisel"));
  EXPECT_TRUE(a.AcquireInstanceLock("Brisel"));  // holding it already
  EXPECT_FALSE(b.AcquireInstanceLock("Brisel"));
  EXPECT_TRUE(b.AcquireInstanceLock("Another game"));  // another title is another lock
  b.ReleaseInstanceLock();
  a.ReleaseInstanceLock();
  EXPECT_TRUE(b.AcquireInstanceLock("Brisel"));
  EXPECT_TRUE(fs::exists(b.InstanceLockPath("Brisel")));
}

TEST(InstanceLock, AnotherProcessCannotTakeIt) {
  TempDir dir;
  EnvVar env("BRISEL_LOCK_DIR", dir.path().c_str());
  HeadlessPlatform a;
  ASSERT_TRUE(a.AcquireInstanceLock("Brisel"));
  auto childAcquires = [] {
    // Buffered output is flushed before the fork, or the child would inherit a copy of it.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      HeadlessPlatform c;
      // _exit leaves without running exit handlers or the test program's own cleanup in the child.
      // The exit code carries the answer: 1 for acquired and 0 for refused.
      _exit(c.AcquireInstanceLock("Brisel") ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  };
  EXPECT_FALSE(childAcquires());
  a.ReleaseInstanceLock();
  // The same child code succeeds once the lock is free, which shows that the refusal above came
  // from the lock and not from a broken child.
  EXPECT_TRUE(childAcquires());
}

TEST(InstanceLock, ThePathFollowsTheEnvironment) {
  TempDir dir;
  const std::string d = dir.path();
  struct Case { const char* lockDir; const char* runtime; const char* tmp; std::string folder; };
  // The first usable variable wins, in the order BRISEL_LOCK_DIR, XDG_RUNTIME_DIR, TMPDIR, and
  // /tmp is the last resort. A trailing slash is not doubled: /run/user/1/ gives
  // /run/user/1/Brisel.lock.
  const Case cases[] = {
      {d.c_str(), "/run/user/1", "/var/tmp", d},
      {nullptr, "/run/user/1", "/var/tmp", "/run/user/1"},
      {"", "/run/user/1/", "/var/tmp", "/run/user/1"},
      {nullptr, nullptr, "/var/tmp", "/var/tmp"},
      {nullptr, nullptr, nullptr, "/tmp"},
  };
  for (const Case& c : cases) {
    EnvVar a("BRISEL_LOCK_DIR", c.lockDir);
    EnvVar b("XDG_RUNTIME_DIR", c.runtime);
    EnvVar t("TMPDIR", c.tmp);
    HeadlessPlatform p;
    EXPECT_EQ(p.InstanceLockPath("Brisel"), c.folder + "/Brisel.lock");
  }
}

TEST(InstanceLock, TheTitleBecomesAFileName) {
  EnvVar a("BRISEL_LOCK_DIR", "/locks");
  HeadlessPlatform p;
  // Slashes become underscores, so a title cannot lead into another folder.
  EXPECT_EQ(p.InstanceLockPath("A/B/C"), "/locks/A_B_C.lock");
  EXPECT_EQ(p.InstanceLockPath(""), "/locks/brisel.lock");
  EXPECT_EQ(p.InstanceLockPath(".."), "/locks/brisel.lock");
  // Shift-JIS "テスト" names the file in UTF-8.
  EXPECT_EQ(p.InstanceLockPath("\x83\x65\x83\x58\x83\x67"), "/locks/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.lock");
  const std::string longName(400, 'x');
  // The name is cut to at most 200 bytes, and the 5 are for ".lock".
  EXPECT_LE(p.InstanceLockPath(longName.c_str()).size(), std::string("/locks/").size() + 200 + 5);
}

// ------------------------------------------------------- desktop and system

TEST(Desktop, DepthIs32Or16FromTheEnvironment) {
  {
    EnvVar e("BRISEL_DEPTH", nullptr);
    HeadlessPlatform p;
    EXPECT_EQ(p.DesktopDepth(), 32);
    p.SetDesktopDepth(16);
    EXPECT_EQ(p.DesktopDepth(), 16);
  }
  {
    EnvVar e("BRISEL_DEPTH", "16");
    HeadlessPlatform p;
    EXPECT_EQ(p.DesktopDepth(), 16);
  }
  {
    // 24 is neither of the two depths, so the default of 32 stands.
    EnvVar e("BRISEL_DEPTH", "24");
    HeadlessPlatform p;
    EXPECT_EQ(p.DesktopDepth(), 32);
  }
}

TEST(Desktop, MetricsDefaultToA1080pDesktopWithoutFrames) {
  HeadlessPlatform p;
  const DesktopMetrics m = p.GetDesktopMetrics();
  EXPECT_EQ(m.screenWidth, 1920);
  EXPECT_EQ(m.screenHeight, 1080);
  EXPECT_EQ(m.frameX, 0);
  EXPECT_EQ(m.frameY, 0);
  EXPECT_EQ(m.caption, 0);
  // The fields are width, height, frameX, frameY and caption, in that order.
  p.SetDesktopMetrics(DesktopMetrics{1280, 1024, 4, 4, 23});
  EXPECT_EQ(p.GetDesktopMetrics().caption, 23);
  EXPECT_EQ(p.GetDesktopMetrics().frameX, 4);
}

TEST(System, ExecutablePathIsThisTest) {
  HeadlessPlatform p;
  const std::string exe = p.ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(fs::exists(exe));
  // Both paths are resolved first, so a symbolic link on the way does not make the same file look
  // different.
  EXPECT_EQ(fs::canonical(exe), fs::canonical("/proc/self/exe"));
}

TEST(System, WorkingFolder) {
  TempDir dir;
  HeadlessPlatform p;
  // The working folder belongs to the whole process, so it is remembered here and put back at the
  // end, before the temporary folder goes.
  const fs::path before = fs::current_path();
  ASSERT_TRUE(p.SetWorkingFolder(dir.path()));
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(fs::path(dir.path())));
  EXPECT_FALSE(p.SetWorkingFolder(dir.File("missing")));
  EXPECT_FALSE(p.SetWorkingFolder(""));
  ASSERT_TRUE(p.SetWorkingFolder(before.string()));
}

TEST(System, LocalTimeIsPlausible) {
  HeadlessPlatform p;
  const LocalTime t = p.GetLocalTime();
  // The real clock is read, so only ranges can be checked. The lower limit shows that year is the
  // full year and not a count from 1900.
  EXPECT_GE(t.year, 2024);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.day, 31);
  EXPECT_GE(t.dayOfWeek, 0);
  EXPECT_LE(t.dayOfWeek, 6);
  EXPECT_LE(t.hour, 23);
  EXPECT_LE(t.minute, 59);
  EXPECT_LE(t.second, 59);
  EXPECT_LE(t.milliseconds, 999);
}

// ------------------------------------------------------- installing one

TEST(Install, GetGivesTheInstalledPlatformUntilUninstalled) {
  // The installed platform is shared by the whole program, so each test that installs one must
  // uninstall it again for this to hold.
  ASSERT_FALSE(IsInstalled());
  auto made = CreateHeadlessPlatform();
  // Install takes the ownership, so a plain pointer is kept to show that Get and Uninstall hand
  // back the same object.
  Platform* raw = made.get();
  Install(std::move(made));
  EXPECT_TRUE(IsInstalled());
  EXPECT_EQ(&Get(), raw);
  auto back = Uninstall();
  EXPECT_EQ(back.get(), raw);
  EXPECT_FALSE(IsInstalled());
}

TEST(Install, CloseSignalsTakeTheClosePath) {
  Install(CreateHeadlessPlatform());
  auto& p = static_cast<HeadlessPlatform&>(Get());
  p.CreateMainWindow("sig", [](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  InstallCloseSignalHandlers();
  for (int sig : {SIGINT, SIGTERM}) {
    // raise returns after the handler has run, so the close request is already standing when
    // GetMessage looks.
    std::raise(sig);
    Message m;
    ASSERT_EQ(p.GetMessage(&m), 1);
    EXPECT_EQ(m.code, kMsgClose);
    EXPECT_FALSE(p.PeekMessage(&m));
  }
  // The default actions come back before the platform goes, so a later signal does not reach a
  // close handler with nothing installed.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  Uninstall();
}

TEST(Factory, HeadlessFromTheEnvironment) {
  EnvVar a("BRISEL_PLATFORM", "headless");
  // The script and record variables are cleared so that settings from the surrounding shell cannot
  // change what the factory does.
  EnvVar b("BRISEL_HEADLESS_SCRIPT", nullptr);
  EnvVar c("BRISEL_HEADLESS_RECORD", nullptr);
  auto p = CreateFromEnvironment();
  ASSERT_TRUE(p);
  EXPECT_NE(dynamic_cast<HeadlessPlatform*>(p.get()), nullptr);
}

TEST(Factory, AHeadlessScriptThatDoesNotParseStopsTheStart) {
  TempDir dir;
  const std::string script = dir.File("bad.txt");
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // factory reads it. One bad line is enough to get null instead of a platform.
  std::ofstream(script) << "100 key 13 down\n200 jump\n";
  EnvVar a("BRISEL_PLATFORM", "headless");
  EnvVar b("BRISEL_HEADLESS_SCRIPT", script.c_str());
  EXPECT_EQ(CreateFromEnvironment(), nullptr);
  // This replaces the value set by b. setenv copies the text, so the temporary path string may go
  // right away. A script that is missing gives null as well.
  EnvVar c("BRISEL_HEADLESS_SCRIPT", dir.File("missing.txt").c_str());
  EXPECT_EQ(CreateFromEnvironment(), nullptr);
}

}  // namespace
