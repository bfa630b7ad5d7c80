// The picture container: a container cut from a PNG made here by hand (zlib
// and a CRC, no libpng) loads and rebuilds into exactly that PNG; what our
// writer makes reads back pixel for pixel; damaged containers fail cleanly.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/memory_file.h"
#include "graphics/display.h"
#include "graphics/qim_codec.h"
#include "graphics_fixture.h"
#include "support/temp_dir.h"

namespace {

using gfx_test::At16;
using gfx_test::At32;
using Bytes = std::vector<uint8_t>;

// A whole empty chunk: four zero length bytes, the type, and the CRC of the type alone. Every cut
// or check at the end of a PNG below counts on its being 12 bytes.
const Bytes kIend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// PNG stores its integers with the high byte first, so the shifts run 24, 16, 8, 0: 3 goes in as
// 00 00 00 03.
void PutBe32(Bytes* b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b->push_back(static_cast<uint8_t>(v >> shift));
}
// Overwrites four bytes in place and does not grow the vector, so at + 3 must already be inside
// it.
void SetBe32(Bytes* b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) (*b)[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (24 - 8 * k));
}
// The inner call with a null buffer returns zlib's starting value; the outer one runs the bytes
// through it. This is the CRC that PNG chunks carry.
uint32_t Crc(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), p, static_cast<uInt>(n)));
}

// The length counts the data alone, while the CRC covers type and data but not the length. Exactly
// four characters of type are read.
void Chunk(Bytes* png, const char* type, const Bytes& data) {
  PutBe32(png, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png->insert(png->end(), typed.begin(), typed.end());
  PutBe32(png, Crc(typed.data(), typed.size()));
}

// The tests fill this by position in braces, so the order of the fields matters. idatPieces is a
// divisor in MakePng and must be at least 1.
struct HandPng {
  int width = 0, height = 0;
  Bytes channels;                     // width × height × 4, top row first
  int idatPieces = 1;                 // the compressed stream split over this many IDATs
  std::vector<std::string> textBefore;  // tEXt chunks between IHDR and IDAT
  std::vector<std::string> textAfter;   // and between the last IDAT and IEND
};

// An 8-bit RGBA PNG written by hand: filter 0 on every row, zlib's compress.
Bytes MakePng(const HandPng& p) {
  Bytes raw;
  for (int y = 0; y < p.height; ++y) {
    // Each PNG row starts with its filter number, so a row takes width × 4 + 1 bytes: 13 for a
    // width of 3.
    raw.push_back(0);
    const auto row = p.channels.begin() + static_cast<long>(y) * p.width * 4;
    raw.insert(raw.end(), row, row + p.width * 4);
  }
  // compressBound gives the worst case for this input. compress2 then stores the real length in
  // zlen, and the buffer is trimmed to it so that no spare bytes reach the IDATs.
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  Bytes z(zlen);
  EXPECT_EQ(compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  z.resize(zlen);

  Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
  Bytes ihdr;
  PutBe32(&ihdr, static_cast<uint32_t>(p.width));
  PutBe32(&ihdr, static_cast<uint32_t>(p.height));
  // Bit depth 8, colour type 6 (RGBA), then compression 0, filter method 0 and no interlacing.
  // With the two sizes this makes IHDR's 13 bytes.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(&png, "IHDR", ihdr);
  for (const std::string& t : p.textBefore) Chunk(&png, "tEXt", Bytes(t.begin(), t.end()));
  // Rounds up so that the pieces cover the whole stream: 31 bytes in 3 pieces gives 11, 11 and 9.
  // Rounding down would leave a fourth piece of 1 byte.
  const size_t piece = (z.size() + static_cast<size_t>(p.idatPieces) - 1) / static_cast<size_t>(p.idatPieces);
  for (size_t at = 0; at < z.size(); at += piece)
    Chunk(&png, "IDAT", Bytes(z.begin() + static_cast<long>(at),
                              z.begin() + static_cast<long>(std::min(z.size(), at + piece))));
  for (const std::string& t : p.textAfter) Chunk(&png, "tEXt", Bytes(t.begin(), t.end()));
  png.insert(png.end(), kIend.begin(), kIend.end());
  return png;
}

// The container by its layout: magic, IHDR's data and CRC with the first
// IDAT's length (PNG bytes 16..36), the stream from that IDAT's data up to
// IEND, one byte that readers ignore.
Bytes CutContainer(const Bytes& png, uint8_t last) {
  Bytes c = {'Q', 'I', 'M', 'G'};
  // PNG byte 16 follows the 8-byte signature and IHDR's length and type. The 21 bytes are 13 of
  // data, 4 of CRC and 4 of IDAT length, and land at container bytes 4 to 24.
  c.insert(c.end(), png.begin() + 16, png.begin() + 37);
  // Bytes 37 to 40, the first IDAT's type, are dropped, so this fits only a PNG whose IDAT
  // directly follows IHDR. Later chunks keep their length and type, and the last CRC before IEND
  // stays.
  c.insert(c.end(), png.begin() + 41, png.end() - 12);
  c.push_back(last);
  return c;
}

// After editing IHDR's data inside a container.
void FixIhdrCrc(Bytes* c) {
  // The container leaves out the chunk type, but the CRC covers it, so it is put back in front of
  // the 13 data bytes. The result goes to byte 17, right after them.
  Bytes typed = {'I', 'H', 'D', 'R'};
  typed.insert(typed.end(), c->begin() + 4, c->begin() + 17);
  SetBe32(c, 17, Crc(typed.data(), typed.size()));
}

using gfx_test::FillStream;

// Copies from the start of the buffer wherever the stream's position is; n must not exceed what
// the file holds.
Bytes Contents(MemoryFile* m, size_t n) { return Bytes(m->GetData(), m->GetData() + n); }

// Binary mode keeps line-end bytes as they are. A file that can't be opened gives an empty vector,
// which the size checks then report.
Bytes ReadDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A deterministic scramble, so the pixels hardly compress.
Bytes Noise(size_t n, uint32_t seed) {
  // Each step multiplies and adds modulo 2^32 and keeps the top byte, as the low bits of such a
  // sequence repeat quickly. The same seed gives the same bytes on every run.
  Bytes b(n);
  for (uint8_t& v : b) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<uint8_t>(seed >> 24);
  }
  return b;
}

class QimCodecTest : public gfx_test::CodecFixture {
 protected:
  // Wraps the bytes in a fresh memory file set to its start, so one load can't depend on where an
  // earlier one stopped.
  ResultCode Load(Surface* s, const Bytes& file) {
    MemoryFile m;
    FillStream(&m, file);
    return codec_.LoadFromStream(s, &m);
  }

  QimCodec codec_;
};

// Channel bytes (blue, green, red, top) of a 3 × 2 picture.
const Bytes kChannels3x2 = {0x01, 0x02, 0x03, 0x00, 0x10, 0x20, 0x30, 0x7F, 0xFF, 0x00, 0xFF, 0x00,
                            0xAA, 0xBB, 0xCC, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x55, 0x66, 0x77, 0x88};

// The first byte of a group becomes the lowest of the pixel: 10 20 30 7F, pixel 1 of kChannels3x2,
// gives 0x7F302010.
uint32_t PixelOf(const Bytes& channels, size_t k) {
  return static_cast<uint32_t>(channels[4 * k + 3]) << 24 | static_cast<uint32_t>(channels[4 * k + 2]) << 16 |
         static_cast<uint32_t>(channels[4 * k + 1]) << 8 | channels[4 * k];
}

TEST_F(QimCodecTest, AContainerCutFromAHandMadePngLoadsAndRebuildsIntoIt) {
  struct Case {
    const char* name;
    HandPng png;
  };
  // The explicit 10 keeps the zero byte between the tEXt keyword and its text, which a plain C
  // string would end at. Split IDATs and a trailing chunk show that everything after the first
  // IDAT's header is carried over as it stands.
  const Case cases[] = {
      {"one IDAT", {3, 2, kChannels3x2, 1, {}, {}}},
      {"three IDATs and a trailing tEXt", {3, 2, kChannels3x2, 3, {}, {std::string("Comment\0hi", 10)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes png = MakePng(c.png);
    // A last byte other than 0 shows that rebuilding ignores it.
    const Bytes container = CutContainer(png, 0x5A);
    // The cut drops 32 bytes: signature 8, IHDR's length and type 8, the IDAT type 4 and IEND 12.
    // It adds the 4-byte magic and 1 last byte, hence 27 fewer.
    ASSERT_EQ(container.size(), png.size() - 27);

    MemoryFile rebuilt;
    ASSERT_EQ(QimCodec::RebuildPng(container.data(), container.size(), &rebuilt), ResultOk);
    // Checked before the contents, as Contents would otherwise read png.size() bytes from a file
    // that might be shorter.
    ASSERT_EQ(static_cast<size_t>(rebuilt.GetSize()), container.size() + 27);
    EXPECT_EQ(Contents(&rebuilt, png.size()), png);
    EXPECT_EQ(Bytes(rebuilt.GetData() + rebuilt.GetSize() - 12, rebuilt.GetData() + rebuilt.GetSize()), kIend);
    // The rebuilt file is handed back rewound, ready to be read from its first byte.
    EXPECT_EQ(rebuilt.GetPosition(), 0);

    // The surface is not given a size here; the load has to create it as 3 × 2.
    Surface* s = display32_.CreateSurface(SurfaceKindMemory);
    ASSERT_EQ(Load(s, container), ResultOk);
    ASSERT_EQ(s->GetWidth(), 3);
    ASSERT_EQ(s->GetHeight(), 2);
    for (size_t k = 0; k < 6; ++k)
      EXPECT_EQ(At32(s, static_cast<int>(k % 3), static_cast<int>(k / 3)), PixelOf(kChannels3x2, k)) << k;

    // Our writer's half cuts the same container out of the same PNG.
    MemoryFile cut;
    ASSERT_EQ(QimCodec::ContainerFromPng(png.data(), png.size(), &cut), ResultOk);
    // After the cut the position stands at the end of what was written, so it gives the
    // container's length.
    ASSERT_EQ(cut.GetPosition(), static_cast<int>(container.size()));
    Bytes expected = container;
    // The writer puts 0 in the ignored last byte, where the container above has 0x5A.
    expected.back() = 0;
    EXPECT_EQ(Contents(&cut, container.size()), expected);
  }
}

TEST_F(QimCodecTest, TheWriterOnlyCutsStreamsTheReaderCanRebuild) {
  const Bytes good = MakePng({3, 2, kChannels3x2, 1, {}, {}});
  Bytes noEnd = good;
  noEnd.resize(noEnd.size() - 12);
  Bytes notPng = good;
  // Byte 1 is the P of the PNG signature.
  notPng[1] = 'Q';
  struct Case {
    const char* name;
    Bytes png;
  };
  // A container has no room for a chunk type before the first stream, so a tEXt there would come
  // back labelled as IDAT. The 50-byte case ends a few bytes into the IDAT's data.
  const Case cases[] = {
      {"a chunk between IHDR and IDAT", MakePng({3, 2, kChannels3x2, 1, {std::string("Title\0x", 7)}, {}})},
      {"no IEND", noEnd},
      {"no signature", notPng},
      {"too short", Bytes(good.begin(), good.begin() + 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile out;
    EXPECT_EQ(QimCodec::ContainerFromPng(c.png.data(), c.png.size(), &out), ResultBadHeader);
  }
}

TEST_F(QimCodecTest, WrittenPicturesReadBackWithEveryPixelAndTopByte) {
  brisel_test::TempDir dir;
  struct Case {
    const char* name;
    int width, height;
    SurfaceKind kind;
  };
  // Noise does not compress, so the larger picture outgrows the stream's
  // first allocation.
  const Case cases[] = {
      {"small memory canvas", 3, 2, SurfaceKindMemory},
      {"noisy DIB canvas", 61, 64, SurfaceKindDib},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = display32_.CreateCanvas(c.kind);
    ASSERT_EQ(canvas->Create(c.width, c.height), ResultOk);
    // All four bytes of each pixel are noise, so a lost or forced top byte shows up as a mismatch.
    const Bytes noise = Noise(static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4, 7);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        At32(canvas, x, y) = PixelOf(noise, static_cast<size_t>(y) * static_cast<size_t>(c.width) +
                                                static_cast<size_t>(x));

    MemoryFile png;
    ASSERT_EQ(codec_.SaveToStream(&png, canvas), ResultOk);
    // Writing leaves the position at the end, so this is the length of the PNG, which the file on
    // disk must undercut by 27.
    const int pngBytes = png.GetPosition();
    ASSERT_EQ(codec_.SaveToFile(dir.File(c.name).c_str(), canvas), ResultOk);
    // The name was given without an extension, and the file is expected under that name with .qim
    // added.
    const Bytes file = ReadDisk(dir.File(c.name) + ".qim");
    ASSERT_EQ(static_cast<int>(file.size()), pngBytes - 27);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "QIMG");

    Surface* back = display32_.CreateSurface(SurfaceKindMemory);
    ASSERT_EQ(codec_.LoadFromFile(back, (dir.File(c.name) + ".qim").c_str()), ResultOk);
    ASSERT_EQ(back->GetWidth(), c.width);
    ASSERT_EQ(back->GetHeight(), c.height);
    // Counted rather than checked one by one, so a broken 61 × 64 picture gives one failure and
    // not up to 3904.
    int mismatches = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) mismatches += At32(back, x, y) != At32(canvas, x, y);
    EXPECT_EQ(mismatches, 0);

    int width = 0, height = 0;
    MemoryFile m;
    FillStream(&m, file);
    ASSERT_EQ(codec_.ReadSize(&width, &height, &m), ResultOk);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  // A name with an extension keeps it.
  Canvas* canvas = display32_.CreateCanvas(SurfaceKindMemory);
  ASSERT_EQ(canvas->Create(2, 2), ResultOk);
  ASSERT_EQ(codec_.SaveToFile(dir.File("pic.dat").c_str(), canvas), ResultOk);
  EXPECT_TRUE(std::filesystem::exists(dir.File("pic.dat")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("pic.dat.qim")));
}

TEST_F(QimCodecTest, A16BitDisplayGetsDitheredRowsAtTheCanvasPitch) {
  // 5 wide: the DIB canvas keeps rows 8 pixels apart. Top row white, then
  // black, then pure red, green and blue.
  Bytes channels;
  // The white row has top byte 0 and the black row 0xFF, so a conversion that let the top byte
  // into the colour would fail.
  for (int x = 0; x < 5; ++x) channels.insert(channels.end(), {0xFF, 0xFF, 0xFF, 0x00});
  for (int x = 0; x < 5; ++x) channels.insert(channels.end(), {0x00, 0x00, 0x00, 0xFF});
  for (int x = 0; x < 5; ++x)
    channels.insert(channels.end(), {x == 2 ? uint8_t{0xFF} : uint8_t{0}, x == 1 ? uint8_t{0xFF} : uint8_t{0},
                                     x == 0 ? uint8_t{0xFF} : uint8_t{0}, 0x00});
  const Bytes container = CutContainer(MakePng({5, 3, channels, 1, {}, {}}), 0);
  Canvas* canvas = display16_.CreateCanvas(SurfaceKindDib);
  ASSERT_EQ(Load(canvas, container), ResultOk);
  ASSERT_EQ(canvas->GetPitch(), 8);
  // Full white and full black must come through dithering unchanged at every x. 0x7FFF is 31 in
  // each of the three 5-bit fields.
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(At16(canvas, x, 0), 0x7FFF) << x;
    EXPECT_EQ(At16(canvas, x, 1), 0x0000) << x;
  }
  EXPECT_EQ(At16(canvas, 0, 2), 0x7C00);
  EXPECT_EQ(At16(canvas, 1, 2), 0x03E0);
  EXPECT_EQ(At16(canvas, 2, 2), 0x001F);

  uint16_t out[3] = {};
  // Offset 40 skips two rows of 5 pixels × 4 bytes and lands on the red, green and blue row. In
  // 565 green has 6 bits, hence 0x07E0 where the 555 canvas holds 0x03E0.
  ASSERT_EQ(codec_.Convert32To565(out, 3, 1, channels.data() + 40, 5, 1), ResultOk);
  EXPECT_EQ(out[0], 0xF800);
  EXPECT_EQ(out[1], 0x07E0);
  EXPECT_EQ(out[2], 0x001F);
}

TEST_F(QimCodecTest, DamagedContainersFailAndLeaveNoPixels) {
  Bytes channels = Noise(8 * 8 * 4, 3);
  const Bytes good = CutContainer(MakePng({8, 8, channels, 1, {}, {}}), 0);
  struct Case {
    const char* name;
    void (*damage)(Bytes*);
    ResultCode result;  // -1: any nonzero code
  };
  // Container offsets used below: 4 width, 8 height, 12 bit depth, 13 colour type, 16 interlace,
  // 17 IHDR's CRC, 21 the first IDAT's length, 25 its data.
  const Case cases[] = {
      {"cut in half", [](Bytes* c) { c->resize(c->size() / 2); }, -1},
      {"IDAT's CRC cut off", [](Bytes* c) { c->erase(c->end() - 3, c->end()); }, -1},
      {"bad IHDR CRC", [](Bytes* c) { (*c)[18] ^= 0x40; }, -1},
      {"bad IDAT data", [](Bytes* c) { (*c)[40] ^= 0x01; }, -1},
      {"IDAT length past the end", [](Bytes* c) { SetBe32(c, 21, 0x7FFFFFF0u); }, -1},
      {"shorter than the header", [](Bytes* c) { c->resize(25); }, ResultBadHeader},
      {"only the magic", [](Bytes* c) { c->resize(4); }, ResultBadHeader},
      {"16-bit channels",
       [](Bytes* c) {
         (*c)[12] = 16;
         // Without a fresh CRC the load could fail for the checksum, and the case would say
         // nothing about the bit depth. The same holds for the header edits below.
         FixIhdrCrc(c);
       },
       ResultBadBitDepth},
      {"RGB without alpha",
       [](Bytes* c) {
         (*c)[13] = 2;
         FixIhdrCrc(c);
       },
       ResultBadBitDepth},
      {"palette",
       [](Bytes* c) {
         (*c)[13] = 3;
         FixIhdrCrc(c);
       },
       -1},
      {"interlaced",
       [](Bytes* c) {
         (*c)[16] = 1;
         FixIhdrCrc(c);
       },
       ResultNotSupported},
      {"huge width",
       [](Bytes* c) {
         SetBe32(c, 4, 0x00100000u);
         FixIhdrCrc(c);
       },
       -1},
      {"width over the cap",
       [](Bytes* c) {
         SetBe32(c, 4, 16385);
         FixIhdrCrc(c);
       },
       -1},
      {"16384 square from a few hundred bytes",
       [](Bytes* c) {
         // The rows would unpack to about 1 GiB, while deflate shrinks data by about 1032 to 1 at
         // best. The size can thus be refused from the container's length alone.
         SetBe32(c, 4, 16384);
         SetBe32(c, 8, 16384);
         FixIhdrCrc(c);
       },
       ResultBadHeader},
      {"zero height",
       [](Bytes* c) {
         SetBe32(c, 8, 0);
         FixIhdrCrc(c);
       },
       -1},
      {"taller than its data",
       [](Bytes* c) {
         // 4000 rows of 33 bytes need 132000 bytes, but the stream unpacks to the 264 of its 8
         // rows.
         SetBe32(c, 8, 4000);
         FixIhdrCrc(c);
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so the damage does not add up.
    Bytes file = good;
    c.damage(&file);
    // The surface had a picture before: it must not keep a half-decoded one.
    Surface* s = display32_.CreateSurface(SurfaceKindMemory);
    ASSERT_EQ(s->Create(4, 4), ResultOk);
    const ResultCode rc = Load(s, file);
    if (c.result == -1) EXPECT_NE(rc, ResultOk);
    else EXPECT_EQ(rc, c.result);
    // No flags and a null Lock mean that even the earlier 4 × 4 picture is gone after a failed
    // load.
    EXPECT_EQ(s->GetFlags(), SurfaceFlagsNone);
    EXPECT_EQ(s->Lock(), nullptr);

    // The 16-bit path must refuse the same files; here any error code will do.
    Surface* s16 = display16_.CreateSurface(SurfaceKindMemory);
    EXPECT_NE(Load(s16, file), ResultOk);
    EXPECT_EQ(s16->GetFlags(), SurfaceFlagsNone);
  }
  // The undamaged original loads, so each case above failed for its damage.
  Surface* s = display32_.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(Load(s, good), ResultOk);
  // Pixel 63 is the last of the 8 × 8, so the decode reached the end of the data.
  EXPECT_EQ(At32(s, 7, 7), PixelOf(channels, 63));
}

TEST_F(QimCodecTest, FilesWithoutTheMagicGoToTheBmpReader) {
  // A 1 × 1 24-bit BMP with a padded row.
  Bytes bmp(58, 0);
  // The BMP fields are little-endian, so setting the low byte is enough: pixel data at 54 (14 + 40
  // header bytes), width 1, height 1, 1 plane, 24 bits. The 3 colour bytes and 1 of padding make
  // up the 58.
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[10] = 54;
  bmp[14] = 40;
  bmp[18] = 1;
  bmp[22] = 1;
  bmp[26] = 1;
  bmp[28] = 24;
  // BMP stores blue, green, red, so these three bytes read back as 0x112233 with a zero top byte.
  bmp[54] = 0x33;
  bmp[55] = 0x22;
  bmp[56] = 0x11;
  Surface* s = display32_.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(Load(s, bmp), ResultOk);
  EXPECT_EQ(At32(s, 0, 0), 0x112233u);
  int width = 0, height = 0;
  MemoryFile m;
  FillStream(&m, bmp);
  ASSERT_EQ(codec_.ReadSize(&width, &height, &m), ResultOk);
  EXPECT_EQ(width, 1);

  Bytes other = bmp;
  // Three of the four magic letters match, which must not be enough. The bytes also replace BM, so
  // the BMP reader refuses the file; the two-byte file after it is shorter than the magic itself.
  std::memcpy(other.data(), "QIMX", 4);
  EXPECT_EQ(Load(s, other), ResultNotBmp);
  EXPECT_EQ(Load(s, Bytes{'Q', 'I'}), ResultNotBmp);
  brisel_test::TempDir dir;
  EXPECT_EQ(codec_.LoadFromFile(s, dir.File("missing").c_str()), ResultOpenFailed);
  // The null surface must be reported whether or not a file named x exists.
  EXPECT_EQ(codec_.LoadFromFile(nullptr, "x"), ResultNullArgument);
  EXPECT_EQ(codec_.LoadFromStream(s, nullptr), ResultNullArgument);
}

TEST_F(QimCodecTest, OnlyA32BitSurfaceWithPixelsCanBeWritten) {
  MemoryFile out;
  // Never given a size, so it has no pixels to write.
  Surface* none = display32_.CreateSurface(SurfaceKindMemory);
  EXPECT_EQ(codec_.SaveToStream(&out, none), ResultNotRegistered);
  Surface* s16 = display16_.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(s16->Create(2, 2), ResultOk);
  EXPECT_EQ(codec_.SaveToStream(&out, s16), ResultBadPixelFormat);
  // This surface would also be refused for its format; the expected code shows that the null
  // stream is noticed first.
  EXPECT_EQ(codec_.SaveToStream(nullptr, s16), ResultNullArgument);
  EXPECT_EQ(codec_.SaveToFile(nullptr, s16), ResultNullArgument);
  const uint32_t pixels[4] = {};
  // Called with raw pixels, so no surface vouches for the numbers: a last argument of 1 beside a 2
  // × 2 picture is refused, and so is a zero size.
  EXPECT_EQ(codec_.EncodePixels(&out, pixels, 2, 2, 1), ResultBadArgument);
  EXPECT_EQ(codec_.EncodePixels(&out, pixels, 0, 2, 2), ResultBadArgument);
}

}  // namespace
