/*
 * Tests an in-memory buffer with a cursor, and the typed binary reader and writer built on it,
 * mostly through tables whose rows start from a fresh object. Rows run one operation and compare
 * things such as result code, cursor and content, so the side effects of refused calls are pinned
 * as well. Buffer calls report a ResultCode, while the typed transfers return a value or a byte
 * count and record failure in a sticky flag. Disk tests work in a temporary folder and arm faults
 * in the plat layer, which must be cleared before the next case.
 */
#include "foundation/memory_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A buffer of exactly these bytes, so an overread lands outside the heap
// block and the address sanitizer sees it.
void Fill(MemoryFile& m, const Bytes& bytes) {
  // ASSERT_EQ returns from Fill only, so after a failed allocation the failure is recorded but the
  // calling test goes on.
  ASSERT_EQ(m.Allocate(static_cast<int>(bytes.size())), ResultOk);
  if (!bytes.empty()) std::memcpy(m.GetData(), bytes.data(), bytes.size());
}

Bytes Content(MemoryFile& m) { return Bytes(m.GetData(), m.GetData() + m.GetSize()); }

class MemoryFileTest : public ::testing::Test {
 protected:
  // Runs even when an assertion ends the test early, so a fault that was armed but not used up
  // can't hit the next test.
  void TearDown() override { plat::ClearFileFaults(); }
  std::string Path() const { return dir_.File("m.dat"); }
  brisel_test::TempDir dir_;
};

// A refused seek still moves the cursor. Absolute seeks that miss go to the end, even for -1,
// while relative ones stop at the end they ran past: from 5, a step of -6 stops at 0 and a step of
// 5 stops at 10.
TEST(MemoryFileSeek, ClampsToTheBuffer) {
  struct Case {
    const char* name;
    std::function<ResultCode(MemoryFile&)> op;
    ResultCode rc;
    int cursor;
  };
  // The last valid position is 9, so reaching 10 counts as out of range although the cursor may
  // rest there. INT_MAX is a row because 5 + INT_MAX overflows an int; the move has to be judged
  // without forming that sum in int.
  const std::vector<Case> cases = {
      {"Seek inside", [](MemoryFile& m) { return m.Seek(3); }, ResultOk, 3},
      {"Seek to size", [](MemoryFile& m) { return m.Seek(10); }, ResultSeekOutOfRange, 10},
      {"Seek negative", [](MemoryFile& m) { return m.Seek(-1); }, ResultSeekOutOfRange, 10},
      {"SeekEnd is the last byte", [](MemoryFile& m) { return m.SeekEnd(); }, ResultOk, 9},
      {"relative 0", [](MemoryFile& m) { return m.SeekRelative(0); }, ResultOk, 5},
      {"relative to the last byte", [](MemoryFile& m) { return m.SeekRelative(4); }, ResultOk, 9},
      {"relative to the end", [](MemoryFile& m) { return m.SeekRelative(5); }, ResultSeekOutOfRange, 10},
      {"relative INT_MAX", [](MemoryFile& m) { return m.SeekRelative(INT_MAX); }, ResultSeekOutOfRange, 10},
      {"relative back to 0", [](MemoryFile& m) { return m.SeekRelative(-5); }, ResultOk, 0},
      {"relative before 0", [](MemoryFile& m) { return m.SeekRelative(-6); }, ResultSeekOutOfRange, 0},
      {"relative INT_MIN", [](MemoryFile& m) { return m.SeekRelative(INT_MIN); }, ResultSeekOutOfRange, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile m;
    ASSERT_EQ(m.Allocate(10), ResultOk);
    // Starting in the middle lets relative moves reach both ends: 5 - 5 is 0 and 5 + 4 is 9.
    ASSERT_EQ(m.Seek(5), ResultOk);
    EXPECT_EQ(c.op(m), c.rc);
    EXPECT_EQ(m.GetPosition(), c.cursor);
    EXPECT_EQ(m.Remaining(), 10 - c.cursor);
  }
}

// Without an allocation the missing buffer is reported by each operation in the table, and the
// cursor stays at 0.
TEST(MemoryFileNoBuffer, EveryBufferOperationSaysSo) {
  struct Case {
    const char* name;
    std::function<ResultCode(MemoryFile&)> op;
  };
  char byte = 0;
  int moved = -1;
  // The SaveToFile row passes an unusable path and a count of 0 as well; ResultNoBuffer has to win
  // over both complaints.
  const std::vector<Case> cases = {
      {"Seek", [](MemoryFile& m) { return m.Seek(0); }},
      {"SeekEnd", [](MemoryFile& m) { return m.SeekEnd(); }},
      {"SeekRelative", [](MemoryFile& m) { return m.SeekRelative(1); }},
      {"FillBytes", [](MemoryFile& m) { return m.FillBytes(1); }},
      {"WriteBytes", [&](MemoryFile& m) { return m.WriteBytes(&byte, 1, &moved); }},
      {"ReadBytes", [&](MemoryFile& m) { return m.ReadBytes(&byte, 1, &moved); }},
      {"SaveToFile", [](MemoryFile& m) { return m.SaveToFile("/nonexistent/x", 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile m;
    EXPECT_EQ(c.op(m), ResultNoBuffer);
    EXPECT_EQ(m.GetPosition(), 0);
    EXPECT_EQ(m.GetData(), nullptr);
  }
  // Refused transfers leave the caller's counter untouched, so it still holds the starting -1.
  EXPECT_EQ(moved, -1);
}

// Allocating the current size again changes nothing, neither bytes nor cursor. Another size starts
// over with the cursor at 0.
TEST(MemoryFileAllocate, SameSizeKeepsContentAndCursor) {
  MemoryFile m;
  Fill(m, {1, 2, 3, 4});
  m.Seek(2);
  EXPECT_EQ(m.Allocate(4), ResultOk);
  EXPECT_EQ(Content(m), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(m.GetPosition(), 2);
  EXPECT_EQ(m.Allocate(6), ResultOk);
  EXPECT_EQ(m.GetSize(), 6);
  EXPECT_EQ(m.GetPosition(), 0);
  // A refused size doesn't keep the old buffer: the six bytes are gone and GetData returns null,
  // so callers can't carry on with the earlier content.
  EXPECT_EQ(m.Allocate(-1), ResultBadArgument);
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_EQ(m.GetData(), nullptr);
}

// Transfers are cut to the room left and still succeed: at cursor 8 of 10, a count of 5 moves 2.
// At the end they succeed with 0 moved, whereas a count of 0 is an error that leaves the counter
// alone.
TEST(MemoryFileTransfer, CutsCountsToTheRoomLeft) {
  struct Case {
    const char* name;
    int cursor;
    uint32_t count;
    ResultCode rc;
    int moved;
  };
  // In the huge row, 1 + UINT32_MAX wraps to 0 in 32 bits, so the count must be compared with the
  // room left and not added to the cursor first.
  const std::vector<Case> cases = {
      {"fits", 2, 3, ResultOk, 3},
      {"exactly to the end", 6, 4, ResultOk, 4},
      {"past the end", 8, 5, ResultOk, 2},
      {"huge count", 1, UINT32_MAX, ResultOk, 9},
      {"at the end", 10, 1, ResultOk, 0},
      {"zero count", 0, 0, ResultBadArgument, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile m;
    Fill(m, Bytes(10, 0));
    // Sixteen bytes are enough for the huge count too, since at most the 10 bytes of the buffer
    // may move.
    std::vector<uint8_t> src(16, 0xAB), dst(16, 0);
    int moved = -1;
    // For the row at 10 this seek returns ResultSeekOutOfRange but still parks the cursor at the
    // end, which is the position wanted, so the result is not checked.
    m.Seek(c.cursor);
    EXPECT_EQ(m.WriteBytes(src.data(), c.count, &moved), c.rc);
    EXPECT_EQ(moved, c.moved);
    // The write moved the cursor, so it goes back for the read to cover the same range. The
    // counter returns to -1 so that an untouched one can be told from 0.
    m.Seek(c.cursor);
    moved = -1;
    EXPECT_EQ(m.ReadBytes(dst.data(), c.count, &moved), c.rc);
    EXPECT_EQ(moved, c.moved);
    // The max turns the -1 of the zero-count row into no movement; for the row at 8 the sum is 8 +
    // 2 = 10.
    EXPECT_EQ(m.GetPosition(), std::min(10, c.cursor + std::max(0, c.moved)));
  }
  MemoryFile m;
  Fill(m, Bytes(4, 0));
  EXPECT_EQ(m.WriteBytes(nullptr, 1, nullptr), ResultNullArgument);
  EXPECT_EQ(m.ReadBytes(nullptr, 1, nullptr), ResultNullArgument);
}

// Reached as a File, a memory file still answers for its buffer.
TEST(MemoryFileAsFile, SharedNamesMeanTheBuffer) {
  MemoryFile m;
  Fill(m, Bytes(7, 0));
  // Calls through the base reference must reach the overrides in MemoryFile; otherwise they would
  // ask about a disk file that was never opened.
  File& f = m;
  EXPECT_EQ(f.GetSize(), 7);
  EXPECT_EQ(f.Seek(3), ResultOk);
  EXPECT_EQ(f.GetPosition(), 3);
  EXPECT_EQ(m.GetPosition(), 3);
  EXPECT_EQ(f.SeekEnd(), ResultOk);
  EXPECT_EQ(m.GetPosition(), 6);
}

// A count of 0 loads the whole file and the limit is inclusive: six bytes pass a limit of 6 and
// fail one of 5. Refused loads leave the old bytes and the cursor as they were.
TEST_F(MemoryFileTest, LoadFromFile) {
  struct Case {
    const char* name;
    const char* onDisk;  // nullptr: no file
    int count;
    int maxSize;
    // An empty file is refused with ResultNullArgument; it does not become an empty buffer.
    ResultCode rc;
    Bytes content;  // after the call
  };
  const Bytes old = {9, 9};
  const std::vector<Case> cases = {
      {"whole file", "abcdef", 0, MemoryFile::kNoLimit, ResultOk, {'a', 'b', 'c', 'd', 'e', 'f'}},
      {"first bytes", "abcdef", 3, MemoryFile::kNoLimit, ResultOk, {'a', 'b', 'c'}},
      {"exactly the limit", "abcdef", 0, 6, ResultOk, {'a', 'b', 'c', 'd', 'e', 'f'}},
      {"missing", nullptr, 0, MemoryFile::kNoLimit, ResultOpenFailed, old},
      {"empty", "", 0, MemoryFile::kNoLimit, ResultNullArgument, old},
      {"more than the file holds", "abc", 4, MemoryFile::kNoLimit, ResultIoFailed, old},
      {"over the limit", "abcdef", 0, 5, ResultEntryTooLarge, old},
      {"count over the limit", "abcdef", 6, 5, ResultEntryTooLarge, old},
      {"negative count", "abc", -1, MemoryFile::kNoLimit, ResultBadArgument, old},
      {"negative limit", "abc", 0, -1, ResultBadArgument, old},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows share one path. Without the removal the "missing" row would load the file left by the
    // row before it.
    fs::remove(Path());
    if (c.onDisk) WriteText(Path(), c.onDisk);
    MemoryFile m;
    Fill(m, old);
    // Off zero on purpose: a successful load must bring the cursor back to 0, a failed one must
    // leave it at 1.
    m.Seek(1);
    EXPECT_EQ(m.LoadFromFile(Path().c_str(), c.count, c.maxSize), c.rc);
    EXPECT_EQ(Content(m), c.content);
    EXPECT_EQ(m.GetPosition(), c.rc == ResultOk ? 0 : 1);
    EXPECT_FALSE(m.IsOpen());
  }
}

TEST_F(MemoryFileTest, LoadFailingInTheReadKeepsTheOldBuffer) {
  WriteText(Path(), "abcdef");
  MemoryFile m;
  Fill(m, {1, 2});
  // The file exists and has content, so the failure comes in the read. The old buffer may
  // therefore be replaced only once the new bytes have arrived.
  plat::FailNextRead();
  EXPECT_EQ(m.LoadFromFile(Path().c_str(), 0), ResultIoFailed);
  EXPECT_EQ(Content(m), (Bytes{1, 2}));
}

// A save either replaces the target completely or leaves "old" in place, even when the write
// breaks off or the final rename fails. A count of 0 means everything before the cursor, so with
// the cursor at 0 there is nothing to save and the call is refused.
TEST_F(MemoryFileTest, SaveToFile) {
  struct Case {
    const char* name;
    int cursor;
    int count;
    // Runs right before the save, so that the fault meets the save and not the preparation of the
    // row.
    std::function<void()> arm;
    ResultCode rc;
    std::string onDisk;
  };
  std::string data(120, 'n');
  const std::vector<Case> cases = {
      {"count 0 saves up to the cursor", 100, 0, [] {}, ResultOk, std::string(100, 'n')},
      {"explicit count", 0, 120, [] {}, ResultOk, data},
      {"count beyond the buffer", 0, 121, [] {}, ResultBadArgument, "old"},
      {"negative count", 0, -1, [] {}, ResultBadArgument, "old"},
      {"nothing to save", 0, 0, [] {}, ResultBadArgument, "old"},
      {"write fails", 0, 120, [] { plat::FailNextWrite(); }, ResultIoFailed, "old"},
      {"write interrupted", 0, 120, [] { plat::FailNextWrite(50); }, ResultIoFailed, "old"},
      {"rename fails", 0, 120, [] { plat::FailNextRename(); }, ResultIoFailed, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the known content back, since a successful row has replaced it.
    WriteText(Path(), "old");
    MemoryFile m;
    ASSERT_EQ(m.Allocate(120), ResultOk);
    int written = 0;
    ASSERT_EQ(m.WriteBytes(data.data(), 120, &written), ResultOk);
    // The write left the cursor at 120, so for a target of 100 the step is -20.
    m.SeekRelative(c.cursor - m.GetPosition());
    if (c.cursor == 0) m.Seek(0);
    c.arm();
    EXPECT_EQ(m.SaveToFile(Path().c_str(), c.count), c.rc);
    EXPECT_EQ(ReadText(Path()), c.onDisk);
    // Cleared per row: a fault that this save did not use up would otherwise fail the next one.
    plat::ClearFileFaults();
  }
  MemoryFile m;
  Fill(m, {1});
  EXPECT_EQ(m.SaveToFile(dir_.File("no/such/folder/x").c_str(), 1), ResultOpenFailed);
}

// Each row writes a value, checks its bytes in the buffer, then reads it back. Checking the bytes
// separately matters because a writer and reader with the same wrong byte order would still agree
// with each other.
TEST(BinaryBufferPut, WritesExactLittleEndianBytes) {
  struct Case {
    const char* name;
    std::function<int(BinaryBuffer&)> put;
    Bytes bytes;
    std::function<bool(BinaryBuffer&)> getsBack;
  };
  // Put calls return the bytes written, and for strings that includes the NUL. The float rows show
  // the sign and exponent in the last bytes: -0.375 is -1.5 * 2^-2, which is 0xBEC00000 and so
  // goes out as 00 00 C0 BE.
  const std::vector<Case> cases = {
      {"I8 -2", [](BinaryBuffer& b) { return b.PutI8(-2); }, {0xFE}, [](BinaryBuffer& b) { return b.GetI8() == -2; }},
      {"I8 200", [](BinaryBuffer& b) { return b.PutI8(200); }, {0xC8}, [](BinaryBuffer& b) { return b.GetU8() == 200; }},
      {"I16 0x1234", [](BinaryBuffer& b) { return b.PutI16(0x1234); }, {0x34, 0x12},
       [](BinaryBuffer& b) { return b.GetI16() == 0x1234; }},
      {"I16 -2", [](BinaryBuffer& b) { return b.PutI16(-2); }, {0xFE, 0xFF},
       [](BinaryBuffer& b) { return b.GetI16() == -2; }},
      {"I16 65535", [](BinaryBuffer& b) { return b.PutI16(65535); }, {0xFF, 0xFF},
       [](BinaryBuffer& b) { return b.GetU16() == 65535; }},
      {"I32 0x12345678", [](BinaryBuffer& b) { return b.PutI32(0x12345678); }, {0x78, 0x56, 0x34, 0x12},
       [](BinaryBuffer& b) { return b.GetI32() == 0x12345678; }},
      {"I32 -2", [](BinaryBuffer& b) { return b.PutI32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF},
       [](BinaryBuffer& b) { return b.GetI32() == -2; }},
      {"I32 0xFFFFFFFE unsigned", [](BinaryBuffer& b) { return b.PutI32(0xFFFFFFFEu); }, {0xFE, 0xFF, 0xFF, 0xFF},
       [](BinaryBuffer& b) { return b.GetU32() == 0xFFFFFFFEu; }},
      {"F32 1.0", [](BinaryBuffer& b) { return b.PutF32(1.0f); }, {0x00, 0x00, 0x80, 0x3F},
       [](BinaryBuffer& b) { return b.GetF32() == 1.0f; }},
      {"F32 -0.375", [](BinaryBuffer& b) { return b.PutF32(-0.375f); }, {0x00, 0x00, 0xC0, 0xBE},
       [](BinaryBuffer& b) { return b.GetF32() == -0.375f; }},
      {"F64 1.0", [](BinaryBuffer& b) { return b.PutF64(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
       [](BinaryBuffer& b) { return b.GetF64() == 1.0; }},
      {"F64 -2.5", [](BinaryBuffer& b) { return b.PutF64(-2.5); }, {0, 0, 0, 0, 0, 0, 0x04, 0xC0},
       [](BinaryBuffer& b) { return b.GetF64() == -2.5; }},
      {"string", [](BinaryBuffer& b) { return b.PutString("ab"); }, {'a', 'b', 0},
       [](BinaryBuffer& b) {
         // One more than the maximum passed below, because the terminator is stored in addition to
         // the copied characters.
         char s[8];
         return b.GetString(s, 7) == 2 && std::string(s) == "ab";
       }},
      {"empty string", [](BinaryBuffer& b) { return b.PutString(""); }, {0},
       [](BinaryBuffer& b) {
         // Filled with 'x' so that the zero found afterwards must have been written by GetString.
         char s[2] = {'x', 'x'};
         return b.GetString(s, 1) == 0 && s[0] == '\0';
       }},
      {"bytes", [](BinaryBuffer& b) { return b.PutBytes("\x01\x02\x03", 3); }, {1, 2, 3},
       [](BinaryBuffer& b) {
         uint8_t s[3];
         return b.GetBytes(s, 3) == 3 && s[0] == 1 && s[2] == 3;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryBuffer b;
    // Exactly as long as the expected output, which proves that a transfer may use the last byte.
    // The 0x55 filler shows up wherever a byte was not written.
    Fill(b, Bytes(c.bytes.size(), 0x55));
    EXPECT_EQ(c.put(b), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(b.GetPosition(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Content(b), c.bytes);
    b.Seek(0);
    EXPECT_TRUE(c.getsBack(b));
    EXPECT_EQ(b.GetPosition(), static_cast<int>(c.bytes.size()));
    EXPECT_FALSE(b.HasError());
  }
}

// A transfer that doesn't fit is dropped whole: it returns 0, moves no cursor, writes no partial
// bytes and sets the error flag. Since 0 can also be a stored value, only HasError tells the two
// apart.
TEST(BinaryBufferRoom, ShortfallMovesNothingAndSticks) {
  struct Case {
    const char* name;
    std::function<bool(BinaryBuffer&)> op;  // true when it returned 0
  };
  char s[8];
  uint8_t raw[8];
  // PutString("a") fails because its NUL makes it two bytes. In the huge row, 2 + UINT32_MAX wraps
  // to 1 in 32 bits and would look as if it fitted. Null pointers and a negative maximum raise the
  // same flag.
  const std::vector<Case> cases = {
      {"GetI16", [](BinaryBuffer& b) { return b.GetI16() == 0; }},
      {"GetI32", [](BinaryBuffer& b) { return b.GetI32() == 0; }},
      {"GetU32", [](BinaryBuffer& b) { return b.GetU32() == 0; }},
      {"GetF32", [](BinaryBuffer& b) { return b.GetF32() == 0.0f; }},
      {"GetF64", [](BinaryBuffer& b) { return b.GetF64() == 0.0; }},
      {"GetBytes", [&](BinaryBuffer& b) { return b.GetBytes(raw, 2) == 0; }},
      {"GetBytes huge", [&](BinaryBuffer& b) { return b.GetBytes(raw, UINT32_MAX) == 0; }},
      {"PutI16", [](BinaryBuffer& b) { return b.PutI16(0x1111) == 0; }},
      {"PutI32", [](BinaryBuffer& b) { return b.PutI32(0x11111111) == 0; }},
      {"PutF32", [](BinaryBuffer& b) { return b.PutF32(1.0f) == 0; }},
      {"PutF64", [](BinaryBuffer& b) { return b.PutF64(1.0) == 0; }},
      {"PutString", [](BinaryBuffer& b) { return b.PutString("a") == 0; }},
      {"PutBytes", [](BinaryBuffer& b) { return b.PutBytes("ab", 2) == 0; }},
      {"PutString null", [](BinaryBuffer& b) { return b.PutString(nullptr) == 0; }},
      {"GetString null", [](BinaryBuffer& b) { return b.GetString(nullptr, 4) == 0; }},
      {"GetString negative max", [&](BinaryBuffer& b) { return b.GetString(s, -1) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryBuffer b;
    Fill(b, {0xAA, 0xBB, 0xCC});
    b.Seek(2);  // one byte of room
    EXPECT_TRUE(c.op(b));
    EXPECT_TRUE(b.HasError());
    EXPECT_EQ(b.GetPosition(), 2);
    EXPECT_EQ(Content(b), (Bytes{0xAA, 0xBB, 0xCC}));
    // Sticky: a transfer that fits does not clear it.
    EXPECT_EQ(b.GetU8(), 0xCC);
    EXPECT_TRUE(b.HasError());
    b.ClearError();
    EXPECT_FALSE(b.HasError());
  }
  // Without a buffer nothing fits.
  BinaryBuffer none;
  // There is no ResultNoBuffer here: a typed read can report a missing buffer only through its 0
  // and the flag.
  EXPECT_EQ(none.GetI8(), 0);
  EXPECT_TRUE(none.HasError());
}

// GetString copies up to max characters, then steps over one more byte as the terminator. "abcdef"
// with max 4 gives "abcd" and cursor 5. When no byte is left to step over, the text is still
// delivered but the error flag is set.
TEST(BinaryBufferString, StopsAtNulMaxOrTheEnd) {
  struct Case {
    const char* name;
    std::string data;
    int start;
    int max;
    std::string text;
    int cursor;
    bool error;
  };
  // Strings holding a NUL are given with their length, as the constructor would otherwise stop at
  // the first one.
  const std::vector<Case> cases = {
      {"up to the NUL", std::string("ab\0cd", 5), 0, 8, "ab", 3, false},
      // Cut at max: the byte after the copied ones is skipped, NUL or not.
      {"cut at max", std::string("abcdef\0", 7), 0, 4, "abcd", 5, false},
      {"max 0", std::string("ab\0", 3), 0, 0, "", 1, false},
      {"no NUL before the end", "abc", 0, 8, "abc", 3, true},
      {"no NUL, cut at max at the end", "abcd", 0, 4, "abcd", 4, true},
      {"cursor at the end", "ab", 2, 4, "", 2, true},
      {"from the middle", std::string("xyz\0", 4), 1, 8, "yz", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryBuffer b;
    Fill(b, Bytes(c.data.begin(), c.data.end()));
    b.Seek(c.start);
    // Room for max characters and the terminator. The '#' filler keeps a leftover zero from
    // passing for a terminator that was not written.
    std::vector<char> dst(static_cast<size_t>(c.max) + 1, '#');
    EXPECT_EQ(b.GetString(dst.data(), c.max), static_cast<int>(c.text.size()));
    EXPECT_EQ(std::string(dst.data()), c.text);
    EXPECT_EQ(b.GetPosition(), c.cursor);
    EXPECT_EQ(b.HasError(), c.error);
  }
}

TEST(BinaryBufferSeekEnd, EmptyBufferStaysAtZero) {
  BinaryBuffer b;
  // The last byte is at size - 1, which would be -1 here, so the call has to refuse and leave the
  // cursor at 0.
  EXPECT_EQ(b.SeekEnd(), ResultNoBuffer);
  EXPECT_EQ(b.GetPosition(), 0);
  EXPECT_EQ(b.Remaining(), 0);
  Fill(b, Bytes(10, 0));
  EXPECT_EQ(b.SeekEnd(), ResultOk);
  EXPECT_EQ(b.GetPosition(), 9);
}

TEST_F(MemoryFileTest, LoadResetsCursorAndError) {
  WriteText(Path(), std::string("\x01\x00\x00\x00", 4));
  BinaryBuffer b;
  Fill(b, {1, 2, 3, 4, 5, 6});
  // Leaves one byte of six, so the four-byte read below fails and raises the flag that the load
  // must clear.
  b.Seek(5);
  b.GetI32();
  ASSERT_TRUE(b.HasError());
  ASSERT_EQ(b.LoadFromFile(Path().c_str(), 0, 64), ResultOk);
  EXPECT_EQ(b.GetPosition(), 0);
  EXPECT_FALSE(b.HasError());
  // The bytes 01 00 00 00 read as 1 with the low byte first.
  EXPECT_EQ(b.GetI32(), 1);
}

}  // namespace
