// Canvas32's rectangle operations on small canvases with chosen pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "graphics/display.h"
#include "graphics_fixture.h"

namespace {

using gfx_test::At32;
using gfx_test::Get32;
using gfx_test::Put32;
using gfx_test::Rgb;
using Rows = std::vector<std::vector<uint32_t>>;

// Checks the fills, frames, colour filters, mosaic, blur and rotation of a 32-bit canvas against
// pixel values worked out by hand. A test builds a small canvas through the fixture, runs an
// operation and compares single pixels or the whole grid with the expected result. The fixture's
// display creates these canvases and keeps ownership, so the raw pointers stay usable until the
// test ends. Pixels hold blue in the low byte while colour arguments hold red there, and a null
// rectangle means the whole canvas. Fractions are truncated, not rounded, and the expected values
// depend on it.
class Canvas32RectTest : public ::testing::Test {
 protected:
  // The pixels are written one by one rather than with FillRect, so the setup does not rely on an
  // operation under test and fill can carry a top byte. The check is EXPECT because gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  Canvas* Make(int width, int height, uint32_t fill = 0) {
    Canvas* c = display_.CreateCanvas(SurfaceKindMemory);
    EXPECT_EQ(c->Create(width, height), ResultOk);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) At32(c, x, y) = fill;
    return c;
  }
  // The canvas with pixels whose every value differs, so a pixel that moves
  // or is touched by mistake shows.
  Canvas* Numbered(int width, int height) {
    Canvas* c = Make(width, height);
    // Column goes into red and row into green: (2, 3) becomes Rgb(21, 31, 5). This holds up to
    // index 25, where 10 * 25 + 1 = 251 still fits a byte.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) At32(c, x, y) = Rgb(10 * x + 1, 10 * y + 1, 5);
    return c;
  }
  // gtest builds a new fixture for each test, so canvases do not carry over from one test to the
  // next.
  GdiDisplay32 display_;
};

// Not 0, so a pixel wrongly cleared to black can be told from one left alone.
constexpr uint32_t kO = 0x00333333;  // the canvas before the operation
// Red 0x40 is the low byte of the colour reference but the third byte of the pixel, so red and
// blue trade places.
constexpr uint32_t kF = 0x004080FF;  // colour reference 0x00FF8040 as a pixel

TEST_F(Canvas32RectTest, FillRectConvertsTheColourAndClipsItsRectangle) {
  Canvas* c = Make(1, 1);
  // The top byte 0xAA must not reach the pixel; bytes[3] below has to be 0.
  ASSERT_EQ(c->FillRect(0xAAFF8040u, nullptr), ResultOk);  // red 64, green 128, blue 255
  // Reading single bytes pins the order in memory, blue, green, red, then the unused byte, which
  // comparing whole values would not spell out.
  const auto* bytes = static_cast<const uint8_t*>(c->Lock());
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 128);
  EXPECT_EQ(bytes[2], 64);
  EXPECT_EQ(bytes[3], 0);
  ASSERT_EQ(c->FillRect(0xFF000000u, nullptr), ResultOk);
  EXPECT_EQ(At32(c, 0, 0), 0u);

  struct Case {
    plat::Rect rect;
    Rows expected;
  };
  // Right and bottom are exclusive: {1, 1, 3, 3} fills columns and rows 1 and 2. {-2, -2, 2, 1} is
  // cut to two pixels of row 0. A rectangle that starts at the width, or whose edges are reversed,
  // fills nothing and still returns ResultOk.
  const Case cases[] = {
      {{-2, -2, 2, 1}, {{kF, kF, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}}},
      {{3, 3, 10, 10}, {{kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kF}}},
      {{1, 1, 3, 3}, {{kO, kO, kO, kO}, {kO, kF, kF, kO}, {kO, kF, kF, kO}, {kO, kO, kO, kO}}},
      {{4, 0, 8, 4}, {{kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}}},
      {{3, 3, 1, 1}, {{kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rect.left << "," << k.rect.top << "," << k.rect.right << ","
                                    << k.rect.bottom);
    // A fresh canvas per case keeps the fill of one case out of the next.
    Canvas* d = Make(4, 4, kO);
    EXPECT_EQ(d->FillRect(0x00FF8040u, &k.rect), ResultOk);
    EXPECT_EQ(Get32(d), k.expected);
  }
}

TEST_F(Canvas32RectTest, FrameRectDrawsTheBorderAndRefusesARectangleWithoutRows) {
  struct Case {
    plat::Rect rect;
    ResultCode result;
    Rows expected;
  };
  // The border follows the clipped rectangle, not the one passed in. {-1, -1, 2, 2} becomes {0, 0,
  // 2, 2}, where all four pixels are border; unclipped, (0, 0) would be inside and keep kO. A
  // rectangle left without rows gives ResultEmptyRect, while one without columns, {2, 0, 2, 4},
  // draws nothing and returns ResultOk.
  const Case cases[] = {
      {{0, 0, 4, 4}, ResultOk, {{kF, kF, kF, kF}, {kF, kO, kO, kF}, {kF, kO, kO, kF}, {kF, kF, kF, kF}}},
      // One pixel wide: the streak the rain is drawn with.
      {{1, 1, 2, 4}, ResultOk, {{kO, kO, kO, kO}, {kO, kF, kO, kO}, {kO, kF, kO, kO}, {kO, kF, kO, kO}}},
      {{-1, -1, 2, 2}, ResultOk, {{kF, kF, kO, kO}, {kF, kF, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}}},
      {{1, 2, 4, 9}, ResultOk, {{kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kF, kF, kF}, {kO, kF, kF, kF}}},
      {{0, 2, 4, 2}, ResultEmptyRect, {{kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}}},
      {{0, 5, 4, 9}, ResultEmptyRect, {{kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}}},
      {{2, 0, 2, 4}, ResultOk, {{kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}, {kO, kO, kO, kO}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rect.left << "," << k.rect.top << "," << k.rect.right << ","
                                    << k.rect.bottom);
    Canvas* d = Make(4, 4, kO);
    EXPECT_EQ(d->FrameRect(0x00FF8040u, &k.rect), k.result);
    EXPECT_EQ(Get32(d), k.expected);
  }
}

TEST_F(Canvas32RectTest, ColourFiltersWorkPerChannelAndClearTheTopByte) {
  using Op = std::function<ResultCode(Canvas*, ColourRef)>;
  // The wrappers give the four methods one signature, so a table row can point at the one it runs.
  // The rows hold pointers to these locals, which must therefore outlive the table.
  const Op add = [](Canvas* c, ColourRef k) { return c->AddColour(k, nullptr); };
  const Op subtract = [](Canvas* c, ColourRef k) { return c->SubtractColour(k, nullptr); };
  const Op screen = [](Canvas* c, ColourRef k) { return c->ScreenColour(k, nullptr); };
  const Op multiply = [](Canvas* c, ColourRef k) { return c->MultiplyColour(k, nullptr); };
  struct Case {
    const char* name;
    const Op* op;
    uint32_t pixel;
    ColourRef colour;  // red in the low byte
    uint32_t expected;
  };
  // 0x00FF1464 is red 100, green 20, blue 255. Adding it to (200, 10, 0) gives 300, cut to 255,
  // then 30 and 255; subtracting gives 100 and two zeros. Multiply is p * k / 256, so 255 * 255 /
  // 256 gives 254, and 0x88 = 136 gives 135. Because the divisor is 256, white does not leave
  // pixels quite unchanged.
  const Case cases[] = {
      {"add saturates", &add, Rgb(200, 10, 0), 0x00FF1464u, Rgb(255, 30, 255)},
      {"subtract stops at 0", &subtract, Rgb(200, 10, 0), 0x00FF1464u, Rgb(100, 0, 0)},
      {"screen with 0 changes nothing", &screen, Rgb(0, 100, 255), 0x00000000u, Rgb(0, 100, 255)},
      {"screen with white: 0 becomes 254", &screen, Rgb(0, 100, 255), 0x00FFFFFFu, Rgb(254, 254, 255)},
      // 100 + 155 * 128 / 256 = 177.5, floored.
      {"screen per channel", &screen, Rgb(100, 100, 100), 0x00000080u, Rgb(177, 100, 100)},
      {"multiply with white: 255 becomes 254", &multiply, Rgb(255, 0, 128), 0x00FFFFFFu, Rgb(254, 0, 127)},
      {"multiply with 0x88888888", &multiply, Rgb(255, 255, 255), 0x88888888u, Rgb(135, 135, 135)},
      {"multiply per channel", &multiply, Rgb(255, 255, 255), 0x00004080u, Rgb(127, 63, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The top byte starts as 0xAB while the expected values have 0 there, so a filter that kept it
    // would fail. The second pixel shows that the whole row is filtered.
    Canvas* c = Make(2, 1, 0xAB000000u | k.pixel);
    EXPECT_EQ((*k.op)(c, k.colour), ResultOk);
    EXPECT_EQ(At32(c, 0, 0), k.expected);
    EXPECT_EQ(At32(c, 1, 0), k.expected);
  }
  // Only the rectangle is filtered.
  Canvas* c = Make(2, 1, Rgb(10, 10, 10));
  // Covers column 1 only, so the left pixel must keep its 10s.
  const plat::Rect right{1, 0, 2, 1};
  EXPECT_EQ(c->AddColour(0x00010101u, &right), ResultOk);
  EXPECT_EQ(At32(c, 0, 0), Rgb(10, 10, 10));
  EXPECT_EQ(At32(c, 1, 0), Rgb(11, 11, 11));
}

TEST_F(Canvas32RectTest, GreysAndSepiaFollowTheirWeights) {
  enum Which { kAverage, kLuma, kSepia };
  struct Case {
    Which which;
    uint32_t pixel, expected;
  };
  // The average is the plain sum over 3: 255 / 3 = 85, and (1 + 1 + 2) / 3 truncates to 1. Sepia
  // scales the fixed tint (240, 200, 145) by a brightness Y from 0 to 1, so white gives the tint
  // itself and black stays black.
  const Case cases[] = {
      {kAverage, Rgb(255, 0, 0), Rgb(85, 85, 85)},
      {kAverage, Rgb(1, 1, 2), Rgb(1, 1, 1)},
      {kAverage, Rgb(255, 255, 255), Rgb(255, 255, 255)},
      // 3R/8 + G/2 + B/8, each truncated: white gives 95 + 127 + 31.
      {kLuma, Rgb(255, 255, 255), Rgb(253, 253, 253)},
      {kLuma, Rgb(255, 0, 0), Rgb(95, 95, 95)},
      {kLuma, Rgb(0, 255, 0), Rgb(127, 127, 127)},
      {kLuma, Rgb(0, 0, 255), Rgb(31, 31, 31)},
      {kSepia, Rgb(255, 255, 255), Rgb(240, 200, 145)},
      {kSepia, Rgb(0, 0, 0), Rgb(0, 0, 0)},
      // Y = 128 / 255: 120.47, 100.39, 72.78.
      {kSepia, Rgb(128, 128, 128), Rgb(120, 100, 72)},
      // Y = 0.3: 72, 60, 43.5.
      {kSepia, Rgb(255, 0, 0), Rgb(72, 60, 43)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.which << " " << std::hex << k.pixel);
    // As with the colour filters, the top byte is set beforehand to show that the result clears
    // it.
    Canvas* c = Make(1, 1, 0xCD000000u | k.pixel);
    const ResultCode r = k.which == kAverage ? c->GreyAverage(nullptr)
                         : k.which == kLuma  ? c->GreyLuma(nullptr)
                                             : c->Sepia(nullptr);
    EXPECT_EQ(r, ResultOk);
    EXPECT_EQ(At32(c, 0, 0), k.expected);
  }
}

TEST_F(Canvas32RectTest, MosaicAveragesEachCellOverTheGridThroughTheOrigin) {
  // Cells of 2 through (0, 0): four full cells.
  Canvas* c = Make(4, 4);
  // The top left cell has red (4 + 8) / 4 = 3 and green 4 / 4 = 1. The top right has blue 40 / 4 =
  // 10. The bottom left has red 37 / 4, truncated to 9, and the bottom right 255 / 4, truncated to
  // 63.
  Put32(c, {{Rgb(4, 0, 0), Rgb(8, 0, 0), 0, Rgb(0, 0, 40)},
            {Rgb(0, 0, 0), Rgb(0, 4, 0), 0, 0},
            {Rgb(9, 9, 9), Rgb(9, 9, 9), 0, 0},
            {Rgb(9, 9, 9), Rgb(10, 9, 9), 0, Rgb(255, 255, 255)}});
  // The arguments are the cell size, the rectangle, the sampling step and the x and y of a point
  // the grid lines pass through.
  ASSERT_EQ(c->Mosaic(2, nullptr, 1, 0, 0), ResultOk);
  const uint32_t a = Rgb(3, 1, 0), b = Rgb(0, 0, 10), g = Rgb(9, 9, 9), w = Rgb(63, 63, 63);
  EXPECT_EQ(Get32(c), (Rows{{a, a, b, b}, {a, a, b, b}, {g, g, w, w}, {g, g, w, w}}));

  // Grid through (1, 1): the cells inside the canvas are [0,1), [1,3), [3,4)
  // each way, and a partial cell averages only its own pixels.
  Canvas* p = Make(4, 4);
  // The middle cell averages (10 + 20 + 30 + 40) / 4 = 25. The top edge cell has two pixels, (2 +
  // 4) / 2 = 3, the left one (1 + 0) / 2 = 0 and the right one (6 + 0) / 2 = 3. The corners are
  // cells of one pixel and keep their values.
  Put32(p, {{Rgb(7, 0, 0), Rgb(2, 0, 0), Rgb(4, 0, 0), Rgb(5, 0, 0)},
            {Rgb(1, 0, 0), Rgb(10, 0, 0), Rgb(20, 0, 0), Rgb(6, 0, 0)},
            {0, Rgb(30, 0, 0), Rgb(40, 0, 0), 0},
            {0, 0, 0, Rgb(9, 0, 0)}});
  ASSERT_EQ(p->Mosaic(2, nullptr, 1, 1, 1), ResultOk);
  const uint32_t e = Rgb(3, 0, 0), m = Rgb(25, 0, 0), l = Rgb(0, 0, 0);
  EXPECT_EQ(Get32(p), (Rows{{Rgb(7, 0, 0), e, e, Rgb(5, 0, 0)},
                            {Rgb(0, 0, 0), m, m, Rgb(3, 0, 0)},
                            {Rgb(0, 0, 0), m, m, Rgb(3, 0, 0)},
                            {l, l, l, Rgb(9, 0, 0)}}));

  // An origin far to the right still places the lines: through 1023 they
  // fall on odd columns, through 1024 on even ones.
  const plat::Rect row{0, 0, 3, 1};
  struct Origin {
    int x;
    Rows expected;
  };
  // With lines on odd columns the cells are [0, 1) and [1, 3): 9, then (2 + 4) / 2 = 3. With lines
  // on even ones they are [0, 2) and [2, 3): (9 + 2) / 2 = 5, then 4.
  const Origin origins[] = {{1023, {{Rgb(9, 0, 0), Rgb(3, 0, 0), Rgb(3, 0, 0)}}},
                            {1024, {{Rgb(5, 0, 0), Rgb(5, 0, 0), Rgb(4, 0, 0)}}}};
  for (const Origin& o : origins) {
    // The mosaic changes the canvas in place, so each origin needs its own copy of the input.
    Canvas* q = Make(3, 1);
    Put32(q, {{Rgb(9, 0, 0), Rgb(2, 0, 0), Rgb(4, 0, 0)}});
    ASSERT_EQ(q->Mosaic(2, &row, 1, o.x, 768), ResultOk);
    EXPECT_EQ(Get32(q), o.expected) << o.x;
  }
}

TEST_F(Canvas32RectTest, MosaicThinsOutTheSamplesOfLargeCells) {
  // Red 10 on even rows and columns only: sampling every pixel would give
  // 2 (10 * 100 / 400), every 2nd pixel gives 10.
  Canvas* c = Make(20, 20);
  for (int y = 0; y < 20; y += 2)
    for (int x = 0; x < 20; x += 2) At32(c, x, y) = Rgb(10, 0, 0);
  ASSERT_EQ(c->Mosaic(20, nullptr, 1, 0, 0), ResultOk);  // 20 / 1 > 15: step 20 / 8 = 2
  // This pixel held 0 and lies on an odd row and column, so the average is written to the whole
  // cell and not only to the sampled pixels.
  EXPECT_EQ(At32(c, 19, 19), Rgb(10, 0, 0));

  // A cell of 8 with step 1 still averages all 64 pixels.
  Canvas* d = Make(8, 8);
  // Only the last pixel is set, and the result shows it was counted: 128 / 64 = 2, 64 / 64 = 1 and
  // 255 / 64 truncates to 3.
  At32(d, 7, 7) = Rgb(128, 64, 255);
  ASSERT_EQ(d->Mosaic(8, nullptr, 1, 0, 0), ResultOk);
  EXPECT_EQ(At32(d, 0, 0), Rgb(2, 1, 3));
}

TEST_F(Canvas32RectTest, BlurAveragesTheSamplesInsideTheRectangle) {
  Canvas* src = Make(4, 4);
  At32(src, 1, 1) = Rgb(90, 180, 36);
  Canvas* out = Make(4, 4, kO);
  // The arguments are radius, source, rectangle and sampling step. The out canvas starts as kO, so
  // a 0 in it means a pixel was written as black, not skipped.
  ASSERT_EQ(out->BlurFrom(1, src, nullptr, 1), ResultOk);
  // Corners average 4 samples, edges 6, the inside 9.
  EXPECT_EQ(At32(out, 0, 0), Rgb(22, 45, 9));
  // The window holds columns 0 and 1 of rows 1 to 3, six samples: 90 / 6 = 15, 180 / 6 = 30, 36 /
  // 6 = 6.
  EXPECT_EQ(At32(out, 0, 2), Rgb(15, 30, 6));
  EXPECT_EQ(At32(out, 1, 1), Rgb(10, 20, 4));
  EXPECT_EQ(At32(out, 2, 2), Rgb(10, 20, 4));
  // The window covers columns and rows 2 and 3 and just misses the coloured pixel.
  EXPECT_EQ(At32(out, 3, 3), 0u);

  // Step 2, radius 3 (rounded down to 2): (1, 1) takes rows and columns 1
  // and 3, the first sample at or after the edge; (0, 0) takes 0 and 2.
  Canvas* stepped = Make(4, 4, kO);
  ASSERT_EQ(stepped->BlurFrom(3, src, nullptr, 2), ResultOk);
  // Four samples, one of them coloured: 90 / 4 truncates to 22. The window of (0, 0) steps over
  // (1, 1) and finds only black.
  EXPECT_EQ(At32(stepped, 1, 1), Rgb(22, 45, 9));
  EXPECT_EQ(At32(stepped, 0, 0), 0u);

  // A rectangle limits both the pixels written and the samples read.
  Canvas* part = Make(4, 4, kO);
  // Clipped to the top left 2 x 2 pixels. Each of them then averages the same four samples, which
  // is why (1, 1) is 22 here and not 10 as with nine samples.
  const plat::Rect topLeft{-3, -3, 2, 2};
  ASSERT_EQ(part->BlurFrom(1, src, &topLeft, 1), ResultOk);
  EXPECT_EQ(At32(part, 0, 0), Rgb(22, 45, 9));
  EXPECT_EQ(At32(part, 1, 1), Rgb(22, 45, 9));
  EXPECT_EQ(At32(part, 2, 2), kO);

  // A smaller source limits the rectangle too.
  Canvas* small = Make(2, 2);
  At32(small, 1, 1) = Rgb(40, 0, 0);
  Canvas* wide = Make(4, 4, kO);
  ASSERT_EQ(wide->BlurFrom(1, small, nullptr, 1), ResultOk);
  EXPECT_EQ(At32(wide, 0, 0), Rgb(10, 0, 0));
  // Column 2 lies past the width of the source, so the old pixel stays.
  EXPECT_EQ(At32(wide, 2, 0), kO);
}

TEST_F(Canvas32RectTest, BlurIntoItselfReadsBackWhatItHasWritten) {
  Canvas* c = Make(4, 1);
  Put32(c, {{Rgb(90, 0, 0), 0, 0, 0}});
  // Source and destination are the same pixels and no copy is taken, so the red trails to the
  // right. From an untouched source the row would be 45, 30, 0, 0.
  ASSERT_EQ(c->BlurFrom(1, c, nullptr, 1), ResultOk);
  // (90 + 0) / 2 = 45, then (45 + 0 + 0) / 3 = 15, (15 + 0 + 0) / 3 = 5, (5 + 0) / 2 = 2.
  EXPECT_EQ(Get32(c), (Rows{{Rgb(45, 0, 0), Rgb(15, 0, 0), Rgb(5, 0, 0), Rgb(2, 0, 0)}}));
}

TEST_F(Canvas32RectTest, RotateByZeroCopiesWholePixels) {
  Canvas* src = Numbered(4, 3);
  // Rotation moves pixels unchanged, unlike the filters, which clear the top byte.
  At32(src, 2, 1) = 0xFF000001u;  // the top byte travels with a copy
  Canvas* dest = Make(4, 3, kO);
  ASSERT_EQ(src->RotateInto(dest, 0.0f, 0), ResultOk);
  EXPECT_EQ(Get32(dest), Get32(src));
}

TEST_F(Canvas32RectTest, RotateByPiTurnsThePictureAboutItsCentreWithTruncatedCoordinates) {
  // sin(pi as a float) is -8.7e-8 and cos a hair above -1, so coordinates
  // that land just under a whole number truncate one lower: a pure flip of
  // a 4 x 4 picture about (2, 2) would map (1, 1) to (3, 3).
  Canvas* src = Numbered(4, 4);
  Canvas* dest = Make(4, 4, kO);
  // For each destination pixel the source position is computed by turning about the centre, then
  // truncated; the coordinates noted below are source coordinates. The cast matters, since the
  // float is about 8.7e-8 larger than pi.
  ASSERT_EQ(src->RotateInto(dest, static_cast<float>(M_PI), 7), ResultOk);
  EXPECT_EQ(At32(dest, 2, 2), At32(src, 2, 2));  // the centre stays
  EXPECT_EQ(At32(dest, 1, 1), At32(src, 2, 3));  // x 2.9999999, y 3.0000001
  EXPECT_EQ(At32(dest, 3, 0), At32(src, 0, 3));  // x 0.9999998, y 3.9999999
  EXPECT_EQ(At32(dest, 0, 3), kO);               // x 4.0000001: outside, kept
  // This needs double precision: in float the coordinate would round to 4, fall outside the source
  // and leave kO.
  EXPECT_EQ(At32(dest, 0, 2), At32(src, 3, 2));  // x 3.99999999999999
}

TEST_F(Canvas32RectTest, RotateSkipsPixelsOutsideASmallerDestination) {
  Canvas* src = Numbered(4, 4);
  // The picture is not scaled to fit: only its top left 2 x 2 pixels land in the destination.
  Canvas* dest = Make(2, 2, kO);
  ASSERT_EQ(src->RotateInto(dest, 0.0f, 0), ResultOk);
  EXPECT_EQ(Get32(dest), (Rows{{At32(src, 0, 0), At32(src, 1, 0)}, {At32(src, 0, 1), At32(src, 1, 1)}}));
}

TEST_F(Canvas32RectTest, BadArgumentsAndMissingPixelsDrawNothing) {
  Canvas* c = Numbered(4, 4);
  const Rows before = Get32(c);
  Canvas* released = Make(4, 4);
  // The canvas object lives on in its display; only its pixels are gone, which is what
  // ResultNoPixels reports.
  released->Release();
  // This display owns the 16-bit surface and so must outlive the calls below that use it.
  GdiDisplay16 display16;
  Surface* sixteen = display16.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(sixteen->Create(4, 4), ResultOk);

  struct Case {
    const char* name;
    std::function<ResultCode()> call;
    ResultCode result;
  };
  // A missing canvas, one without pixels and one of the wrong depth each have their own result
  // code, so callers can tell them apart.
  const Case cases[] = {
      {"mosaic block 0", [&] { return c->Mosaic(0, nullptr, 1, 0, 0); }, ResultBadArgument},
      {"mosaic step 0", [&] { return c->Mosaic(4, nullptr, 0, 0, 0); }, ResultBadArgument},
      {"mosaic step -1", [&] { return c->Mosaic(4, nullptr, -1, 0, 0); }, ResultBadArgument},
      {"blur radius 0", [&] { return c->BlurFrom(0, c, nullptr, 1); }, ResultBadArgument},
      {"blur step 0", [&] { return c->BlurFrom(1, c, nullptr, 0); }, ResultBadArgument},
      {"blur without source", [&] { return c->BlurFrom(1, nullptr, nullptr, 1); }, ResultNullArgument},
      {"blur from a released source", [&] { return c->BlurFrom(1, released, nullptr, 1); }, ResultNoPixels},
      {"blur from a 16-bit source", [&] { return c->BlurFrom(1, sixteen, nullptr, 1); }, ResultBadPixelFormat},
      {"rotate without destination", [&] { return c->RotateInto(nullptr, 1.0f, 0); }, ResultNullArgument},
      {"rotate into a released canvas", [&] { return c->RotateInto(released, 1.0f, 0); }, ResultNoPixels},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.call(), k.result);
    // All cases share this canvas, so comparing after every call ties a stray write to the case
    // that made it.
    EXPECT_EQ(Get32(c), before);
  }
}

TEST_F(Canvas32RectTest, EveryOperationOnAReleasedCanvasReturns26) {
  Canvas* c = Make(4, 4);
  // Keeps its pixels, so ResultNoPixels from the blur and the rotation can only be about c.
  Canvas* other = Make(4, 4);
  c->Release();
  const std::function<ResultCode()> calls[] = {
      [&] { return c->FillRect(0, nullptr); },        [&] { return c->FrameRect(0, nullptr); },
      [&] { return c->AddColour(0, nullptr); },       [&] { return c->SubtractColour(0, nullptr); },
      [&] { return c->ScreenColour(0, nullptr); },    [&] { return c->MultiplyColour(0, nullptr); },
      [&] { return c->GreyAverage(nullptr); },        [&] { return c->GreyLuma(nullptr); },
      [&] { return c->Mosaic(2, nullptr, 1, 0, 0); }, [&] { return c->BlurFrom(1, other, nullptr, 1); },
      [&] { return c->Sepia(nullptr); },              [&] { return c->RotateInto(other, 0.0f, 0); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    EXPECT_EQ(calls[i](), ResultNoPixels) << i;
    // The code is also stored on the canvas, for callers that ignore the return value.
    EXPECT_EQ(c->GetLastError(), ResultNoPixels);
  }
  // The destination of the refused rotation is still black.
  EXPECT_EQ(At32(other, 0, 0), 0u);
}

}  // namespace
