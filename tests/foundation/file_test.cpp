/*
 * Exercises the file classes against real files in a temporary folder and checks both the result
 * codes and what is left on disk. File and SharedReadFile stay open between calls and keep a
 * position and an end-of-file flag, while NamedFile's ReadAt and WriteAt open, transfer and close
 * within one call. Injected faults stand in for disk errors and must be armed just before the call
 * they are meant to hit. The last test checks the table of result names.
 */
#include "foundation/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as given. The stream closes on return, so the text is on disk before
// a test opens the file.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A missing file also reads as an empty string, so check that it exists where the difference
// matters.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileTest : public ::testing::Test {
 protected:
  // Faults are armed through free functions, not through the fixture, so one left over from a
  // failed test could otherwise hit the next.
  void TearDown() override { plat::ClearFileFaults(); }
  std::string Path() const { return dir_.File("f.dat"); }
  brisel_test::TempDir dir_;
};

TEST_F(FileTest, OpenOperationsAndTheirEffectOnDisk) {
  struct Case {
    const char* name;
    std::function<ResultCode(const char*)> open;
    bool existsBefore;
    ResultCode rc;
    bool existsAfter;
    // Compared only when the file exists afterwards; for the missing-file cases the empty string
    // is a filler.
    const char* contentAfter;
  };
  // The lambdas below capture these two by reference, so one pair of objects serves all cases and
  // has to be closed after each.
  File file;
  SharedReadFile shared;
  const std::vector<Case> cases = {
      {"CreateReadWrite truncates", [&](const char* p) { return file.CreateReadWrite(p); }, true, ResultOk, true, ""},
      {"CreateWrite creates", [&](const char* p) { return file.CreateWrite(p); }, false, ResultOk, true, ""},
      {"OpenReadWrite keeps", [&](const char* p) { return file.OpenReadWrite(p); }, true, ResultOk, true, "old"},
      {"OpenReadWrite creates", [&](const char* p) { return file.OpenReadWrite(p); }, false, ResultOk, true, ""},
      {"OpenRead missing", [&](const char* p) { return file.OpenRead(p); }, false, ResultOpenFailed, false, ""},
      {"OpenRead keeps", [&](const char* p) { return file.OpenRead(p); }, true, ResultOk, true, "old"},
      {"shared read keeps", [&](const char* p) { return shared.OpenReadWrite(p); }, true, ResultOk, true, "old"},
      // A shared reader must not create what it cannot find.
      {"shared read missing", [&](const char* p) { return shared.OpenReadWrite(p); }, false, ResultOpenFailed, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a file that is not there is no error, so the first case needs no special treatment.
    fs::remove(Path());
    if (c.existsBefore) WriteText(Path(), "old");
    EXPECT_EQ(c.open(Path().c_str()), c.rc);
    // Both are closed because the loop does not know which one the case opened. This happens
    // before the content check, so nothing is still held by an open file.
    file.Close();
    shared.Close();
    EXPECT_EQ(fs::exists(Path()), c.existsAfter);
    if (c.existsAfter) {
      EXPECT_EQ(ReadText(Path()), c.contentAfter);
    }
  }
}

TEST_F(FileTest, SharedReaderReadsButCannotWrite) {
  WriteText(Path(), "abc");
  // Two readers hold the same path open at once; neither open may shut out the other.
  SharedReadFile a, b;
  ASSERT_EQ(a.OpenReadWrite(Path().c_str()), ResultOk);
  ASSERT_EQ(b.OpenReadWrite(Path().c_str()), ResultOk);
  char buf[3];
  EXPECT_EQ(a.Read(buf, 3), ResultOk);
  EXPECT_EQ(b.Read(buf, 3), ResultOk);
  EXPECT_EQ(std::string(buf, 3), "abc");
  // The file is open, so the refusal comes back as an I/O failure and not as ResultNotOpen.
  EXPECT_EQ(a.Write("x", 1), ResultIoFailed);
  EXPECT_EQ(ReadText(Path()), "abc");
}

TEST_F(FileTest, TransferArgumentsAreChecked) {
  WriteText(Path(), "abc");
  File open;
  ASSERT_EQ(open.OpenReadWrite(Path().c_str()), ResultOk);
  File closed;
  char buf[4];
  struct Case {
    const char* name;
    File* file;
    void* buffer;
    int count;
    ResultCode rc;
  };
  // Each case has one wrong argument, so its code can come from no other check. Read and Write
  // must agree on it, and a refused call leaves the position at 0.
  const std::vector<Case> cases = {
      {"closed", &closed, buf, 1, ResultNotOpen},
      {"null buffer", &open, nullptr, 1, ResultNullArgument},
      {"zero count", &open, buf, 0, ResultBadArgument},
      {"negative count", &open, buf, -1, ResultBadArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.file->Read(c.buffer, c.count), c.rc);
    EXPECT_EQ(c.file->Write(c.buffer, c.count), c.rc);
    EXPECT_EQ(c.file->GetPosition(), 0);
  }
  EXPECT_EQ(closed.Seek(0), ResultNotOpen);
  EXPECT_EQ(closed.SeekEnd(), ResultNotOpen);
  // On an open file a negative position has its own code, distinct from that of a closed file.
  EXPECT_EQ(open.Seek(-1), ResultSeekFailed);
}

TEST_F(FileTest, ShortReadThenEndOfFile) {
  WriteText(Path(), "12345");
  File f;
  ASSERT_EQ(f.OpenRead(Path().c_str()), ResultOk);
  char buf[10] = {};
  // Fewer bytes than asked is still a successful read, not yet the end.
  EXPECT_EQ(f.Read(buf, 10), ResultOk);
  // With 10 bytes asked for and 5 present, the result code alone does not reveal the short read;
  // callers have to look at LastTransferred.
  EXPECT_EQ(f.LastTransferred(), 5);
  EXPECT_EQ(f.GetPosition(), 5);
  EXPECT_EQ(f.IsEof(), 0);
  // The end-of-file flag is raised by a read that transfers nothing, not by reaching the last
  // byte.
  EXPECT_EQ(f.Read(buf, 10), ResultOk);
  EXPECT_EQ(f.LastTransferred(), 0);
  EXPECT_EQ(f.IsEof(), 1);
  // SeekEnd leaves the flag; Seek clears it.
  EXPECT_EQ(f.SeekEnd(), ResultOk);
  EXPECT_EQ(f.IsEof(), 1);
  EXPECT_EQ(f.GetPosition(), 5);
  // From position 1 of 12345, two bytes give 23.
  EXPECT_EQ(f.Seek(1), ResultOk);
  EXPECT_EQ(f.IsEof(), 0);
  EXPECT_EQ(f.Read(buf, 2), ResultOk);
  EXPECT_EQ(std::string(buf, 2), "23");
  EXPECT_EQ(f.GetSize(), 5);
  f.Close();
  // Closing resets size, position and flag, so read them before Close if they are needed.
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_EQ(f.GetPosition(), 0);
  EXPECT_EQ(f.IsEof(), 0);
}

// With nothing to transfer, the very first read raises the flag, yet it still returns ResultOk.
TEST_F(FileTest, EmptyFileSetsEndOfFileOnFirstRead) {
  WriteText(Path(), "");
  File f;
  ASSERT_EQ(f.OpenRead(Path().c_str()), ResultOk);
  char c;
  EXPECT_EQ(f.Read(&c, 1), ResultOk);
  EXPECT_EQ(f.IsEof(), 1);
  EXPECT_EQ(f.GetSize(), 0);
}

// ReadAt must deliver the full count. In the six bytes abcdef, offset 2 with count 3 gives cde,
// but offset 4 with count 3 would need a seventh byte and fails, where File::Read would report a
// short success.
TEST_F(FileTest, PositionedTransfers) {
  struct Case {
    const char* name;
    bool setName;
    bool nullBuffer;
    int offset;
    int count;
    ResultCode rc;
    const char* read;  // expected bytes on success
  };
  const std::vector<Case> cases = {
      {"no path, even with a null buffer", false, true, 0, 1, ResultOpenFailed, nullptr},
      {"null buffer", true, true, 0, 1, ResultNullArgument, nullptr},
      {"zero count", true, false, 0, 0, ResultBadArgument, nullptr},
      {"negative count", true, false, 0, -4, ResultBadArgument, nullptr},
      {"negative offset", true, false, -1, 1, ResultBadArgument, nullptr},
      {"inside", true, false, 2, 3, ResultOk, "cde"},
      {"runs past the end", true, false, 4, 3, ResultIoFailed, nullptr},
      {"starts past the end", true, false, 10, 1, ResultIoFailed, nullptr},
  };
  WriteText(Path(), "abcdef");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so a case that sets no name really has no path.
    NamedFile f;
    if (c.setName) {
      ASSERT_EQ(f.SetName(Path().c_str()), ResultOk);
    }
    char buf[8] = {};
    EXPECT_EQ(f.ReadAt(c.nullBuffer ? nullptr : buf, c.offset, c.count), c.rc);
    if (c.read) {
      EXPECT_EQ(std::string(buf, std::strlen(c.read)), c.read);
    }
    // Holds for failed calls too: ReadAt never leaves the file open behind the caller.
    EXPECT_FALSE(f.IsOpen());
  }
  // A path to a missing file gives the same code as having no path at all.
  NamedFile missing;
  ASSERT_EQ(missing.SetName(dir_.File("none").c_str()), ResultOk);
  char buf[1];
  EXPECT_EQ(missing.ReadAt(buf, 0, 1), ResultOpenFailed);
}

TEST_F(FileTest, WriteAtKeepsTheRestOfTheFile) {
  WriteText(Path(), "abcdef");
  NamedFile f;
  ASSERT_EQ(f.SetName(Path().c_str()), ResultOk);
  // The arguments are data, offset and count. The file is opened without truncation, so the bytes
  // around cd survive.
  EXPECT_EQ(f.WriteAt("XY", 2, 2), ResultOk);
  EXPECT_EQ(ReadText(Path()), "abXYef");
  EXPECT_FALSE(f.IsOpen());
  // A missing file is created.
  ASSERT_EQ(f.SetName(dir_.File("new.dat").c_str()), ResultOk);
  EXPECT_EQ(f.WriteAt("Z", 0, 1), ResultOk);
  EXPECT_EQ(ReadText(dir_.File("new.dat")), "Z");
}

// The close that follows a failed transfer succeeds, and its ResultOk must not replace the error.
// The third case stops after 2 of 4 bytes, so a partial write counts as a failure as well.
TEST_F(FileTest, FailedTransferWinsOverSuccessfulClose) {
  WriteText(Path(), "abcdef");
  NamedFile f;
  ASSERT_EQ(f.SetName(Path().c_str()), ResultOk);
  struct Case {
    const char* name;
    std::function<void()> arm;
    std::function<ResultCode()> run;
  };
  char buf[4];
  const std::vector<Case> cases = {
      {"read", [] { plat::FailNextRead(); }, [&] { return f.ReadAt(buf, 0, 4); }},
      {"write", [] { plat::FailNextWrite(); }, [&] { return f.WriteAt("1234", 0, 4); }},
      {"write cut short", [] { plat::FailNextWrite(2); }, [&] { return f.WriteAt("1234", 0, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arm();
    EXPECT_EQ(c.run(), ResultIoFailed);
    EXPECT_FALSE(f.IsOpen());
    // Clears a fault the call did not use up, so it cannot reach the next case.
    plat::ClearFileFaults();
  }
}

// A derived class that widens Close, as the pack archive does (it drops its
// directory there). The file's own open/transfer/close sequences must not
// call back into it.
class WideClose : public NamedFile {
 public:
  // Counts the call, then forwards it, so the file is really closed.
  ResultCode Close() override {
    ++closes;
    return NamedFile::Close();
  }
  int closes = 0;
};

TEST_F(FileTest, InternalClosesDoNotReachAWidenedClose) {
  WriteText(Path(), "abc");
  WideClose f;
  ASSERT_EQ(f.SetName(Path().c_str()), ResultOk);
  char buf[3];
  EXPECT_EQ(f.ReadAt(buf, 0, 3), ResultOk);
  EXPECT_EQ(f.WriteAt("x", 0, 1), ResultOk);
  // This open is left standing on purpose, which gives the explicit Close below something to
  // close.
  EXPECT_EQ(f.OpenRead(Path().c_str()), ResultOk);
  EXPECT_EQ(f.closes, 0);
  // Calling through the base type shows that Close is virtual: an outside caller does reach the
  // override, unlike the internal sequences above.
  File& asFile = f;
  asFile.Close();
  EXPECT_EQ(f.closes, 1);
  EXPECT_FALSE(f.IsOpen());
}

TEST(ResultNames, EveryCodeHasItsOwnName) {
  std::set<std::string> seen;
  // Walks the codes from 0 to the last one. Number 22 is a gap without a name, and the set rejects
  // a name used twice, so a new code needs its own entry in the name table.
  for (int code = 0; code <= ResultLastCode; ++code) {
    SCOPED_TRACE(code);
    std::string name = ResultName(code);
    if (code == 22) {
      EXPECT_EQ(name, "ResultUnknown");
    } else {
      EXPECT_NE(name, "ResultUnknown");
      EXPECT_TRUE(seen.insert(name).second) << name;
    }
  }
  EXPECT_STREQ(ResultName(ResultOpenFailed), "ResultOpenFailed");
  EXPECT_STREQ(ResultName(ResultPngInit), "ResultPngInit");
  // Codes just outside either end must get the fallback name too.
  EXPECT_STREQ(ResultName(-1), "ResultUnknown");
  EXPECT_STREQ(ResultName(ResultLastCode + 1), "ResultUnknown");
}

}  // namespace
