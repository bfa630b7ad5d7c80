/*
 * Tests a pack archive: a count, a table of id, offset and size, the names, then the data. The
 * reader is first checked against packs assembled by hand, damaged ones included, and the builder
 * by comparing its output with the layout, so that neither side vouches for the other. Opening
 * loads the directory into memory and closes the file; later reads open the pack again for the
 * data. Building goes through a fixed order of begin, add and write, and calls out of order are
 * refused.
 */
#include "foundation/pack_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void PutU32(Bytes& b, uint32_t v) {
  // Shifting puts the low byte first whatever the byte order of the machine running the test.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

uint32_t U32At(const Bytes& b, size_t at) {
  // The casts come before the shifts because a byte promotes to signed int, where shifting 0x80 or
  // more by 24 goes into the sign bit.
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Three entries laid out by hand as the format says: the count, the table
// (ending at 40), the names (10 + 9 + 10 bytes with their NULs, ending at
// 69), then the data "abc" "hello" "zz" back to back.
Bytes ThreeEntryPack() {
  const std::string names[] = {"alpha.qim", "BETA.wav", "ALPHA.qim"};
  // The size of the count and the table, 4 + 36 = 40; the loop adds the names to reach the start
  // of the data.
  uint32_t offset = 4 + 12 * 3;
  for (const std::string& n : names) offset += static_cast<uint32_t>(n.size()) + 1;  // 40 + 29 = 69
  Bytes b;
  PutU32(b, 3);
  // Each row is id, offset, size. The data follows without padding, so the offsets are 69, 72 and
  // 77.
  PutU32(b, 7), PutU32(b, offset), PutU32(b, 3);
  PutU32(b, 9), PutU32(b, offset + 3), PutU32(b, 5);
  PutU32(b, 11), PutU32(b, offset + 8), PutU32(b, 2);
  for (const std::string& n : names) {
    PutText(b, n);
    b.push_back(0);
  }
  PutText(b, "abchellozz");
  return b;
}

class PackFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "p.pck") const { return dir_.File(name); }
  brisel_test::TempDir dir_;
};

TEST_F(PackFileTest, HandMadePackFindsByNameWithoutCaseAndById) {
  const Bytes bytes = ThreeEntryPack();
  // Guards the hand-made layout itself, because the offsets expected below depend on it.
  ASSERT_EQ(bytes.size(), 69u + 10u);
  WriteBytes(Path(), bytes);

  PackFile pack;
  ASSERT_EQ(pack.Open(Path().c_str()), ResultOk);
  EXPECT_EQ(pack.GetCount(), 3);
  EXPECT_FALSE(pack.IsOpen()) << "the pack is not held open after reading the directory";

  // Capitals find the lower-case entry; of two equal names the first wins.
  EXPECT_EQ(pack.FindByName("ALPHA.QIM"), 0);
  EXPECT_EQ(pack.FindByName("beta.WAV"), 1);
  EXPECT_EQ(pack.FindByName("gamma"), -1);
  EXPECT_EQ(pack.FindByName(nullptr), -1);
  // The third entry's name equals the first one when case is ignored, so a name lookup can't reach
  // it; its id can.
  EXPECT_EQ(pack.FindById(11), 2);
  EXPECT_EQ(pack.FindById(8), -1);

  PackEntry e;
  ASSERT_EQ(pack.GetEntryByName("Alpha.Qim", &e), ResultOk);
  EXPECT_EQ(e.id, 7u);
  EXPECT_EQ(e.offset, 69u);
  EXPECT_EQ(e.size, 3u);
  ASSERT_EQ(pack.GetEntryById(9, &e), ResultOk);
  EXPECT_EQ(e.offset, 72u);
  EXPECT_EQ(pack.GetEntryById(9, nullptr), ResultNullArgument);
  EXPECT_EQ(pack.GetEntryByName("none", &e), ResultOpenFailed);
  EXPECT_EQ(pack.GetEntryById(99, &e), ResultOpenFailed);

  char buf[8] = {};
  ASSERT_EQ(pack.ReadByName("beta.wav", buf, 5), ResultOk);
  EXPECT_EQ(std::string(buf, 5), "hello");
  ASSERT_EQ(pack.ReadById(11, buf, 2), ResultOk);
  EXPECT_EQ(std::string(buf, 2), "zz");
  EXPECT_FALSE(pack.IsOpen());

  MemoryFile m;
  // The memory file is sized to the entry by the read, here 3 bytes and then 5 in the same object.
  // The 3 bytes also confirm that the first of the two equal names was taken.
  ASSERT_EQ(pack.ReadByNameToMemory("ALPHA.qim", &m), ResultOk);
  ASSERT_EQ(m.GetSize(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.GetData()), 3), "abc");
  ASSERT_EQ(pack.ReadByIdToMemory(9, &m), ResultOk);
  ASSERT_EQ(m.GetSize(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.GetData()), 5), "hello");
}

// Callers can tell refusals apart by code, so each cause is pinned for both kinds of lookup. The
// entry read in the short-buffer rows has 5 bytes and the buffer is declared as 4.
TEST_F(PackFileTest, ReadRefusalsNameTheirReason) {
  WriteBytes(Path(), ThreeEntryPack());
  PackFile pack;
  ASSERT_EQ(pack.Open(Path().c_str()), ResultOk);
  char buf[8];
  MemoryFile m;
  struct Case {
    const char* what;
    ResultCode got;
    ResultCode want;
  };
  // The reads run while this array is being initialized, in the order of the rows; the loop below
  // only compares the stored results.
  const Case cases[] = {
      // One byte short: by name and by id give different codes.
      {"by name, one byte short", pack.ReadByName("beta.wav", buf, 4), ResultSeekFailed},
      {"by id, one byte short", pack.ReadById(9, buf, 4), ResultEntryTooLarge},
      {"by name, null buffer", pack.ReadByName("beta.wav", nullptr, 5), ResultNullArgument},
      {"by id, null buffer", pack.ReadById(9, nullptr, 5), ResultNullArgument},
      {"by name, missing", pack.ReadByName("nope", buf, 8), ResultOpenFailed},
      {"by id, missing", pack.ReadById(1, buf, 8), ResultOpenFailed},
      {"to memory, null", pack.ReadByNameToMemory("beta.wav", nullptr), ResultNullArgument},
      {"to memory by id, missing", pack.ReadByIdToMemory(1, &m), ResultOpenFailed},
      {"entry index outside", pack.ReadEntry(3, buf), ResultBadArgument},
      {"negative entry index", pack.ReadEntry(-1, buf), ResultBadArgument},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Before a directory is loaded, entry queries answer ResultNotLoaded and reads answer
// ResultNoData, while a find gives -1 just as for an entry that doesn't exist.
TEST_F(PackFileTest, NothingLoadedAnswersNotLoadedOrNoData) {
  PackFile pack;
  PackEntry e;
  char buf[4];
  MemoryFile m;
  EXPECT_EQ(pack.GetEntryByName("a", &e), ResultNotLoaded);
  EXPECT_EQ(pack.GetEntryById(0, &e), ResultNotLoaded);
  EXPECT_EQ(pack.ReadByName("a", buf, 4), ResultNoData);
  EXPECT_EQ(pack.ReadById(0, buf, 4), ResultNoData);
  EXPECT_EQ(pack.ReadByNameToMemory("a", &m), ResultNoData);
  EXPECT_EQ(pack.ReadByIdToMemory(0, &m), ResultNoData);
  EXPECT_EQ(pack.FindById(0), -1);
  EXPECT_EQ(pack.Open(""), ResultOpenFailed);
  EXPECT_EQ(pack.Open(Path("missing.pck").c_str()), ResultOpenFailed);
}

// Damaged directories: every one fails the open and leaves no directory, so
// no lookup can hand out an entry that points anywhere.
TEST_F(PackFileTest, DamagedDirectoriesFailTheOpenAndKeepNothing) {
  // Builds a pack with one entry whose offset and size need not match the file. With the name "a"
  // the data starts at 4 + 12 + 2 = 18.
  auto oneEntry = [](const std::string& name, uint32_t offset, uint32_t size, size_t dataBytes) {
    Bytes b;
    PutU32(b, 1);
    PutU32(b, 5), PutU32(b, offset), PutU32(b, size);
    PutText(b, name);
    b.push_back(0);
    b.insert(b.end(), dataBytes, 'd');
    return b;
  };
  // The entry itself is valid, 0 bytes at offset 16, so only the missing NUL can fail the open.
  Bytes unterminated;
  PutU32(unterminated, 1);
  PutU32(unterminated, 5), PutU32(unterminated, 16), PutU32(unterminated, 0);
  PutText(unterminated, "no-nul");
  // Announces three rows but holds one.
  Bytes truncatedTable;
  PutU32(truncatedTable, 3);
  PutU32(truncatedTable, 5), PutU32(truncatedTable, 0), PutU32(truncatedTable, 0);
  // Multiplied by 12 this count wraps in 32 bits, and as a signed int it is -1, so it must be
  // checked against the file size without either conversion.
  Bytes hugeCount;
  PutU32(hugeCount, 0xFFFFFFFFu);
  PutU32(hugeCount, 0);
  // The first name is complete and the second runs into the end of the file, so names already read
  // must be dropped as well.
  Bytes secondNameCut;
  PutU32(secondNameCut, 2);
  for (int i = 0; i < 2; ++i) PutU32(secondNameCut, 0), PutU32(secondNameCut, 28), PutU32(secondNameCut, 0);
  PutText(secondNameCut, "one");
  secondNameCut.push_back(0);
  PutText(secondNameCut, "tw");

  const std::string name300(300, 'n');
  const std::string name259(259, 'n');
  // Count, one table row, and the name with its NUL: 276, the offset where the data begins.
  const uint32_t after259 = 4 + 12 + 260;
  struct Case {
    const char* what;
    Bytes bytes;
    ResultCode want;
  };
  // With "a" and 4 data bytes the file ends at 22, so 5 bytes from 18 go one too far. In the
  // wrapping row 0xFFFFFFFF + 2 becomes 1 in 32 bits, which would pass as inside the file. The
  // last row is the counterpart that must open.
  const std::vector<Case> cases = {
      {"empty file", {}, ResultIoFailed},
      {"count cut short", {1, 0}, ResultIoFailed},
      {"count 0", {0, 0, 0, 0}, ResultBadArgument},
      {"table cut short", truncatedTable, ResultBadHeader},
      {"count far beyond the file", hugeCount, ResultBadHeader},
      {"name without its NUL", unterminated, ResultIoFailed},
      {"second name cut by the end", secondNameCut, ResultIoFailed},
      {"300-byte name", oneEntry(name300, 0, 0, 0), ResultBadHeader},
      {"entry ends past the file", oneEntry("a", 18, 5, 4), ResultBadHeader},
      {"entry starts past the file", oneEntry("a", 0x7FFFFFF0u, 1, 4), ResultBadHeader},
      {"offset + size wraps in 32 bits", oneEntry("a", 0xFFFFFFFFu, 2, 4), ResultBadHeader},
      {"259-byte name is the longest kept", oneEntry(name259, after259, 3, 3), ResultOk},
  };
  for (const Case& c : cases) {
    WriteBytes(Path(), c.bytes);
    PackFile pack;
    EXPECT_EQ(pack.Open(Path().c_str()), c.want) << c.what;
    EXPECT_FALSE(pack.IsOpen()) << c.what;
    // The one good row is read through to its data; the others go on to prove that no directory
    // was left behind.
    if (c.want == ResultOk) {
      EXPECT_EQ(pack.FindByName(name259.c_str()), 0) << c.what;
      char buf[3];
      EXPECT_EQ(pack.ReadById(5, buf, 3), ResultOk) << c.what;
      EXPECT_EQ(std::string(buf, 3), "ddd") << c.what;
      continue;
    }
    PackEntry e;
    char buf[8];
    EXPECT_EQ(pack.GetCount(), 0) << c.what;
    EXPECT_EQ(pack.GetEntryById(5, &e), ResultNotLoaded) << c.what;
    EXPECT_EQ(pack.GetEntryByName("a", &e), ResultNotLoaded) << c.what;
    EXPECT_EQ(pack.ReadById(5, buf, 8), ResultNoData) << c.what;
  }
}

// Opening again discards the loaded directory even when the new pack is refused. The caller can't
// fall back on the old entries.
TEST_F(PackFileTest, AFailedOpenDropsTheDirectoryItReplaces) {
  WriteBytes(Path("good.pck"), ThreeEntryPack());
  // Four zero bytes are a count of 0, which Open refuses.
  WriteBytes(Path("bad.pck"), {0, 0, 0, 0});
  PackFile pack;
  ASSERT_EQ(pack.Open(Path("good.pck").c_str()), ResultOk);
  EXPECT_EQ(pack.Open(Path("bad.pck").c_str()), ResultBadArgument);
  EXPECT_EQ(pack.FindByName("alpha.qim"), -1);
  PackEntry e;
  EXPECT_EQ(pack.GetEntryById(7, &e), ResultNotLoaded);
}

TEST_F(PackFileTest, EveryReadOpensAndClosesThePack) {
  WriteBytes(Path(), ThreeEntryPack());
  PackFile pack;
  ASSERT_EQ(pack.Open(Path().c_str()), ResultOk);
  // The pack is read afresh each time: replace an entry's bytes on disk
  // between two reads and the second read sees them.
  char buf[3];
  ASSERT_EQ(pack.ReadById(7, buf, 3), ResultOk);
  EXPECT_FALSE(pack.IsOpen());
  Bytes bytes = ThreeEntryPack();
  // Offset 69 is the first byte of "abc". The file keeps its size and layout, so the directory
  // already in memory still fits it.
  bytes[69] = 'X';
  WriteBytes(Path(), bytes);
  ASSERT_EQ(pack.ReadById(7, buf, 3), ResultOk);
  EXPECT_EQ(std::string(buf, 3), "Xbc");
  EXPECT_FALSE(pack.IsOpen());
}

// Builder to reader: the written bytes follow the layout (checked here byte
// by byte, not through the reader), and the reader gets every entry back.
TEST_F(PackFileTest, BuiltPackReadsBack) {
  std::filesystem::create_directories(dir_.File("src/sub"));
  WriteBytes(dir_.File("src/sub/one.bin"), {'1', '2', '3', '4'});
  WriteBytes(dir_.File("src/two.bin"), {'x'});
  WriteBytes(dir_.File("src/empty.bin"), {});
  MemoryFile stream;
  ASSERT_EQ(stream.Allocate(3), ResultOk);
  std::memcpy(stream.GetData(), "mem", 3);

  PackFile pack;
  // The capacity is only a starting size: four entries are added to a build begun with room for
  // one.
  ASSERT_EQ(pack.BeginBuild(1), ResultOk);  // grows as entries arrive
  // Either separator ends the folder part of the entry's name.
  ASSERT_EQ(pack.AddFileWithId((dir_.path() + "/src\\sub/one.bin").c_str(), 21), ResultOk);
  ASSERT_EQ(pack.AddStreamWithId("From.Memory", &stream, 22), ResultOk);
  // The path goes into sub and back out, but the entry is named only by what follows the last
  // separator, two.bin.
  ASSERT_EQ(pack.AddFile((dir_.path() + "/src/sub\\..\\two.bin").c_str()), ResultOk);
  ASSERT_EQ(pack.AddFile(dir_.File("src/empty.bin").c_str()), ResultOk);
  // Streams are copied when they are added, so the caller may change or reuse the buffer before
  // the pack is written.
  std::memcpy(stream.GetData(), "XXX", 3);  // the pack kept its own copy
  EXPECT_EQ(pack.GetCount(), 4);
  ASSERT_GE(pack.GetCapacity(), 4);

  ASSERT_EQ(pack.BeginWrite(Path().c_str()), ResultOk);
  std::vector<int> percents;
  int written = 0, percent = 0;
  // One call writes one entry, and only the call after the last one returns ResultAllWritten. The
  // percentage counts entries and not bytes: the sizes 4, 3, 1 and 0 still give equal steps of 25.
  for (ResultCode rc; (rc = pack.WriteNext(&written, &percent)) != ResultAllWritten;) {
    ASSERT_EQ(rc, ResultOk);
    percents.push_back(percent);
  }
  EXPECT_EQ(written, 4);
  EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100}));

  const Bytes b = ReadBytes(Path());
  // The NULs are appended as characters because one inside a literal would end the string there.
  const std::string names = std::string("one.bin") + '\0' + "From.Memory" + '\0' + "two.bin" + '\0' +
                            "empty.bin" + '\0';
  // The names take 8 + 12 + 8 + 10 = 38 bytes, so the data begins at 52 + 38 = 90.
  const uint32_t base = 4 + 12 * 4 + static_cast<uint32_t>(names.size());
  ASSERT_EQ(b.size(), base + 4 + 3 + 1);
  EXPECT_EQ(U32At(b, 0), 4u);
  // Entries added without an id are stored with id 0, and two may share it. The empty file gets
  // offset 98, the very end of the pack, and the reader has to accept that for a size of 0.
  const uint32_t want[4][3] = {{21, base, 4}, {22, base + 4, 3}, {0, base + 7, 1}, {0, base + 8, 0}};
  for (int i = 0; i < 4; ++i) {
    for (int f = 0; f < 3; ++f) EXPECT_EQ(U32At(b, 4 + 12 * i + 4 * f), want[i][f]) << i << "," << f;
  }
  EXPECT_EQ(std::string(b.begin() + 52, b.begin() + base), names);
  EXPECT_EQ(std::string(b.begin() + base, b.end()), "1234memx");

  PackFile reader;
  ASSERT_EQ(reader.Open(Path().c_str()), ResultOk);
  MemoryFile m;
  ASSERT_EQ(reader.ReadByNameToMemory("from.memory", &m), ResultOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.GetData()), 3), "mem");
  // An empty entry is a successful read that leaves a size of 0, replacing the 3 bytes loaded
  // before.
  ASSERT_EQ(reader.ReadByNameToMemory("EMPTY.BIN", &m), ResultOk);
  EXPECT_EQ(m.GetSize(), 0);
  char buf[4];
  ASSERT_EQ(reader.ReadById(21, buf, 4), ResultOk);
  EXPECT_EQ(std::string(buf, 4), "1234");
}

// Unlike a stream, a file is read when the pack is written. Its size is noted when it is added,
// because the table is laid out from it; here 2 bytes were noted and 3 are found, so the write has
// to fail.
TEST_F(PackFileTest, WriteAllFailsWhenASourceFileChangedSize) {
  WriteBytes(dir_.File("a.bin"), {'a', 'b'});
  PackFile pack;
  ASSERT_EQ(pack.BeginBuild(4), ResultOk);
  ASSERT_EQ(pack.AddFile(dir_.File("a.bin").c_str()), ResultOk);
  WriteBytes(dir_.File("a.bin"), {'a', 'b', 'c'});
  EXPECT_EQ(pack.WriteAll(Path().c_str()), ResultBadRecordSize);
}

// Walks one object through its states: adding or writing before BeginBuild is refused, a refused
// BeginBuild(0) doesn't block a proper one, and Close returns to idle with no entries.
TEST_F(PackFileTest, BuilderStatesAndRefusals) {
  MemoryFile m;
  ASSERT_EQ(m.Allocate(1), ResultOk);
  PackFile pack;
  EXPECT_EQ(pack.AddStream("a", &m), ResultWrongState) << "not building";
  EXPECT_EQ(pack.BeginWrite(Path().c_str()), ResultWrongState);
  EXPECT_EQ(pack.WriteNext(nullptr, nullptr), ResultWrongState);
  EXPECT_EQ(pack.BeginBuild(0), ResultBadArgument);
  ASSERT_EQ(pack.BeginBuild(2), ResultOk);
  EXPECT_EQ(pack.BeginWrite(Path().c_str()), ResultNoData) << "nothing to write";
  EXPECT_EQ(pack.AddStream(nullptr, &m), ResultNullArgument);
  EXPECT_EQ(pack.AddStream("a", nullptr), ResultNullArgument);
  EXPECT_EQ(pack.AddFile(dir_.File("missing.bin").c_str()), ResultOpenFailed);
  // A name the reader would refuse is refused here already.
  EXPECT_EQ(pack.AddStream(std::string(260, 'n').c_str(), &m), ResultBadArgument);
  // None of the refused adds may leave a partial entry behind.
  EXPECT_EQ(pack.GetCount(), 0);
  // 259 characters and the NUL make 260 bytes, the longest name that the reader accepts.
  ASSERT_EQ(pack.AddStream(std::string(259, 'n').c_str(), &m), ResultOk);
  ASSERT_EQ(pack.WriteAll(Path().c_str()), ResultOk);
  // WriteAll has already written the last entry, so a further step finds nothing to do.
  EXPECT_EQ(pack.WriteNext(nullptr, nullptr), ResultAllWritten);
  EXPECT_EQ(pack.Close(), ResultOk);
  EXPECT_EQ(pack.GetState(), PackFile::StateIdle);
  EXPECT_EQ(pack.GetCount(), 0);
}

// A Shift-JIS name whose trail byte is 0x5C ('\'): the folder cut must not
// land inside the character.
TEST_F(PackFileTest, EntryNameKeepsADoubleByteCharacterWithABackslashTrail) {
  // 表.bmp
  const std::string name = "\x95\x5c.bmp";
  MemoryFile m;
  ASSERT_EQ(m.Allocate(2), ResultOk);
  std::memcpy(m.GetData(), "ok", 2);
  const std::string enginePath = dir_.path() + "/" + name;
  // The file is created from the same path bytes that AddFile gets below, so both calls have to
  // interpret the double-byte name alike.
  ASSERT_EQ(m.SaveToFile(enginePath.c_str(), 2), ResultOk);

  PackFile pack;
  ASSERT_EQ(pack.BeginBuild(1), ResultOk);
  ASSERT_EQ(pack.AddFile(enginePath.c_str()), ResultOk);
  // Searching bytewise for the last backslash would find the trail byte at index 1 and leave only
  // ".bmp".
  EXPECT_STREQ(pack.EntryName(0), name.c_str());
}

}  // namespace
