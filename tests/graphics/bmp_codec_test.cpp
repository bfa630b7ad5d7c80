// The BMP reader and writer: headers, the two row strides, the conversions
// into every display format, the ordered dither, and refused files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/memory_file.h"
#include "graphics/bmp_codec.h"
#include "graphics/display.h"
#include "graphics_fixture.h"
#include "support/temp_dir.h"

namespace {

using gfx_test::At16;
using gfx_test::At32;
using gfx_test::Rgb;
using Bytes = std::vector<uint8_t>;

// Little-endian, as BMP fields are. The casts drop the bits above 15, so Put32 may pass its whole
// value for the low half. The vector must already reach at + 1, since operator[] does not grow it.
void Put16(Bytes* b, size_t at, uint32_t v) {
  (*b)[at] = static_cast<uint8_t>(v);
  (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low half first: 0x7FFFFFFF is stored as FF FF FF 7F.
void Put32(Bytes* b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}
// Puts the value together byte by byte, so it needs neither an aligned pointer nor a little-endian
// host. Each byte is widened before its shift; p[3] << 24 on a plain int could run into the sign
// bit.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A BMP whose stored rows are given as they lie in the file (bottom row
// first), each padded with 0xEE up to stride bytes.
Bytes MakeBmp(int width, int height, int bits, size_t stride, const std::vector<Bytes>& storedRows) {
  // 14 bytes of file header and 40 of info header. Fields that are not set below stay 0, among
  // them the compression at offset 30, where 0 means plain pixels.
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  // The pixel offset: rows start straight after the two headers.
  Put32(&b, 10, 54);
  Put32(&b, 14, 40);
  Put32(&b, 18, static_cast<uint32_t>(width));
  Put32(&b, 22, static_cast<uint32_t>(height));
  Put16(&b, 26, 1);
  Put16(&b, 28, static_cast<uint32_t>(bits));
  // resize fills a short row up to the stride and would cut a longer one. The filler is not zero,
  // so padding read as pixels shows up in the comparisons: a 9-byte row at stride 12 ends in three
  // 0xEE bytes.
  for (const Bytes& row : storedRows) {
    Bytes padded = row;
    padded.resize(stride, 0xEE);
    b.insert(b.end(), padded.begin(), padded.end());
  }
  // Has to follow the loop, because the size includes the rows: 54 + 2 * 9 = 72 for the tight 3 ×
  // 2 file.
  Put32(&b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

using gfx_test::FillStream;

// A worked example: 3 × 2, 24 bits, rows of 9 bytes.
const std::vector<Bytes> kRows3x2 = {
    {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23},  // bottom row
    {0x31, 0x32, 0x33, 0x41, 0x42, 0x43, 0x51, 0x52, 0x53},  // top row
};
// The same picture as a surface holds it, top row first. Stored bytes run blue, green, red, so 31
// 32 33 becomes 0x333231.
const std::vector<std::vector<uint32_t>> kPixels3x2 = {
    {0x333231, 0x434241, 0x535251},
    {0x030201, 0x131211, 0x232221},
};

// Tests build a file in memory with MakeBmp, pass it through Load or straight to the codec, and
// then look at the pixels or at the untouched surface.
class BmpCodecTest : public gfx_test::CodecFixture {
 protected:
  // Hands the new surface back through out even when the codec refuses the file, so a test can
  // check that the surface is still without pixels. -1 means that the display gave no surface and
  // the codec was not called.
  ResultCode Load(Display* display, const Bytes& file, Surface** out, SurfaceKind kind = SurfaceKindMemory) {
    *out = display->CreateSurface(kind);
    if (*out == nullptr) return -1;
    MemoryFile m;
    FillStream(&m, file);
    return codec_.LoadFromStream(*out, &m);
  }

  // GoogleTest builds a new fixture for each test, but the cases looped over inside one test share
  // this codec, so a refused file must not affect the next one.
  BmpCodec codec_;
};

// A row is 800 * 3 = 2400 bytes, already a multiple of 4 and so without padding. The file is 54 +
// 2400 * 450 = 1080054 bytes.
TEST_F(BmpCodecTest, SavesAThumbnailBottomRowFirstAndLoadsItBack) {
  Canvas* canvas = display32_.CreateCanvas(SurfaceKindMemory);
  ASSERT_EQ(canvas->Create(800, 450), ResultOk);
  // Red follows x, green follows y and blue their sum, so swapped channels, mirrored columns or
  // flipped rows change the values. The 0xAB on top is there to be lost on the way through the
  // file.
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 800; ++x)
      At32(canvas, x, y) = 0xAB000000u | Rgb(static_cast<uint32_t>(x & 0xFF), static_cast<uint32_t>(y & 0xFF),
                                             static_cast<uint32_t>((x + y) & 0xFF));

  MemoryFile out;
  ASSERT_EQ(codec_.SaveToStream(&out, canvas), ResultOk);
  // Saving leaves the position behind the last byte written, which is why the stream is rewound
  // before it is loaded below.
  ASSERT_EQ(out.GetPosition(), 1080054);
  const uint8_t* f = out.GetData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f), 2), "BM");
  EXPECT_EQ(Get32(f + 2), 1080054u);
  EXPECT_EQ(Get32(f + 10), 54u);
  EXPECT_EQ(Get32(f + 14), 40u);
  EXPECT_EQ(Get32(f + 18), 800u);
  EXPECT_EQ(Get32(f + 22), 450u);
  EXPECT_EQ(f[28], 24);
  EXPECT_EQ(Get32(f + 30), 0u);
  // First stored row: the canvas's bottom row (y = 449), blue green red.
  EXPECT_EQ(f[54 + 0], (449 + 0) & 0xFF);
  // Green is y: 449 & 0xFF = 193. Red, in the next byte, is x = 0.
  EXPECT_EQ(f[54 + 1], 449 & 0xFF);
  EXPECT_EQ(f[54 + 2], 0);
  // Pixel 7 of the same row begins 21 bytes in; its blue is (449 + 7) & 0xFF = 200.
  EXPECT_EQ(f[54 + 3 * 7 + 0], (449 + 7) & 0xFF);
  EXPECT_EQ(f[54 + 3 * 7 + 2], 7);
  // Last stored row: the top row.
  const uint8_t* top = f + 54 + 2400 * 449;
  // Column 5 of row 0: blue 5 + 0, green 0, red 5.
  EXPECT_EQ(top[3 * 5 + 0], 5);
  EXPECT_EQ(top[3 * 5 + 1], 0);
  EXPECT_EQ(top[3 * 5 + 2], 5);

  Surface* back = display32_.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(out.Seek(0), ResultOk);
  ASSERT_EQ(codec_.LoadFromStream(back, &out), ResultOk);
  ASSERT_EQ(back->GetWidth(), 800);
  ASSERT_EQ(back->GetHeight(), 450);
  // The top byte is not kept; everything else is.
  int mismatches = 0;
  // Counting the differences keeps a failure down to one message instead of as many as 360000.
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 800; ++x) mismatches += At32(back, x, y) != (At32(canvas, x, y) & 0xFFFFFF);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(BmpCodecTest, SaveToFileAddsTheExtensionOnlyToANameWithoutOne) {
  brisel_test::TempDir dir;
  // The dot in the directory name must not pass for an extension: old.d/thumb still has to get
  // .bmp. So the search for a dot may only cover what follows the last separator, and a backslash
  // counts as a separator as well.
  std::filesystem::create_directory(dir.File("old.d"));
  Surface* s = display32_.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(s->Create(3, 2), ResultOk);
  struct Case {
    std::string given, written;
  };
  const Case cases[] = {
      {"thumb", "thumb.bmp"},
      {"thumb.dat", "thumb.dat"},
      {"old.d/thumb", "old.d/thumb.bmp"},
      {"old.d\\thumb2", "old.d/thumb2.bmp"},
      {"old.d/thumb3.bmp", "old.d/thumb3.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_EQ(codec_.SaveToFile(dir.File(c.given).c_str(), s), ResultOk);
    // Three pixels take 9 bytes, padded to 12, in two rows: 78 bytes in all. file_size throws when
    // the file does not exist, so a file written under a wrong name fails here too.
    EXPECT_EQ(std::filesystem::file_size(dir.File(c.written)), 54u + 12u * 2u);
  }
  EXPECT_EQ(codec_.SaveToFile(nullptr, s), ResultNullArgument);
  EXPECT_EQ(codec_.SaveToFile(dir.File("x").c_str(), nullptr), ResultNullArgument);
}

// Nothing in the headers tells the two strides apart except the file size field, so the amount of
// pixel data has to decide. At 3 × 2 and 24 bits the padded form needs 24 bytes and the tight one
// 18.
TEST_F(BmpCodecTest, RowsAreReadWithWhicheverStrideTheFileHasRoomFor) {
  struct Case {
    const char* name;
    Bytes file;
    ResultCode result;
    std::vector<std::vector<uint32_t>> pixels;
  };
  // Leaves 17 pixel bytes, one fewer than even the tight stride needs. The size field still says
  // 72.
  Bytes tooShort = MakeBmp(3, 2, 24, 9, kRows3x2);
  tooShort.pop_back();
  // In the 16-bit rows each pixel is little-endian 555: 10 42 is 0x4210, fields (16, 16, 16), and
  // 16 widens to 16 << 3 | 16 >> 2 = 132 = 0x84. The row stored first comes out as the second row
  // of pixels.
  const Case cases[] = {
      {"unpadded 24-bit", MakeBmp(3, 2, 24, 9, kRows3x2), ResultOk, kPixels3x2},
      {"padded 24-bit", MakeBmp(3, 2, 24, 12, kRows3x2), ResultOk, kPixels3x2},
      // 16 bits, width 3: 6 bytes of pixels, padded to 8.
      {"padded odd-width 16-bit",
       MakeBmp(3, 2, 16, 8, {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {0xFF, 0x7F, 0x00, 0x00, 0x10, 0x42}}),
       ResultOk,
       {{0xFFFFFF, 0x000000, 0x848484}, {0xFF0000, 0x00FF00, 0x0000FF}}},
      {"unpadded odd-width 16-bit",
       MakeBmp(3, 2, 16, 6, {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {0xFF, 0x7F, 0x00, 0x00, 0x10, 0x42}}),
       ResultOk,
       {{0xFFFFFF, 0x000000, 0x848484}, {0xFF0000, 0x00FF00, 0x0000FF}}},
      {"short of either stride", tooShort, ResultBadHeader, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface* s = nullptr;
    ASSERT_EQ(Load(&display32_, c.file, &s), c.result);
    // The namespace is spelled out because Get32 on its own is the byte reader at the top. A
    // refused file must leave the surface without flags, as it was created.
    if (c.result == ResultOk) EXPECT_EQ(gfx_test::Get32(s), c.pixels);
    else EXPECT_EQ(s->GetFlags(), SurfaceFlagsNone);
  }
}

// Three row lengths meet here: 10 bytes of pixels, 12 in the file and 16 on the canvas. Stepping
// the canvas by the file's stride would put its second row in the wrong place.
TEST_F(BmpCodecTest, SixteenBitPixelsReachA16BitDibCanvasAtItsPitch) {
  // 5 wide: a DIB canvas keeps rows 8 pixels apart. Bit 15 set in one pixel.
  const Bytes file = MakeBmp(5, 2, 16, 12,
                             {{0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                              {0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0xFC, 0xE0, 0x03, 0x01, 0x00}});
  Canvas* canvas = display16_.CreateCanvas(SurfaceKindDib);
  MemoryFile m;
  FillStream(&m, file);
  ASSERT_EQ(codec_.LoadFromStream(canvas, &m), ResultOk);
  // The pitch is counted in pixels: 8 of them for a width of 5.
  ASSERT_EQ(canvas->GetPitch(), 8);
  EXPECT_EQ(At16(canvas, 0, 0), 0x7FFF);
  EXPECT_EQ(At16(canvas, 1, 0), 0x7FFF);  // 0xFFFF loses bit 15
  EXPECT_EQ(At16(canvas, 2, 0), 0x7C00);  // 0xFC00 likewise
  EXPECT_EQ(At16(canvas, 3, 0), 0x03E0);
  EXPECT_EQ(At16(canvas, 4, 0), 0x0001);
  // Row 1 comes from the row stored first; finding 0x001F at column 1 shows that both row steps
  // were right.
  EXPECT_EQ(At16(canvas, 0, 1), 0x0000);
  EXPECT_EQ(At16(canvas, 1, 1), 0x001F);

  // The same bit on a 32-bit display must stay inside the expansion table.
  Surface* s = nullptr;
  ASSERT_EQ(Load(&display32_, file, &s), ResultOk);
  // On this display the pixels are widened, not copied: 0xFFFF counts as 0x7FFF and gives white,
  // 0xFC00 as 0x7C00 and gives pure red.
  EXPECT_EQ(At32(s, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(At32(s, 2, 0), 0xFF0000u);
  EXPECT_EQ(At32(s, 4, 0), 0x000008u);  // 1 widened: 1 << 3 | 1 >> 2
}

// Red and blue keep their five bits, and green g becomes g << 1 | g >> 4. 0x0200 has green 16,
// which gives 33 and so 0x0420; 0x01E0 has green 15, which gives 30 and so 0x03C0. The last value
// also loses its bit 15.
TEST_F(BmpCodecTest, SixteenBitPixelsBecomeRgb565WithGreensTopBitRepeated) {
  const uint16_t stored[] = {0x7FFF, 0x7C00, 0x03E0, 0x0200, 0x01E0, 0x801F};
  const uint16_t expected[] = {0xFFFF, 0xF800, 0x07E0, 0x0420, 0x03C0, 0x001F};
  uint16_t out[6] = {};
  // The 12 is the length of the source row in bytes: six pixels of two bytes.
  ASSERT_EQ(codec_.ConvertPixels(PixelFormatRgb565, out, 6, 1, 16, stored, 12, 6, 1), ResultOk);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], expected[k]) << "pixel " << k;
}

// The fractions in the cases are rounded down to eighths for five bits and to quarters for six:
// 31·12/255 = 1.46 counts as 1 and 3/8, 63·12/255 = 2.96 as 2 and 3/4. Black and white leave no
// remainder and must come out unchanged at all sixteen positions; rounding 31 up would spill into
// the next field.
TEST_F(BmpCodecTest, TwentyFourBitPixelsAreDitheredOnAFourByFourCell) {
  // A 4 × 4 picture of one grey value v, converted to 555 and 565: each
  // channel's reduced value at column j, destination row i.
  struct Case {
    uint8_t v;
    uint32_t (*five)(int j, int i);
    uint32_t (*six)(int j, int i);
  };
  const Case cases[] = {
      // 31·12/255 = 1 and 3/8 left over: up only where j and i are both even.
      // 63·12/255 = 2 and 3/4: up where j and i have the same parity.
      {12, [](int j, int i) -> uint32_t { return (j % 2 == 0 && i % 2 == 0) ? 2 : 1; },
       [](int j, int i) -> uint32_t { return (j % 2 == i % 2) ? 3 : 2; }},
      // 31·132/255 = 16 with nothing left: 16 everywhere. 63·132/255 = 32
      // and 2/4: up at one position of four.
      {132, [](int, int) -> uint32_t { return 16; },
       [](int j, int i) -> uint32_t { return (j % 2 == 0 && i % 2 == 0) ? 33 : 32; }},
      {255, [](int, int) -> uint32_t { return 31; }, [](int, int) -> uint32_t { return 63; }},
      {0, [](int, int) -> uint32_t { return 0; }, [](int, int) -> uint32_t { return 0; }},
      // 7/8 over 0 (5 bits): up everywhere but at odd columns of even rows.
      // 3/4 over 1 (6 bits): up where j and i have the same parity.
      {8, [](int j, int i) -> uint32_t { return (j % 2 == 1 && i % 2 == 0) ? 0 : 1; },
       [](int j, int i) -> uint32_t { return (j % 2 == i % 2) ? 2 : 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << int(c.v));
    // Four pixels of three equal bytes make a 12-byte row, which needs no padding.
    std::vector<uint8_t> rows(4 * 12, c.v);
    uint16_t out555[16] = {};
    uint16_t out565[16] = {};
    ASSERT_EQ(codec_.Bmp24To555(out555, 4, 4, rows.data(), 12, 4, 4), ResultOk);
    ASSERT_EQ(codec_.Bmp24To565(out565, 4, 4, rows.data(), 12, 4, 4), ResultOk);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(testing::Message() << "j " << j << " i " << i);
        // Red and blue have five bits in both formats, so they share one expected value and only
        // green differs in 565. For v = 12 at (0, 0), five is 2 and six is 3: 0x0842 and 0x1062.
        const uint32_t five = c.five(j, i);
        EXPECT_EQ(out555[i * 4 + j], five << 10 | five << 5 | five);
        EXPECT_EQ(out565[i * 4 + j], five << 11 | c.six(j, i) << 5 | five);
      }
    }
  }
}

TEST_F(BmpCodecTest, DitheredLoadOnA16BitDisplayKeepsTheStoredOrder) {
  // Red in the top row, blue in the bottom row; full channels need no dither.
  Surface* s = nullptr;
  // Six bytes of pixels and two of padding per row. The row given first is blue, because blue is
  // the first byte of a pixel, and it belongs at the bottom.
  ASSERT_EQ(Load(&display16_, MakeBmp(2, 2, 24, 8, {{0xFF, 0, 0, 0xFF, 0, 0}, {0, 0, 0xFF, 0, 0, 0xFF}}), &s),
            ResultOk);
  EXPECT_EQ(At16(s, 0, 0), 0x7C00);
  EXPECT_EQ(At16(s, 1, 0), 0x7C00);
  EXPECT_EQ(At16(s, 0, 1), 0x001F);
}

// Each case spoils one thing in a good file. The signature is looked at first: one byte is refused
// as no BMP, while 40 bytes that begin with BM are refused for the header. A height of 16384
// passes the size limit and fails only for want of data, whereas a width of 16385 already breaks
// the limit.
TEST_F(BmpCodecTest, DamagedOrUnsupportedHeadersAreRefusedWithoutTouchingPixels) {
  const Bytes good = MakeBmp(3, 2, 24, 12, kRows3x2);
  struct Case {
    const char* name;
    void (*damage)(Bytes*);
    ResultCode result;
  };
  const Case cases[] = {
      {"BA", [](Bytes* b) { (*b)[1] = 'A'; }, ResultNotBmp},
      {"8 bits", [](Bytes* b) { Put16(b, 28, 8); }, ResultBadBitDepth},
      {"32 bits", [](Bytes* b) { Put16(b, 28, 32); }, ResultBadBitDepth},
      {"bit fields", [](Bytes* b) { Put32(b, 30, 3); }, ResultBadBitDepth},
      {"run lengths", [](Bytes* b) { Put32(b, 30, 1); }, ResultBadBitDepth},
      {"negative height", [](Bytes* b) { Put32(b, 22, static_cast<uint32_t>(-2)); }, ResultBadBitDepth},
      {"zero width", [](Bytes* b) { Put32(b, 18, 0); }, ResultBadBitDepth},
      {"huge width", [](Bytes* b) { Put32(b, 18, 0x7FFFFFFF); }, ResultBadBitDepth},
      {"width over the cap", [](Bytes* b) { Put32(b, 18, 16385); }, ResultBadBitDepth},
      {"huge offset", [](Bytes* b) { Put32(b, 10, 0xFFFFFFF0u); }, ResultBadHeader},
      {"offset past the end", [](Bytes* b) { Put32(b, 10, static_cast<uint32_t>(b->size() + 1)); },
       ResultBadHeader},
      {"offset inside the headers", [](Bytes* b) { Put32(b, 10, 20); }, ResultBadHeader},
      {"pixel area cut short", [](Bytes* b) { b->resize(60); }, ResultBadHeader},
      {"tall picture, few rows", [](Bytes* b) { Put32(b, 22, 16384); }, ResultBadHeader},
      {"headers cut short", [](Bytes* b) { b->resize(40); }, ResultBadHeader},
      {"one byte", [](Bytes* b) { b->resize(1); }, ResultNotBmp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good;
    c.damage(&file);
    Surface* s = nullptr;
    EXPECT_EQ(Load(&display32_, file, &s), c.result);
    EXPECT_EQ(s->GetFlags(), SurfaceFlagsNone);
    MemoryFile m;
    FillStream(&m, file);
    uint32_t buffer[6] = {1, 2, 3, 4, 5, 6};
    // Decode must give the same answer as the surface path and leave the caller's memory alone;
    // the good file would have put 0x333231 into buffer[0].
    EXPECT_EQ(codec_.Decode(buffer, PixelFormatXrgb32, 3, 2, &m), c.result);
    EXPECT_EQ(buffer[0], 1u);
  }
}

TEST_F(BmpCodecTest, DecodeFillsACallerBufferAndReadSizeReadsTheHeaders) {
  brisel_test::TempDir dir;
  const Bytes file = MakeBmp(3, 2, 24, 9, kRows3x2);
  {
    // The inner block closes the stream, so the bytes are on disk before DecodeFile opens the
    // file.
    std::ofstream out(dir.File("p.bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  // Wider than the picture: only three pixels of each row are written.
  uint32_t buffer[8] = {};
  // A value that does not occur in the picture, so an entry that was not written can be told from
  // a decoded one.
  std::fill(std::begin(buffer), std::end(buffer), 0xDEADu);
  // The buffer is 4 pixels wide, so the second row starts at index 4 and index 3 belongs to no
  // picture pixel.
  ASSERT_EQ(codec_.DecodeFile(buffer, PixelFormatXrgb32, 4, 2, dir.File("p.bmp").c_str()), ResultOk);
  EXPECT_EQ(buffer[0], kPixels3x2[0][0]);
  EXPECT_EQ(buffer[2], kPixels3x2[0][2]);
  EXPECT_EQ(buffer[3], 0xDEADu);
  EXPECT_EQ(buffer[4], kPixels3x2[1][0]);
  // One row short: the picture's top row, not its bottom one.
  uint32_t one[3] = {};
  MemoryFile m;
  FillStream(&m, file);
  ASSERT_EQ(codec_.Decode(one, PixelFormatXrgb32, 3, 1, &m), ResultOk);
  EXPECT_EQ(one[0], kPixels3x2[0][0]);

  int width = 0, height = 0;
  ASSERT_EQ(codec_.ReadSizeFile(&width, &height, dir.File("p.bmp").c_str()), ResultOk);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  // The height pointer is null as well, yet the answer is about the file that could not be opened.
  EXPECT_EQ(codec_.ReadSizeFile(&width, nullptr, dir.File("missing.bmp").c_str()), ResultOpenFailed);

  // Neither PixelFormatNone nor 7 counts as a format here. PixelFormatRgb24 is one, but not one
  // that Decode writes, so it gets a different code.
  EXPECT_EQ(codec_.Decode(one, PixelFormatNone, 3, 1, &m), ResultBadArgument);
  EXPECT_EQ(codec_.Decode(one, 7, 3, 1, &m), ResultBadArgument);
  EXPECT_EQ(codec_.Decode(one, PixelFormatRgb24, 3, 1, &m), ResultBadBitDepth);
  EXPECT_EQ(codec_.Decode(nullptr, PixelFormatXrgb32, 3, 1, &m), ResultNullArgument);
  Surface* s = display32_.CreateSurface(SurfaceKindMemory);
  EXPECT_EQ(codec_.LoadFromFile(s, dir.File("missing.bmp").c_str()), ResultOpenFailed);
  // A stream that was never filled has its own result, unlike the one-byte file above, which is
  // refused as no BMP.
  MemoryFile empty;
  EXPECT_EQ(codec_.LoadFromStream(s, &empty), ResultNoBuffer);
}

// A five-bit value v is written as v << 3 | v >> 2, so 31 gives 255, 1 gives 8 and 16 gives 132.
TEST_F(BmpCodecTest, SixteenBitSurfacesAreWrittenWithEveryChannelWidened) {
  Surface* s = display16_.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(s->Create(3, 1), ResultOk);
  At16(s, 0, 0) = 0x7FFF;
  At16(s, 1, 0) = 0x0421;  // 1, 1, 1
  At16(s, 2, 0) = 0x4210;  // 16, 16, 16
  MemoryFile out;
  ASSERT_EQ(codec_.SaveToStream(&out, s), ResultOk);
  ASSERT_EQ(out.GetPosition(), 54 + 12);
  // Takes the 9 pixel bytes and leaves out the 3 bytes that pad the row to 12.
  const Bytes row(out.GetData() + 54, out.GetData() + 54 + 9);
  EXPECT_EQ(row, (Bytes{255, 255, 255, 8, 8, 8, 132, 132, 132}));

  // White and black survive a trip through the file on a 16-bit display.
  Surface* back = display16_.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(out.Seek(0), ResultOk);
  ASSERT_EQ(codec_.LoadFromStream(back, &out), ResultOk);
  // Pixel 1 is not compared, because the dither may change it: grey 8 is 7/8 of a step in five
  // bits and becomes 0 at an odd column of row 0. 255 and 132 reduce to 31 and 16 with nothing
  // left to dither.
  EXPECT_EQ(At16(back, 0, 0), 0x7FFF);
  EXPECT_EQ(At16(back, 2, 0), 0x4210);
}

TEST_F(BmpCodecTest, SavingNeedsASurfaceWithPixels) {
  MemoryFile out;
  Surface* s = display32_.CreateSurface(SurfaceKindMemory);
  // The surface was made by a display, but Create was not called, so there are no pixels to write.
  EXPECT_EQ(codec_.SaveToStream(&out, s), ResultNotRegistered);
  EXPECT_EQ(codec_.SaveToStream(nullptr, s), ResultNullArgument);
  EXPECT_EQ(codec_.SaveToStream(&out, nullptr), ResultNullArgument);
  MemorySurface32 orphan;  // no display
  // The stream is still empty, which would give ResultNoBuffer on its own; the surface's lack of a
  // display is reported first.
  EXPECT_EQ(codec_.LoadFromStream(&orphan, &out), ResultNullArgument);
}

// 0x8421 has bit 15 set over the fields (1, 1, 1) and must widen to 0x080808 like 0x0421. The
// opaque form differs only in its top byte, 0xFF. The 2 × 2 and 4 × 1 calls both read the same
// four pixels in order.
TEST_F(BmpCodecTest, ExpansionWidensEveryChannelAndMasksBit15) {
  const uint16_t src[] = {0x0000, 0x7FFF, 0x8421, 0x4210};
  uint32_t plain[4] = {};
  uint32_t opaque[4] = {};
  ASSERT_EQ(codec_.Expand555(plain, src, 2, 2), ResultOk);
  ASSERT_EQ(codec_.Expand555Opaque(opaque, src, 4, 1), ResultOk);
  const uint32_t expected[] = {0x000000, 0xFFFFFF, 0x080808, 0x848484};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(plain[k], expected[k]);
    EXPECT_EQ(opaque[k], 0xFF000000u | expected[k]);
  }
}

}  // namespace
