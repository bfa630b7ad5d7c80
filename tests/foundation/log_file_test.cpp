/*
 * Checks a line-oriented log by the exact bytes it leaves on disk. The fixture makes a temporary
 * folder and names the log before the test body runs; the tests then write lines and bare line
 * ends and compare the raw file. Teardown clears write faults that a test has armed, so none
 * reaches the next test.
 */
#include "foundation/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(log_.SetName(path_.c_str()), ResultOk); }
  void TearDown() override { plat::ClearFileFaults(); }

  brisel_test::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialized in declaration
  // order.
  std::string path_ = dir_.File("compile.log");
  LogFile log_;
};

// "日本" in Shift-JIS: the text goes out as the bytes it is.
constexpr const char* kJapanese = "\x93\xFA\x96\x7B";

TEST_F(LogFileTest, CreatesTheFileAndEndsLinesInCrLf) {
  ASSERT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(log_.WriteLine("abc", 0), ResultOk);
  // The count is the total of line ends with a minimum of one: 0 above gives one CR LF, 2 here
  // gives two.
  EXPECT_EQ(log_.WriteLine(kJapanese, 2), ResultOk);
  EXPECT_EQ(ReadAll(path_), std::string("abc\r\n") + kJapanese + "\r\n\r\n");
  EXPECT_FALSE(log_.IsOpen()) << "closed between lines";
}

TEST_F(LogFileTest, AppendsToWhatIsThere) {
  std::ofstream(path_, std::ios::binary) << "old\r\n";
  // Counts below one still write one line end, so -3 and the 0 below add one CR LF each.
  EXPECT_EQ(log_.WriteLine("new", -3), ResultOk);
  EXPECT_EQ(log_.WriteNewlines(0), ResultOk);
  // More line ends than go out in one write.
  EXPECT_EQ(log_.WriteNewlines(40), ResultOk);
  std::string expected = "old\r\nnew\r\n\r\n";
  for (int i = 0; i < 40; ++i) expected += "\r\n";
  EXPECT_EQ(ReadAll(path_), expected);
}

TEST_F(LogFileTest, RefusalsLeaveTheFileAlone) {
  EXPECT_EQ(log_.WriteLine("", 1), ResultBadArgument);
  EXPECT_EQ(log_.WriteLine(nullptr, 1), ResultNullArgument);
  EXPECT_FALSE(std::filesystem::exists(path_)) << "an empty line creates no file";

  ASSERT_EQ(log_.WriteLine("kept", 0), ResultOk);
  EXPECT_EQ(log_.WriteLine("", 1), ResultBadArgument);
  EXPECT_EQ(ReadAll(path_), "kept\r\n");

  plat::FailNextWrite(1);
  EXPECT_EQ(log_.WriteLine("lost", 1), ResultIoFailed);
  EXPECT_FALSE(log_.IsOpen());

  LogFile unnamed;
  EXPECT_EQ(unnamed.WriteLine("x", 0), ResultOpenFailed);
  EXPECT_EQ(unnamed.SetName(nullptr), ResultNullArgument);
  LogFile nowhere;
  ASSERT_EQ(nowhere.SetName(dir_.File("no/such/folder.log").c_str()), ResultOk);
  EXPECT_EQ(nowhere.WriteNewlines(1), ResultOpenFailed);
}

}  // namespace
