/*
 * Exercises image loading, the existence check and thumbnail making of the global application
 * object on real files and real displays. Small helpers build BMP bytes by hand and container
 * bytes through the codec, and tests write them into the cg folder of a temporary install. The
 * application then decodes into a canvas, whose pixels are read back and compared with literal
 * values. The fixture brings up a 24-bit and a 16-bit display, because the display that made a
 * canvas decides its pixel format. The last tests feed the placeholder artwork parser and its
 * drawing code, one of them through the same load path.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../../tools/placeholder_art.h"
#include "foundation/memory_file.h"
#include "graphics/display.h"
#include "graphics/qim_codec.h"
#include "platform/sjis.h"
#include "spine_fixture.h"

namespace spine_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Missing parent folders are made first, because opening a stream does not create them. An
// existing file is replaced, not appended to.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first, and bits above the sixteenth are dropped by the casts: 0x0102 becomes 02 01.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x11223344 becomes 44 33 22 11, the byte order BMP headers use.
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A 24-bit bottom-up BMP of width x 1 pixels, all of colour 0x00RRGGBB,
// laid out by hand: file header, info header, one row padded to 4 bytes.
Bytes OneRowBmp(int width, uint32_t colour) {
  // Three bytes a pixel, rounded up to a multiple of four: width 2 gives 6, stored as 8; width 3
  // gives 9, stored as 12; width 4 gives 12 and needs no padding.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  Bytes b = {'B', 'M'};
  // 54 is the 14-byte file header plus the 40-byte info header. It also serves below as the offset
  // at which the pixels begin.
  Put32(b, 54 + stride);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  // A positive height marks the rows as bottom-up; with one row the order makes no difference to
  // the pixels.
  Put32(b, 1);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, stride);
  Put32(b, 2835), Put32(b, 2835), Put32(b, 0), Put32(b, 0);
  for (int x = 0; x < width; ++x) {
    // BMP stores blue, green, red, so shifting from the low end gives the right order: 0x00112233
    // is written as 33 22 11.
    b.push_back(static_cast<uint8_t>(colour));
    b.push_back(static_cast<uint8_t>(colour >> 8));
    b.push_back(static_cast<uint8_t>(colour >> 16));
  }
  while (b.size() < 54 + stride) b.push_back(0);
  return b;
}

// A container of the given pixels through our writer.
Bytes QimOf(const std::vector<uint32_t>& pixels, int width, int height) {
  // Two steps: the pixels become a PNG in memory, then that PNG is wrapped as a container. The
  // rows are packed, so the width is passed a second time at the end.
  QimCodec codec;
  MemoryFile png;
  EXPECT_EQ(codec.EncodePixels(&png, pixels.data(), width, height, width), ResultOk);
  MemoryFile container;
  // The position after writing is taken as the number of bytes produced, here and for the returned
  // copy.
  EXPECT_EQ(QimCodec::ContainerFromPng(png.GetData(), static_cast<size_t>(png.GetPosition()), &container), ResultOk);
  return Bytes(container.GetData(), container.GetData() + container.GetPosition());
}

// The pitch counts pixels, not bytes, since it is applied after the cast to a 32-bit pointer. The
// canvas must already have a size: an empty one gives a null Lock. Returning a reference lets
// tests both set and read a pixel.
uint32_t& At32(Surface* s, int x, int y) {
  return static_cast<uint32_t*>(s->Lock())[static_cast<size_t>(y) * static_cast<size_t>(s->GetPitch()) + x];
}
// Same rule with 16-bit pixels, so use it only on canvases of the 16-bit display.
uint16_t& At16(Surface* s, int x, int y) {
  return static_cast<uint16_t*>(s->Lock())[static_cast<size_t>(y) * static_cast<size_t>(s->GetPitch()) + x];
}

intptr_t IgnoreMessages(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// Canvases are handed out by the two displays as plain pointers. One must be used with the
// accessor of matching width, At32 or At16.
class ImageServiceTest : public SpineTest {
 protected:
  void SetUp() override {
    SpineTest::SetUp();
    // The base set-up has to come first, since folder_ and platform_ are used from here on.
    ASSERT_EQ(gApplication.Init(0, 0, "", 1), 1);
    cg_ = folder_ / "install" / "cg";
    fs::create_directories(cg_);
    // The codecs decode into the display's own format, so both displays
    // are set up for real, on a window of their own.
    const plat::WindowHandle window = platform_->CreateMainWindow("images", &IgnoreMessages);
    // The casts give both elements one type, which the braced list needs to be iterated.
    for (Display* d : {static_cast<Display*>(&display32_), static_cast<Display*>(&display16_)}) {
      DisplayDesc desc;
      desc.width = 64;
      desc.height = 64;
      desc.bits = d == &display16_ ? 16 : 24;
      desc.window = window;
      ASSERT_EQ(d->Initialize(&desc), ResultOk);
    }
  }
  void TearDown() override {
    // The displays were initialised after the base set-up, on a window of its platform, so they
    // are shut down before the base is torn down.
    display32_.Shutdown();
    display16_.Shutdown();
    SpineTest::TearDown();
  }
  // Without a width the canvas stays unsized, which suits a load or thumbnail target that gets its
  // size from the call under test.
  Canvas* Canvas32(int w = 0, int h = 0) {
    Canvas* c = display32_.CreateCanvas(SurfaceKindMemory);
    if (w > 0) {
      EXPECT_EQ(c->Create(w, h), ResultOk);
    }
    return c;
  }
  Canvas* Canvas16(int w = 0, int h = 0) {
    Canvas* c = display16_.CreateCanvas(SurfaceKindMemory);
    if (w > 0) {
      EXPECT_EQ(c->Create(w, h), ResultOk);
    }
    return c;
  }
  size_t Boxes() const { return platform_->MessageBoxes().size(); }

  fs::path cg_;
  GdiDisplay32 display32_;
  GdiDisplay16 display16_;
};

// ------------------------------------------------------------------ loads

TEST_F(ImageServiceTest, ContainerWinsOverBmpAndBmpBytesLoadUnderEitherName) {
  // Each file has its own width and colour, so the result shows which one was decoded. The last
  // one holds BMP bytes under the container's extension: the content, not the name, must select
  // the decoder.
  WriteBytes(cg_ / "both.qim", QimOf({0x00112233, 0x00112233}, 2, 1));
  WriteBytes(cg_ / "both.bmp", OneRowBmp(2, 0x00445566));
  WriteBytes(cg_ / "bmponly.bmp", OneRowBmp(3, 0x00ABCDEF));
  WriteBytes(cg_ / "disguised.qim", OneRowBmp(4, 0x00102030));
  struct Case {
    const char* name;
    int width;
    uint32_t pixel;
  };
  const Case cases[] = {
      {"both", 2, 0x00112233},
      {"bmponly", 3, 0x00ABCDEF},
      {"disguised", 4, 0x00102030},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* dst = Canvas32();
    ASSERT_EQ(gApplication.LoadImage(dst, c.name), 1);
    ASSERT_EQ(dst->GetWidth(), c.width);
    ASSERT_EQ(dst->GetHeight(), 1);
    // Only the three colour bytes are compared; the top byte is masked off.
    EXPECT_EQ(At32(dst, 0, 0) & 0x00FFFFFFu, c.pixel);
  }
  // Falling back from one extension to the other is a normal load and must not warn.
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(ImageServiceTest, AFailedLoadLeavesTheCanvasEmptyAndWarnsOnce) {
  WriteBytes(cg_ / "broken.qim", {'Q', 'I', 'M', 'G', 1, 2, 3});
  WriteBytes(cg_ / "broken.bmp", {'B', 'M', 0, 0});
  WriteBytes(folder_ / "install" / "secret.qim", QimOf({0x00FFFFFF}, 1, 1));
  // Three ways to fail: no file at all, two files that both fail to decode, and a valid picture
  // that lies outside the cg folder.
  const char* names[] = {"missing", "broken", "../secret"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The canvas starts at 8 x 8, so finding it empty afterwards proves that the failed load
    // released it.
    Canvas* dst = Canvas32(8, 8);
    const size_t before = Boxes();
    EXPECT_EQ(gApplication.LoadImage(dst, name), 0);
    EXPECT_EQ(dst->Lock(), nullptr) << "the canvas was released";
    EXPECT_EQ(dst->GetWidth(), 0);
    // One box per request, even for "broken", where both candidate files fail.
    ASSERT_EQ(Boxes(), before + 1);
    const plat::MessageBoxRecord& box = platform_->MessageBoxes().back();
    EXPECT_EQ(box.owner, plat::kNoWindow);
    EXPECT_EQ(box.type, static_cast<uint32_t>(plat::kMbIconWarning));
    EXPECT_EQ(box.captionSjis, gApplication.windowTitle.TextOrEmpty());
    // The text quotes the name as it was asked for, without folder or extension, and is the same
    // for a missing and an unreadable file. It is recorded in Shift-JIS and converted here to
    // match the UTF-8 literal.
    EXPECT_EQ(sjis::ToUtf8(box.textSjis), std::string("画像ファイル「") + name +
                                              "」は存在しません。\r\n\r\n"
                                              "正常にインストールされていない可能性などがあるので、連絡おねがいします。");
  }
  EXPECT_EQ(gApplication.LoadImage(nullptr, "missing"), 0);
  EXPECT_EQ(gApplication.LoadImage(Canvas32(), nullptr), 0);
}

TEST_F(ImageServiceTest, LoadsIntoThe16BitDisplaysFormat) {
  WriteBytes(cg_ / "white.qim", QimOf({0x00FFFFFF, 0x00FFFFFF}, 2, 1));
  Canvas* dst = Canvas16();
  ASSERT_EQ(gApplication.LoadImage(dst, "white"), 1);
  EXPECT_EQ(dst->GetFormat(), PixelFormatRgb555);
  // White is 31 in each five-bit channel: 31 * 1024 + 31 * 32 + 31 = 0x7FFF.
  EXPECT_EQ(At16(dst, 1, 0), 0x7FFF);
}

TEST_F(ImageServiceTest, ImageExistsTriesBothExtensions) {
  // One byte is no picture, so a yes here means that the file was found, not that it would load.
  WriteBytes(cg_ / "a.bmp", {1});
  WriteBytes(cg_ / "b.qim", {1});
  WriteBytes(folder_ / "install" / "c.bmp", {1});
  fs::create_directories(cg_ / "d.bmp");
  struct Case {
    const char* name;
    int exists;
  };
  // "A" finds a.bmp because case is ignored. "../c" is refused although the file is there, and a
  // folder named d.bmp does not count as an image.
  const Case cases[] = {{"a", 1}, {"b", 1}, {"A", 1}, {"none", 0}, {nullptr, 0}, {"../c", 0}, {"d", 0}};
  for (const Case& c : cases) EXPECT_EQ(gApplication.ImageExists(c.name), c.exists) << (c.name ? c.name : "null");
}

// ------------------------------------------------------------- thumbnails

TEST_F(ImageServiceTest, ThumbnailFitsTheBoxWithWidthRoundedUpToEight) {
  struct Case {
    int sw, sh, bw, bh;
    int tw, th;
  };
  // Sizes are truncated before the width is rounded up. For 100 x 2000 in a 10 x 450 box, the
  // height limit gives a width of 22, then the width limit gives 450 * 10 / 22 = 204 rows, and 10
  // becomes 16. The rounded width may thus exceed the box or the source.
  const Case cases[] = {
      {1024, 576, 800, 450, 800, 450},  // the save screen's picture
      {450, 900, 800, 450, 232, 450},   // tall: 225 wide, rounded up
      {100, 2000, 10, 450, 16, 204},    // tall, then still too wide
      {1000, 1000, 800, 450, 456, 450}, // square: width first, then height
      {640, 400, 800, 450, 640, 400},   // fits: kept
      {797, 400, 800, 450, 800, 400},   // fits, rounded up to 800
      {2000, 1, 800, 450, 800, 1},      // a sliver keeps one row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
    Canvas* src = Canvas32(c.sw, c.sh);
    Canvas* dst = Canvas32();
    gApplication.MakeThumbnail(src, dst, c.bw, c.bh);
    EXPECT_EQ(dst->GetWidth(), c.tw);
    EXPECT_EQ(dst->GetHeight(), c.th);
    display32_.DestroySurface(src);
    display32_.DestroySurface(dst);
  }
}

TEST_F(ImageServiceTest, ThumbnailOfTheSaveScreenPicksPixelsByTheSinglePrecisionRatio) {
  Canvas* src = Canvas32(1024, 576);
  // Red and green together hold the column number and blue the low byte of the row, so a picked
  // pixel tells where it came from.
  for (int y = 0; y < 576; ++y)
    for (int x = 0; x < 1024; ++x) At32(src, x, y) = static_cast<uint32_t>((x & 0xFF) << 16 | (x >> 8) << 8 | (y & 0xFF));
  Canvas* dst = Canvas32();
  gApplication.MakeThumbnail(src, dst, 800, 450);
  ASSERT_EQ(dst->GetWidth(), 800);
  // 1.28 held as a float is 1.2799999714, and 25 times it is 31.99999...
  EXPECT_EQ(At32(dst, 25, 0), At32(src, 31, 0));
  // Guards the check above: columns 31 and 32 must differ for it to mean anything.
  EXPECT_NE(At32(dst, 25, 0), At32(src, 32, 0));
  EXPECT_EQ(At32(dst, 0, 25), At32(src, 0, 31));
  // The far corner stays inside the source: 799 * 1.28 = 1022.72 and 449 * 1.28 = 574.72, both
  // truncated.
  EXPECT_EQ(At32(dst, 799, 449), At32(src, 1022, 574));
}

TEST_F(ImageServiceTest, ThumbnailAveragesBlocksAndTruncates) {
  // 16 x 4 shrinks to 8 x 2, so each target pixel averages a block of 2 x 2.
  Canvas* src = Canvas32(16, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) At32(src, x, y) = 0x00808080;
  // The block of dst (0, 0): red 1 + 2 + 3 + 5 = 11 -> 2, green 1019 -> 254.
  At32(src, 0, 0) = 0x0001FF00;
  At32(src, 1, 0) = 0x0002FF00;
  At32(src, 0, 1) = 0x0003FF00;
  // The only blue in the block is this 3, and 3 / 4 truncates to 0, hence the 00 at the end of the
  // expected colour.
  At32(src, 1, 1) = 0x0005FE03;
  // The block of dst (7, 1) is columns 14-15 of rows 2-3.
  At32(src, 15, 3) = 0x00000000;
  Canvas* dst = Canvas32();
  gApplication.MakeThumbnail(src, dst, 8, 2);
  ASSERT_EQ(dst->GetWidth(), 8);
  ASSERT_EQ(dst->GetHeight(), 2);
  EXPECT_EQ(At32(dst, 0, 0), 0x0002FE00u);
  // The neighbouring block, columns 2-3, must be untouched by the values set in columns 0-1.
  EXPECT_EQ(At32(dst, 1, 0), 0x00808080u);
  EXPECT_EQ(At32(dst, 7, 1), 0x00606060u);  // three of 0x80 and one 0: 0x180 / 4
}

TEST_F(ImageServiceTest, ThumbnailOfASmallSourceTakesTheNearestPixel) {
  // The picture fits the box and keeps its two rows, but its width of 4 is rounded up to 8. Each
  // source column therefore fills two target columns: column 3 reads 3 * 0.5 = 1.5, so source
  // column 1.
  Canvas* src = Canvas32(4, 2);
  const uint32_t row0[] = {0x000000AA, 0x000000BB, 0x000000CC, 0x000000DD};
  for (int x = 0; x < 4; ++x) At32(src, x, 0) = row0[x], At32(src, x, 1) = 0x00010101;
  Canvas* dst = Canvas32();
  gApplication.MakeThumbnail(src, dst, 800, 450);
  ASSERT_EQ(dst->GetWidth(), 8);
  ASSERT_EQ(dst->GetHeight(), 2);
  const uint32_t want[] = {0xAA, 0xAA, 0xBB, 0xBB, 0xCC, 0xCC, 0xDD, 0xDD};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(At32(dst, x, 0), want[x]) << x;
    EXPECT_EQ(At32(dst, x, 1), 0x00010101u) << x;
  }
}

TEST_F(ImageServiceTest, ThumbnailOnThe16BitDisplayReadsAndWritesRgb555) {
  Canvas* src = Canvas16(16, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) At16(src, x, y) = 0x7FFF;
  // Red 31, 31, 0, 0 widen to 255, 255, 0, 0: 510 / 4 = 127, stored as 15.
  At16(src, 0, 1) = 0x03FF;
  At16(src, 1, 1) = 0x03FF;
  // Blue 1 widens to 8: (8 + 0 + 0 + 0) / 4 = 2, stored as 0.
  At16(src, 2, 0) = 0x0001;
  At16(src, 3, 0) = 0x0000;
  At16(src, 2, 1) = 0x0000;
  At16(src, 3, 1) = 0x0000;
  Canvas* dst = Canvas16();
  gApplication.MakeThumbnail(src, dst, 8, 2);
  ASSERT_EQ(dst->GetFormat(), PixelFormatRgb555);
  ASSERT_EQ(dst->GetWidth(), 8);
  // Only red was lowered in this block; green and blue average 255 and are stored as 31 again.
  EXPECT_EQ(At16(dst, 0, 0), (15 << 10) | (31 << 5) | 31);
  EXPECT_EQ(At16(dst, 1, 0), 0x0000);
  EXPECT_EQ(At16(dst, 7, 1), 0x7FFF);
}

// ------------------------------------------------------ placeholder art

// A keyed placeholder as the build draws it, loaded as the game loads it:
// the key is exact and nothing between key and panel is blended.
TEST_F(ImageServiceTest, KeyedPlaceholderDecodesWithAnExactKey) {
  art::PictureEntry entry;
  std::string error;
  // The fields are name, width, height, panel colour, keyed flag and label. The label runs to the
  // end of the line, so it may contain spaces.
  ASSERT_TRUE(art::ParseLine("k_button 96 40 2040A0 1 Save OK", &entry, &error)) << error;
  EXPECT_EQ(entry.label, "Save OK");
  std::vector<uint32_t> drawn(96 * 40);
  art::Draw(entry, drawn.data(), 96);
  WriteBytes(cg_ / "k_button.qim", QimOf(drawn, 96, 40));

  Canvas* dst = Canvas32();
  ASSERT_EQ(gApplication.LoadImage(dst, "k_button"), 1);
  ASSERT_EQ(dst->GetWidth(), 96);
  // Compared without a mask, unlike the load test above: the top byte has to match the key as
  // well.
  EXPECT_EQ(At32(dst, 0, 0), art::kKeyColour);
  EXPECT_EQ(At32(dst, 95, 39), art::kKeyColour);
  // Collecting every pixel in a set makes the comparison fail on a blended extra colour as well as
  // on a missing one.
  std::set<uint32_t> colours;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 96; ++x) colours.insert(At32(dst, x, y));
  // Key, panel, its frame and the ink: four colours and no in-between.
  EXPECT_EQ(colours, (std::set<uint32_t>{art::kKeyColour, 0x002040A0u, art::Darker(0x002040A0u), 0x00FFFFFFu}));
}

TEST(PictureList, RefusesLinesThatDoNotDescribeAPicture) {
  // The last line is refused because a panel in the key colour could not be told from the key; the
  // list below accepts that colour with the flag at 0.
  const char* bad[] = {
      "name 10 10 FF0000",          // no keyed flag
      "name 0 10 FF0000 0 x",       // no width
      "name 10 99999 FF0000 0 x",   // too tall
      "name 10 10 FF00 0 x",        // short colour
      "name 10 10 GG0000 0 x",      // not hexadecimal
      "name 10 10 FF0000 2 x",      // keyed is a flag
      "name 10 10 FF00FF 1 x",      // keyed, in the key colour
  };
  for (const char* line : bad) {
    art::PictureEntry entry;
    std::string error;
    EXPECT_FALSE(art::ParseLine(line, &entry, &error)) << line;
  }
  std::vector<art::PictureEntry> specs;
  std::string error;
  // Comment lines and blank lines are skipped, a # before the colour is allowed, and the carriage
  // return must not end up in the label.
  ASSERT_TRUE(art::ParseList("# comment\n\np 8 4 #FF00FF 0 Magenta is fine unkeyed\r\n", &specs, &error)) << error;
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].colour, 0x00FF00FFu);
  EXPECT_EQ(specs[0].label, "Magenta is fine unkeyed");
  EXPECT_FALSE(art::ParseList("ok 1 1 000000 0 a\nbad\n", &specs, &error));
  // Lines are counted from one, and rfind with position 0 checks that the message begins with this
  // prefix.
  EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
}

}  // namespace
}  // namespace spine_test
