/*
 * Runs the plat file functions on real files in a temporary folder and uses the standard library
 * to check independently what ended up on disk. Paths go in as the engine writes them, with
 * backslashes, Shift-JIS names and loose ASCII case. They are first translated to UTF-8 with
 * single slashes, then matched component by component against the names on disk, and opening,
 * replacing, querying and deleting rely on that lookup. Listing goes the other way and hands names
 * back in Shift-JIS. The injected faults and the native prefix are state outside any file handle,
 * so the fixture resets both after each test.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Shift-JIS 表 is 95 5C: its trail byte is the backslash.
const std::string kOmoteSjis = "\x95\x5C";  // 表
// The same character as it is spelled on disk. Tests create files under this name and ask for them
// under the Shift-JIS one.
const std::string kOmoteUtf8 = "\xE8\xA1\xA8";  // 表

// Binary mode keeps the byte count exact, and the stream closes on return, so the content is on
// disk before the code under test opens the file.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A missing file reads as an empty string, so a caller that cares must check for existence
// separately.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted because directory_iterator gives its entries in no specified order, and the callers
// compare whole lists.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FilesTest : public ::testing::Test {
 protected:
  // Runs even when a test stops early at an ASSERT, so an unused fault or a leftover prefix cannot
  // reach the next test.
  void TearDown() override {
    plat::ClearFileFaults();
    plat::SetNativePrefix("");
  }
  brisel_test::TempDir dir_;
};

TEST_F(FilesTest, OpenModesAndTheirEffectOnDisk) {
  struct Case {
    const char* name;
    plat::FileAccess access;
    plat::FileCreation creation;
    bool existsBefore;
    bool opens;
    bool existsAfter;
    const char* contentAfter;
  };
  // Two rules are crossed here: only create-always empties a file that exists, and only
  // open-existing refuses to make one that does not. A refused open must leave nothing behind, as
  // the last row checks.
  const std::vector<Case> cases = {
      {"create-always truncates", plat::FileAccess::kReadWrite, plat::FileCreation::kCreateAlways, true, true, true, ""},
      {"create-always creates", plat::FileAccess::kWrite, plat::FileCreation::kCreateAlways, false, true, true, ""},
      {"open-always keeps", plat::FileAccess::kReadWrite, plat::FileCreation::kOpenAlways, true, true, true, "old"},
      {"open-always creates", plat::FileAccess::kReadWrite, plat::FileCreation::kOpenAlways, false, true, true, ""},
      {"open-existing keeps", plat::FileAccess::kRead, plat::FileCreation::kOpenExisting, true, true, true, "old"},
      {"open-existing missing", plat::FileAccess::kRead, plat::FileCreation::kOpenExisting, false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.File("f.dat");
    // The cases share one path, so each has to start without the file the previous one left.
    // Removing a file that is not there is no error.
    fs::remove(path);
    if (c.existsBefore) WriteText(path, "old");
    plat::FileHandle h = plat::OpenFile(path, c.access, c.creation);
    EXPECT_EQ(h != plat::kNoFile, c.opens);
    if (h != plat::kNoFile) {
      EXPECT_TRUE(plat::CloseFile(h));
    }
    EXPECT_EQ(fs::exists(path), c.existsAfter);
    if (c.existsAfter) {
      EXPECT_EQ(ReadText(path), c.contentAfter);
    }
  }
}

TEST_F(FilesTest, AFolderDoesNotOpenAsAFile) {
  // A POSIX read-only open succeeds on a folder, so the file layer has to turn folders away
  // itself.
  EXPECT_EQ(plat::OpenFile(dir_.path(), plat::FileAccess::kRead, plat::FileCreation::kOpenExisting), plat::kNoFile);
}

TEST_F(FilesTest, ReadStopsAtTheEndAndReportsWhatMoved) {
  std::string path = dir_.File("big.dat");
  std::string content(300000, 'x');
  WriteText(path, content);
  plat::FileHandle h = plat::OpenFile(path, plat::FileAccess::kRead, plat::FileCreation::kOpenExisting);
  ASSERT_NE(h, plat::kNoFile);
  // The buffer is 100000 bytes larger than the file, so the first read has to come back short.
  std::vector<char> buf(400000);
  size_t moved = 0;
  // A short read is still a success, and so is the next one, which moves nothing. The end of the
  // file shows only in the moved count, so a loop that tests just the return value would never
  // stop.
  EXPECT_TRUE(plat::ReadFile(h, buf.data(), buf.size(), &moved));
  EXPECT_EQ(moved, content.size());
  EXPECT_TRUE(plat::ReadFile(h, buf.data(), buf.size(), &moved));
  EXPECT_EQ(moved, 0u);
  uint64_t size = 0;
  EXPECT_TRUE(plat::GetFileSize(h, &size));
  EXPECT_EQ(size, content.size());
  int64_t at = -1;
  // The position was at the end after the reads. The seek reports the new position counted from
  // the start of the file, and the initial -1 would show up if nothing were written to it.
  EXPECT_TRUE(plat::SeekFile(h, 10, plat::SeekFrom::kBegin, &at));
  EXPECT_EQ(at, 10);
  plat::CloseFile(h);
}

TEST_F(FilesTest, InjectedWriteFailureMovesOnlyItsBudget) {
  std::string path = dir_.File("w.dat");
  plat::FileHandle h = plat::OpenFile(path, plat::FileAccess::kWrite, plat::FileCreation::kCreateAlways);
  ASSERT_NE(h, plat::kNoFile);
  // Lets 3 bytes of the next write through and then fails it.
  plat::FailNextWrite(3);
  size_t moved = 0;
  // The call fails, yet the 3 bytes it moved stay in the file and the position advances past them.
  // The following write therefore lands after "abc", which gives "abcXY".
  EXPECT_FALSE(plat::WriteFile(h, "abcdef", 6, &moved));
  EXPECT_EQ(moved, 3u);
  // The fault fires once.
  EXPECT_TRUE(plat::WriteFile(h, "XY", 2, &moved));
  plat::CloseFile(h);
  EXPECT_EQ(ReadText(path), "abcXY");
}

TEST_F(FilesTest, TranslatesSeparatorsAndShiftJisNames) {
  struct Case {
    const char* name;
    std::string engine;
    std::string native;
  };
  // Runs of separators of either kind shrink to one slash, a trailing one is dropped and a leading
  // one stays. In the Shift-JIS row the bytes begin 95 5C 5C 95 5C: the first 5C belongs to the
  // character, the second is the separator, and the last is again a trail byte. Looking for
  // backslashes byte by byte would cut the names apart.
  const std::vector<Case> cases = {
      {"backslashes", "cg\\bg\\a.bmp", "cg/bg/a.bmp"},
      {"doubled separators", "cg\\\\bg//a.bmp", "cg/bg/a.bmp"},
      {"mixed and trailing", "cg/\\bg\\", "cg/bg"},
      {"absolute", "\\tmp\\x", "/tmp/x"},
      {"5C trail byte stays", kOmoteSjis + "\\" + kOmoteSjis + ".txt", kOmoteUtf8 + "/" + kOmoteUtf8 + ".txt"},
      {"5C trail byte at the end", "save\\" + kOmoteSjis, "save/" + kOmoteUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::TranslatePath(c.engine), c.native);
  }
}

TEST_F(FilesTest, ResolvesEachComponentWithoutAsciiCase) {
  fs::create_directories(dir_.File("CG/Bg"));
  WriteText(dir_.File("CG/Bg/Title.BMP"), "t");
  WriteText(dir_.File(kOmoteUtf8 + ".txt"), "j");
  // This name and the next differ only in case, so the test needs a file system that keeps such
  // names apart. With both present, the lookup must prefer the exact spelling to a folded match.
  WriteText(dir_.File("same.txt"), "lower");
  WriteText(dir_.File("SAME.txt"), "upper");
  struct Case {
    const char* name;
    std::string engine;
    std::string native;
  };
  // Components are corrected from the left for as long as they are found. A missing last name
  // keeps the caller's spelling under the corrected folders, so a new file goes into the existing
  // CG/Bg and not into a second cg/bg.
  const std::vector<Case> cases = {
      {"exact", dir_.path() + "/CG/Bg/Title.BMP", dir_.File("CG/Bg/Title.BMP")},
      {"every component folded", dir_.path() + "\\cg\\BG\\title.bmp", dir_.File("CG/Bg/Title.BMP")},
      {"missing leaf keeps its spelling", dir_.path() + "\\cg\\bg\\New.dat", dir_.File("CG/Bg/New.dat")},
      {"missing folder stops the lookup", dir_.path() + "/none/title.bmp", dir_.File("none/title.bmp")},
      {"Shift-JIS name, ASCII part folded", dir_.path() + "\\" + kOmoteSjis + ".TXT", dir_.File(kOmoteUtf8 + ".txt")},
      {"exact match wins over a fold", dir_.path() + "/SAME.txt", dir_.File("SAME.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::ResolvePath(c.engine), c.native);
  }
  // OpenFile does the same lookup itself, so callers need not resolve the path first.
  plat::FileHandle h = plat::OpenFile(dir_.path() + "/cg/bg/TITLE.bmp", plat::FileAccess::kRead,
                                      plat::FileCreation::kOpenExisting);
  EXPECT_NE(h, plat::kNoFile);
  plat::CloseFile(h);
}

TEST_F(FilesTest, InstallFolderPrefixPassesThroughAsNativeBytes) {
  // "ゲームあ" in UTF-8 ends in 82, which a Shift-JIS scan takes for a lead
  // byte; without the prefix the separator after it would be swallowed.
  const std::string install = dir_.path() + "/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE3\x81\x82";
  fs::create_directories(install + "/Data");
  WriteText(install + "/Data/Save.dat", "s");
  plat::SetNativePrefix(install);
  struct Case {
    const char* name;
    std::string engine;
    std::string native;
  };
  // The prefix bytes are copied unchanged, and only what follows them is translated and matched
  // without case. The prefix on its own is a valid path too.
  const std::vector<Case> cases = {
      {"prefix and folded rest", install + "\\data\\SAVE.DAT", install + "/Data/Save.dat"},
      {"prefix and doubled separator", install + "\\\\Data\\Save.dat", install + "/Data/Save.dat"},
      {"prefix alone", install, install},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::ResolvePath(c.engine), c.native);
  }
  // The prefix counts only up to a separator: a sibling folder whose name
  // merely starts with it is an engine path like any other.
  EXPECT_NE(plat::TranslatePath(install + "x\\y"), install + "x/y");
  plat::FileHandle h = plat::OpenFile(install + "\\DATA\\save.dat", plat::FileAccess::kRead,
                                      plat::FileCreation::kOpenExisting);
  EXPECT_NE(h, plat::kNoFile);
  plat::CloseFile(h);
  // Why the prefix is kept aside: scanned as Shift-JIS, the same path is garbled.
  plat::SetNativePrefix("");
  EXPECT_NE(plat::TranslatePath(install + "/Data"), install + "/Data");
}

TEST_F(FilesTest, SafeReplaceLeavesTheOldFileWholeOnFailure) {
  struct Case {
    const char* name;
    int writeBudget;  // -1: no write fault
    bool failRename;
    plat::ReplaceStatus status;
    const char* contentAfter;
  };
  // The new content is 11 bytes, so a budget of 4 stops the write partway and 0 stops it before
  // the first byte. In the failing rows the target must still read "old", because it is replaced
  // only by the final rename.
  const std::vector<Case> cases = {
      {"success", -1, false, plat::ReplaceStatus::kOk, "new content"},
      {"write fails at once", 0, false, plat::ReplaceStatus::kWriteFailed, "old"},
      {"write fails midway", 4, false, plat::ReplaceStatus::kWriteFailed, "old"},
      {"rename fails", -1, true, plat::ReplaceStatus::kRenameFailed, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.File("sys.dat");
    WriteText(path, "old");
    // Armed after the old file is written. WriteText uses a plain stream, so it could not use up
    // the fault in any case.
    if (c.writeBudget >= 0) plat::FailNextWrite(static_cast<size_t>(c.writeBudget));
    if (c.failRename) plat::FailNextRename();
    std::string data = "new content";
    EXPECT_EQ(plat::ReplaceFile(path, data.data(), data.size(), false), c.status);
    EXPECT_EQ(ReadText(path), c.contentAfter);
    // No temporary file is left behind.
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"sys.dat"});
    // A fault that has not fired would otherwise stay armed for the next case.
    plat::ClearFileFaults();
  }
}

TEST_F(FilesTest, SafeReplaceHitsTheTargetWhateverItsCase) {
  WriteText(dir_.File("Save.DAT"), "old");
  EXPECT_EQ(plat::ReplaceFile(dir_.path() + "\\save.dat", "abc", 3, true), plat::ReplaceStatus::kOk);
  // A single entry in its old spelling shows that the target was looked up without case before the
  // replace. Using the name as given would have left save.dat beside Save.DAT.
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"Save.DAT"});
  EXPECT_EQ(ReadText(dir_.File("Save.DAT")), "abc");
  // A target that does not exist yet is created.
  EXPECT_EQ(plat::ReplaceFile(dir_.File("fresh.dat"), "x", 1, false), plat::ReplaceStatus::kOk);
  EXPECT_EQ(ReadText(dir_.File("fresh.dat")), "x");
}

TEST_F(FilesTest, ListsAFolderByPattern) {
  WriteText(dir_.File("a.bmp"), "");
  WriteText(dir_.File("B.BMP"), "");
  WriteText(dir_.File("c.png"), "");
  WriteText(dir_.File(kOmoteUtf8 + ".bmp"), "");
  // A folder whose name fits the pattern is listed as well, marked by isFolder.
  fs::create_directory(dir_.File("sub.bmp"));
  std::vector<plat::FolderEntry> entries;
  ASSERT_TRUE(plat::ListFolder(dir_.path(), "*.bmp", &entries));
  std::vector<std::string> names;
  // The slash is added only here, to carry isFolder into the comparison. The expected order
  // follows the first bytes 42, 61, 73 and 95, so upper case comes before lower case and the
  // Shift-JIS name comes last.
  for (const auto& e : entries) names.push_back(e.name + (e.isFolder ? "/" : ""));
  // Names come back in Shift-JIS, sorted by their bytes.
  EXPECT_EQ(names, (std::vector<std::string>{"B.BMP", "a.bmp", "sub.bmp/", kOmoteSjis + ".bmp"}));
  // A folder that does not exist is a failure, not an empty list.
  EXPECT_FALSE(plat::ListFolder(dir_.File("missing"), "*", &entries));
}

TEST(FilesPattern, MatchesShiftJisNamesByCharacter) {
  struct Case {
    std::string name;
    std::string pattern;
    bool matches;
  };
  // An empty pattern matches like "*", while "?" needs exactly one character. In the last row 7C
  // and 5C differ only in bit 20 hex, the one that separates ASCII upper and lower case, so
  // folding trail bytes would wrongly make the two characters equal.
  const std::vector<Case> cases = {
      {"Title.BMP", "*.bmp", true},
      {"title.bmp", "T?TLE.*", true},
      {"title.bmpx", "*.bmp", false},
      {"a", "", true},
      {"", "*", true},
      {"", "?", false},
      // '?' takes the whole double-byte character, not one byte of it.
      {kOmoteSjis + ".txt", "?.txt", true},
      {kOmoteSjis + ".txt", "??.txt", false},
      // The trail byte 5C is not folded or treated as anything but itself.
      {kOmoteSjis, "\x95\x5C", true},
      {"\x95\x7C", "\x95\x5C", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " vs " + c.name);
    EXPECT_EQ(plat::MatchesPattern(c.name, c.pattern), c.matches);
  }
}

TEST_F(FilesTest, AttributesAndDelete) {
  WriteText(dir_.File("f.txt"), "12345");
  fs::create_directory(dir_.File("Sub"));
  struct Case {
    std::string path;
    bool exists;
    bool isFolder;
    uint64_t size;
  };
  // The paths use a different case from the names on disk and are still found. A folder reports
  // size 0, and a missing path comes back with its fields cleared.
  const std::vector<Case> cases = {
      {dir_.File("F.TXT"), true, false, 5},
      {dir_.File("sub"), true, true, 0},
      {dir_.File("none"), false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    plat::PathInfo info = plat::GetPathInfo(c.path);
    EXPECT_EQ(info.exists, c.exists);
    EXPECT_EQ(info.isFolder, c.isFolder);
    EXPECT_EQ(info.size, c.size);
  }
  // DeleteFile takes files only: an existing folder is refused just like a missing name.
  EXPECT_FALSE(plat::DeleteFile(dir_.File("sub")));
  EXPECT_FALSE(plat::DeleteFile(dir_.File("none")));
  EXPECT_TRUE(plat::DeleteFile(dir_.File("f.TXT")));
  // Asks for the real spelling through the standard library, to prove that the differently spelled
  // delete removed this very file.
  EXPECT_FALSE(fs::exists(dir_.File("f.txt")));
  EXPECT_TRUE(plat::MakeFolder(dir_.File("SUB")));  // already there, whatever the case
  EXPECT_TRUE(plat::MakeFolder(dir_.File("new")));
  EXPECT_TRUE(fs::is_directory(dir_.File("new")));
}

}  // namespace
