// Canvas16's operations on small RGB555 canvases with chosen pixels. Expected
// fields are worked out by hand from the 5-bit table formulas, e.g. a blend
// is (d * (31 - w) + s * w) / 31 per field.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "graphics/display.h"
#include "graphics_fixture.h"

namespace {

using gfx_test::At16;
using Rows = std::vector<std::vector<uint16_t>>;

// Packs three fields into a 555 pixel with bit 15 clear. Each must lie in 0 to 31, as a larger one
// would run into its neighbour. P(31, 16, 8) is 0x7E08.
constexpr uint16_t P(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}
constexpr uint16_t kTop = 0x8000;  // bit 15: carried by copies, cleared by computed pixels
// The usual background. Its bit 15 is clear, so it cannot equal a Mark, and a pixel that was left
// alone is easy to tell from a copied one.
constexpr uint16_t kO = P(6, 6, 6);
// A colour reference keeps red in the low byte, then green, then blue. This one reduces to P(31,
// 0, 31).
constexpr ColourRef kMagenta = 0x00FF00FF;

// These three fix the pixel type to uint16_t, so the tests can pass plain rows and values.
void Put16(Surface* s, const Rows& rows) { gfx_test::Put<uint16_t>(s, rows); }
Rows Get16(Surface* s) { return gfx_test::Get<uint16_t>(s); }
void Fill16(Surface* s, uint16_t v) { gfx_test::FillWith<uint16_t>(s, v); }
// Every pixel different, bit 15 set.
uint16_t Mark(int x, int y) {
  // Red holds x + 1 and green y + 1, so a pixel tells where it came from as long as x and y stay
  // below 31. Mark(2, 1) is 0x8C43.
  return static_cast<uint16_t>(kTop | P(static_cast<uint32_t>(x + 1), static_cast<uint32_t>(y + 1), 3));
}

// The two Make functions build destinations, either of one value or pixel by pixel, and Numbered
// builds sources whose pixels carry their own coordinates.
class Canvas16Test : public gfx_test::CanvasFixture<GdiDisplay16, uint16_t, 16> {
 protected:
  Canvas* Make(int width, int height, uint16_t fill = kO, SurfaceKind kind = SurfaceKindMemory) {
    return MakeCanvas(width, height, fill, kind);
  }
  // Takes the width from the first row, so there must be at least one row and they should be
  // equally long.
  Canvas* Make(const Rows& rows) {
    Canvas* c = Make(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    Put16(c, rows);
    return c;
  }
  Surface* Numbered(int width, int height, SurfaceKind kind = SurfaceKindMemory) {
    Surface* s = MakeSurface(width, height, 0, kind);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) At16(s, x, y) = Mark(x, y);
    return s;
  }

};

// ---------------------------------------------------------------- rectangles

TEST_F(Canvas16Test, FillAndFrameUseTheTopFiveBitsOfEachColourByte) {
  Canvas* c = Make(2, 1);
  // 255, 128 and 64 shifted right by 3 give 31, 16 and 8. The top byte 0xAA has no effect.
  ASSERT_EQ(c->FillRect(0xAA4080FFu, nullptr), ResultOk);  // red 255, green 128, blue 64
  EXPECT_EQ(Get16(c), (Rows{{P(31, 16, 8), P(31, 16, 8)}}));

  const uint16_t f = P(31, 16, 8);
  // Reaches past the left and bottom edges; clipped to the 2 × 2 canvas, only column 0 remains.
  const plat::Rect part{-1, 0, 1, 5};
  Canvas* d = Make(2, 2);
  ASSERT_EQ(d->FillRect(0x004080FFu, &part), ResultOk);
  EXPECT_EQ(Get16(d), (Rows{{f, kO}, {f, kO}}));

  Canvas* frame = Make(4, 4);
  // Right and bottom are exclusive, so the frame runs round columns and rows 0 to 2 and leaves the
  // pixel at (1, 1) alone.
  const plat::Rect inner{0, 0, 3, 3};
  ASSERT_EQ(frame->FrameRect(0x004080FFu, &inner), ResultOk);
  EXPECT_EQ(Get16(frame), (Rows{{f, f, f, kO}, {f, kO, f, kO}, {f, f, f, kO}, {kO, kO, kO, kO}}));
  // Four columns wide but with top equal to bottom, so it is refused as empty.
  const plat::Rect noRows{0, 2, 4, 2};
  EXPECT_EQ(frame->FrameRect(0, &noRows), ResultEmptyRect);
}

// A colour byte is cut to its top five bits before it is used: 0x60 >> 3 = 12, 0x07 >> 3 = 0, 0xFF
// >> 3 = 31.
TEST_F(Canvas16Test, ColourFiltersGreysAndSepiaGoThroughTheFiveBitRules) {
  enum Which { kAdd, kSubtract, kScreen, kMultiply, kAverage, kLuma, kSepia };
  // Colour reference 0x00FF0760 has the fields (12, 0, 31).
  struct Case {
    const char* name;
    Which which;
    uint16_t pixel;
    ColourRef colour;
    uint16_t expected;
  };
  const uint16_t p = P(20, 5, 31), white = P(31, 31, 31);
  // Adding takes red to 20 + 12 = 32, held at 31; subtracting gives 20 - 12 = 8 and stops blue at
  // 0. The average is 56 / 3 = 18. Luma rounds each term down before summing, so white gives 12 +
  // 15 + 3 = 30 and not 31.
  const Case cases[] = {
      {"add saturates at 31", kAdd, p, 0x00FF0760u, P(31, 5, 31)},
      {"add of bytes below 8 adds nothing", kAdd, p, 0x00070707u, p},
      {"subtract stops at 0", kSubtract, p, 0x00FF0760u, P(8, 5, 0)},
      // 20 + 12 * 11 / 31 = 24.
      {"screen", kScreen, p, 0x00FF0760u, P(24, 5, 31)},
      {"screen with white gives 31", kScreen, p, 0x00FFFFFFu, white},
      // 20 * 12 / 31 = 7.
      {"multiply", kMultiply, p, 0x00FF0760u, P(7, 0, 31)},
      {"multiply with white changes nothing", kMultiply, p, 0x00FFFFFFu, p},
      {"average", kAverage, p, 0, P(18, 18, 18)},
      // 12 * 20 / 31 + 5 / 2 + 31 / 8 = 7 + 2 + 3.
      {"luma", kLuma, p, 0, P(12, 12, 12)},
      {"luma of white is 30", kLuma, white, 0, P(30, 30, 30)},
      {"sepia of white", kSepia, white, 0, P(29, 24, 17)},
      {"sepia of black", kSepia, 0, 0, 0},
      // Y = (6 + 2.95 + 3.41) / 64 = 0.193: 11.6, 9.7, 6.95.
      {"sepia", kSepia, p, 0, P(11, 9, 6)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Bit 15 starts out set and is absent from the expected values. Even a filter that changes no
    // field has to clear it.
    Canvas* c = Make(1, 1, static_cast<uint16_t>(kTop | k.pixel));
    ResultCode r = ResultOk;
    switch (k.which) {
      case kAdd:
        r = c->AddColour(k.colour, nullptr);
        break;
      case kSubtract:
        r = c->SubtractColour(k.colour, nullptr);
        break;
      case kScreen:
        r = c->ScreenColour(k.colour, nullptr);
        break;
      case kMultiply:
        r = c->MultiplyColour(k.colour, nullptr);
        break;
      case kAverage:
        r = c->GreyAverage(nullptr);
        break;
      case kLuma:
        r = c->GreyLuma(nullptr);
        break;
      case kSepia:
        r = c->Sepia(nullptr);
        break;
    }
    EXPECT_EQ(r, ResultOk);
    EXPECT_EQ(At16(c, 0, 0), k.expected) << std::hex << At16(c, 0, 0);
  }
}

// Averages round down, so 3.875 gives 3. The two corners checked lie in the same 64 × 64 cell and
// must agree.
TEST_F(Canvas16Test, MosaicKeepsItsStepForLargeCells) {
  // Blue 31 on every 8th column: all 4096 pixels average 31 * 8 / 64 = 3.875;
  // sampling every 8th column would see only the 31s.
  Canvas* c = Make(64, 64, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; x += 8) At16(c, x, y) = P(0, 0, 31);
  ASSERT_EQ(c->Mosaic(64, nullptr, 1, 0, 0), ResultOk);
  EXPECT_EQ(At16(c, 0, 0), P(0, 0, 3));
  EXPECT_EQ(At16(c, 63, 63), P(0, 0, 3));

  // A partial cell at the right edge averages only its own pixels.
  Canvas* row = Make(Rows{{P(1, 0, 1), P(2, 0, 4), P(30, 0, 9)}});
  // The first cell takes (1 + 2) / 2 = 1 for red and (1 + 4) / 2 = 2 for blue. The third pixel is
  // alone in its cell and stays as it is.
  ASSERT_EQ(row->Mosaic(2, nullptr, 1, 0, 0), ResultOk);
  EXPECT_EQ(Get16(row), (Rows{{P(1, 0, 2), P(1, 0, 2), P(30, 0, 9)}}));

  // A cell size of 0 is refused, and so is 0 as the third argument.
  EXPECT_EQ(row->Mosaic(0, nullptr, 1, 0, 0), ResultBadArgument);
  EXPECT_EQ(row->Mosaic(2, nullptr, 0, 0, 0), ResultBadArgument);
}

TEST_F(Canvas16Test, BlurAveragesNineInsideAndFourAtTheCorners) {
  Canvas* src = Make(3, 3);
  // Blue numbers the pixels 0 to 8 in reading order. Green is 17 throughout and red 0, so a wrong
  // divisor or a carry between fields would show in those two as well.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) At16(src, x, y) = P(0, 17, static_cast<uint32_t>(x + 3 * y));
  Canvas* dest = Make(3, 3, 0);
  // At the edges only the neighbours that exist are summed, and the divisor is their number: 4, 6
  // or 9. The bottom edge at (1, 2) is 33 / 6 = 5, rounded down.
  ASSERT_EQ(dest->BlurFrom(1, src, nullptr, 1), ResultOk);
  // Corner (0, 0): (0 + 1 + 3 + 4) / 4; top edge (1, 0): 15 / 6; centre 36 / 9.
  EXPECT_EQ(Get16(dest), (Rows{{P(0, 17, 2), P(0, 17, 2), P(0, 17, 3)},
                               {P(0, 17, 3), P(0, 17, 4), P(0, 17, 4)},
                               {P(0, 17, 5), P(0, 17, 5), P(0, 17, 6)}}));

  GdiDisplay32 display32;
  Surface* wide = display32.CreateSurface(SurfaceKindMemory);
  // The same size as the destination, so only the pixel format can be the reason for refusal.
  ASSERT_EQ(wide->Create(3, 3), ResultOk);
  EXPECT_EQ(dest->BlurFrom(1, wide, nullptr, 1), ResultBadPixelFormat);
  EXPECT_EQ(dest->BlurFrom(1, nullptr, nullptr, 1), ResultNullArgument);
  EXPECT_EQ(dest->BlurFrom(0, src, nullptr, 1), ResultBadArgument);
}

// The marks have bit 15 set and must arrive with it: at angle 0 pixels are copied, not computed.
// The pictures line up at the top left corner, and destination pixels beyond the source keep their
// value.
TEST_F(Canvas16Test, RotateByZeroCopiesWholePixelsIntoWhatFitsOfTheDestination) {
  Canvas* src = Make(Rows{{Mark(0, 0), Mark(1, 0), Mark(2, 0)}, {Mark(0, 1), Mark(1, 1), Mark(2, 1)}});
  Canvas* larger = Make(4, 3);
  ASSERT_EQ(src->RotateInto(larger, 0.0f, 0), ResultOk);
  EXPECT_EQ(Get16(larger), (Rows{{Mark(0, 0), Mark(1, 0), Mark(2, 0), kO},
                                 {Mark(0, 1), Mark(1, 1), Mark(2, 1), kO},
                                 {kO, kO, kO, kO}}));
  Canvas* smaller = Make(2, 1);
  // Only the first two pixels of the top row have room.
  ASSERT_EQ(src->RotateInto(smaller, 0.0f, 0), ResultOk);
  EXPECT_EQ(Get16(smaller), (Rows{{Mark(0, 0), Mark(1, 0)}}));

  EXPECT_EQ(src->RotateInto(nullptr, 0.0f, 0), ResultNullArgument);
  GdiDisplay32 display32;
  Canvas* wide = display32.CreateCanvas(SurfaceKindMemory);
  // Same size as the source again, which leaves the format as the only difference.
  ASSERT_EQ(wide->Create(3, 2), ResultOk);
  EXPECT_EQ(src->RotateInto(wide, 0.0f, 0), ResultBadPixelFormat);
}

TEST_F(Canvas16Test, ACanvasWithoutPixelsRefusesTheRectangleOperations) {
  Canvas* c = Make(2, 2);
  Canvas* other = Make(2, 2);
  // Gives up the pixels but not the object, which can still be called and has to answer with a
  // result code.
  c->Release();
  EXPECT_EQ(c->FillRect(0, nullptr), ResultNoPixels);
  EXPECT_EQ(c->FrameRect(0, nullptr), ResultNoPixels);
  EXPECT_EQ(c->AddColour(0, nullptr), ResultNoPixels);
  EXPECT_EQ(c->GreyLuma(nullptr), ResultNoPixels);
  EXPECT_EQ(c->Sepia(nullptr), ResultNoPixels);
  EXPECT_EQ(c->Mosaic(2, nullptr, 1, 0, 0), ResultNoPixels);
  // For the two-surface operations the pixels may be missing on either side, and both ways round
  // give the same code.
  EXPECT_EQ(c->BlurFrom(1, other, nullptr, 1), ResultNoPixels);
  EXPECT_EQ(other->BlurFrom(1, c, nullptr, 1), ResultNoPixels);
  EXPECT_EQ(c->RotateInto(other, 0.0f, 0), ResultNoPixels);
  EXPECT_EQ(other->RotateInto(c, 0.0f, 0), ResultNoPixels);
  // The canvas that still has pixels served as source and as destination above; none of the
  // refused calls may have written to it.
  EXPECT_EQ(Get16(other), (Rows{{kO, kO}, {kO, kO}}));
}

// ---------------------------------------------------------------- blits

// As for 32 bits: destination (X, Y) takes source (left + X - x, top + Y - y)
// where that lies inside srcRect, the source and (for masked blits) the mask.
bool Placed(int X, int Y, int x, int y, const plat::Rect& r, int sw, int sh, int maskX, int maskY, int mw,
            int mh, int* sx, int* sy) {
  // The offset is taken from the placement point and added to the rectangle's unclipped corner, so
  // a negative left drops pixels without shifting the others. With left = -2 and x = 0, canvas
  // column 0 asks for source column -2 and gets nothing, while column 2 gets source column 0.
  const int j = X - x, i = Y - y;
  *sx = r.left + j;
  *sy = r.top + i;
  // The mask moves with the offset from the placement point, not with the source coordinate. A
  // caller may use sx and sy only after a true result, as they are also set when the pixel lies
  // outside.
  const int mx = maskX + j, my = maskY + i;
  return j >= 0 && i >= 0 && j < r.right - r.left && i < r.bottom - r.top && *sx >= 0 && *sy >= 0 &&
         *sx < sw && *sy < sh && mx >= 0 && my >= 0 && mx < mw && my < mh;
}

// Tries 3 rectangles at 88 positions with 9 mask offsets, 2376 combinations, and compares the
// whole canvas after both blits with the rule in Placed.
TEST_F(Canvas16Test, BlitsClipAtEveryEdgeOnStoresWithPaddedRows) {
  // DIB stores pad their rows to 8 pixels, so a wrong row step shows.
  Canvas* dest = Make(5, 3, kO, SurfaceKindDib);
  Surface* src = Numbered(3, 2, SurfaceKindDib);
  // With blue 7 throughout and level 7 asked for below, the mask lets through each pixel it
  // covers, so its edges alone decide.
  Surface* mask = MakeSurface(2, 2, P(9, 9, 7), SurfaceKindDib);  // blue 7 everywhere, smaller than src
  // The whole source, a rectangle that starts above and to the left of it, and one that ends below
  // and to the right.
  const plat::Rect rects[] = {{0, 0, 3, 2}, {-2, -1, 2, 3}, {1, 1, 4, 4}};
  for (const plat::Rect& r : rects) {
    for (int y = -3; y <= 4; ++y) {
      for (int x = -4; x <= 6; ++x) {
        for (int maskY = -1; maskY <= 1; ++maskY) {
          for (int maskX = -1; maskX <= 1; ++maskX) {
            SCOPED_TRACE(testing::Message()
                         << "at " << x << "," << y << " mask " << maskX << "," << maskY << " rect " << r.left
                         << "," << r.top << "," << r.right << "," << r.bottom);
            // The previous round left its pixels behind, so the canvas is reset before each of the
            // two blits.
            Fill16(dest, kO);
            const ResultCode plain = dest->Blt(x, y, src, &r);
            // Which of the two codes comes back depends on where the blit misses the canvas, as
            // the calls after the loops show. The pixels are the real check.
            EXPECT_TRUE(plain == ResultOk || plain == ResultClippedAway) << plain;
            int sx = 0, sy = 0;
            // Blt has no mask, so Placed is given one of 1 << 20 pixels a side, too large to cut
            // anything off. The condition is evaluated before Mark reads sx and sy.
            for (int Y = 0; Y < 3; ++Y)
              for (int X = 0; X < 5; ++X)
                ASSERT_EQ(At16(dest, X, Y),
                          Placed(X, Y, x, y, r, 3, 2, 0, 0, 1 << 20, 1 << 20, &sx, &sy) ? Mark(sx, sy) : kO)
                    << "Blt at pixel " << X << "," << Y;
            Fill16(dest, kO);
            const ResultCode masked = dest->BltMaskLevel(x, y, src, &r, mask, maskX, maskY, 7);
            EXPECT_TRUE(masked == ResultOk || masked == ResultClippedAway) << masked;
            // Now the real 2 × 2 mask and its offset count, so at most a 2 × 2 patch is copied.
            for (int Y = 0; Y < 3; ++Y)
              for (int X = 0; X < 5; ++X)
                ASSERT_EQ(At16(dest, X, Y),
                          Placed(X, Y, x, y, r, 3, 2, maskX, maskY, 2, 2, &sx, &sy) ? Mark(sx, sy) : kO)
                    << "BltMaskLevel at pixel " << X << "," << Y;
          }
        }
      }
    }
  }
  // Entirely to the right: nothing, 0; below and to the right: 29.
  EXPECT_EQ(dest->Blt(6, 0, src, nullptr), ResultOk);
  EXPECT_EQ(dest->Blt(6, 4, src, nullptr), ResultClippedAway);
  EXPECT_EQ(dest->BltMasked(6, 4, src, nullptr, mask, 0, 0), ResultClippedAway);
}

TEST_F(Canvas16Test, CopiesMoveWholePixelsAndKeysCompareTheSixteenBitPixel) {
  const uint16_t key = P(31, 0, 31);
  // The key, the key with bit 15 set, an ordinary pixel with bit 15 set, and a pixel one step of
  // blue away from the key.
  Surface* src = MakeSurface(
      Rows{{key, static_cast<uint16_t>(kTop | key), static_cast<uint16_t>(kTop | P(1, 2, 3)), P(31, 0, 30)}});
  const std::vector<uint16_t> all{key, static_cast<uint16_t>(kTop | key),
                                  static_cast<uint16_t>(kTop | P(1, 2, 3)), P(31, 0, 30)};
  std::vector<uint16_t> keyed = all;
  // Only the first pixel is skipped. The second has the same colour fields, but the comparison
  // takes in bit 15, so it is copied.
  keyed[0] = kO;
  struct Case {
    const char* name;
    std::function<ResultCode(Canvas*)> blit;
    std::vector<uint16_t> expected;
  };
  // 0xF8 >> 3 is 31, the same as for 0xFF, and the 0xFF in the top byte is ignored. 0xF0 >> 3 is
  // 30, and no source pixel is P(30, 0, 30).
  const Case cases[] = {
      {"Blt", [&](Canvas* d) { return d->Blt(0, 0, src, nullptr); }, all},
      {"keyed on magenta", [&](Canvas* d) { return d->BltKeyed(0, 0, src, nullptr, kMagenta); }, keyed},
      // 0xF8 and 0xFF share their top five bits, so this is the same key.
      {"keyed on a colour with the same top five bits",
       [&](Canvas* d) { return d->BltKeyed(0, 0, src, nullptr, 0xFFF800F8u); }, keyed},
      {"keyed on (30, 0, 30) skips nothing here",
       [&](Canvas* d) { return d->BltKeyed(0, 0, src, nullptr, 0x00F000F0u); }, all},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas* d = Make(4, 1);
    EXPECT_EQ(k.blit(d), ResultOk);
    EXPECT_EQ(Get16(d), Rows{k.expected});
  }

  // Mask level compares the five-bit blue field only.
  Surface* copy = Numbered(4, 1);
  // Pixels 0 and 3 have blue 7 and pass whatever their red, green or bit 15; blue 8 and 6 do not.
  Surface* levels =
      MakeSurface(Rows{{P(1, 2, 7), P(0, 0, 8), P(7, 7, 6), static_cast<uint16_t>(kTop | P(0, 0, 7))}});
  Canvas* l = Make(4, 1);
  ASSERT_EQ(l->BltMaskLevel(0, 0, copy, nullptr, levels, 0, 0, 7), ResultOk);
  EXPECT_EQ(Get16(l), (Rows{{Mark(0, 0), kO, kO, Mark(3, 0)}}));
  Canvas* none = Make(4, 1);
  // 39 is more than a five-bit field can hold, so nothing matches. Cut to five bits it would be 7
  // and pass pixels 0 and 3.
  ASSERT_EQ(none->BltMaskLevel(0, 0, copy, nullptr, levels, 0, 0, 7 + 32), ResultOk);
  EXPECT_EQ(Get16(none), (Rows{{kO, kO, kO, kO}}));
}

// Every divisor is 31, so weight 31 returns the source field unchanged and weight 0 the
// destination field. Results are rounded down.
TEST_F(Canvas16Test, ComputedBlitsGoThroughTheBlendTables) {
  using Blit = gfx_test::BlitOp::Blit;
  const auto plain = gfx_test::PlainBlit;
  const auto masked = gfx_test::MaskedBlit;
  const auto alpha = gfx_test::AlphaBlit;
  const auto level = gfx_test::LevelBlit;
  // Chosen so that the fields part ways: adding overflows in red, subtracting goes below 0 in
  // green, and a blue of 31 against 0 shows the weight directly.
  const uint16_t d1 = P(20, 5, 31), s1 = P(10, 25, 0);
  struct Case {
    const char* name;
    Blit blit;
    uint16_t dest, src, mask, expected;
  };
  // A weight is the byte shifted right by 3, so 248 to 255 all give 31. Level 256 acts as 0
  // because its low byte is 0. Adding (15, 25, 3) gives 35, 30 and 34, of which the first and last
  // are held at 31.
  const Case cases[] = {
      // Colour reference 0x00FF8040: weights (8, 16, 31). (20*23 + 10*8) / 31 = 17,
      // (5*15 + 25*16) / 31 = 15, (31*0 + 0*31) / 31 = 0.
      {"alpha per channel", alpha(0x00FF8040u), d1, s1, 0, P(17, 15, 0)},
      {"alpha 255 gives the source exactly", alpha(0x00FFFFFFu), d1, s1, 0, s1},
      {"alpha 248 acts as 255", alpha(0x00F8F8F8u), d1, s1, 0, s1},
      // 247 is weight 30: (20 + 300) / 31 = 10, (5 + 750) / 31 = 24, 31 / 31 = 1.
      {"alpha 247 is weight 30", alpha(0x00F7F7F7u), d1, s1, 0, P(10, 24, 1)},
      {"alpha 0 gives the destination exactly", alpha(0), d1, s1, 0, d1},
      // Weight 16: (300 + 160) / 31 = 14, 475 / 31 = 15, 465 / 31 = 15.
      {"alpha level 128", level(128), d1, s1, 0, P(14, 15, 15)},
      {"alpha level 256 acts as 0", level(256), d1, s1, 0, d1},
      // Weight 15: (320 + 150) / 31 = 15, (80 + 375) / 31 = 14, 496 / 31 = 16.
      {"half", plain(&Canvas::BltHalf), d1, s1, 0, P(15, 14, 16)},
      {"add saturates at 31", plain(&Canvas::BltAdd), d1, P(15, 25, 3), 0, P(31, 30, 31)},
      {"subtract stops at 0", plain(&Canvas::BltSubtract), d1, s1, 0, P(10, 0, 31)},
      // 200 / 31 = 6, 125 / 31 = 4.
      {"multiply", plain(&Canvas::BltMultiply), d1, s1, 0, P(6, 4, 0)},
      // Mask fields (31, 0, 16): 310 / 31 = 10, 155 / 31 = 5, (31*15) / 31 = 15.
      {"masked", masked(&Canvas::BltMasked), d1, s1, P(31, 0, 16), P(10, 5, 15)},
      {"masked dodge is a masked blend", masked(&Canvas::BltMaskedDodge), d1, s1, P(31, 0, 16), P(10, 5, 15)},
      // Red: 200 / 31 = 6, 6 * 15 / 31 = 2, 10 * 16 / 31 = 5. Green: 125 / 31 = 4,
      // 4 * 23 / 31 = 2, 25 * 8 / 31 = 6.
      {"masked multiply", masked(&Canvas::BltMaskedMultiply), d1, s1, P(16, 8, 31), P(7, 8, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All three pixels carry bit 15 and no expected value does. Even the blend that returns the
    // source exactly is computed, unlike a Blt, and clears the bit.
    Canvas* d = Make(1, 1, static_cast<uint16_t>(kTop | k.dest));
    Surface* s = MakeSurface(1, 1, static_cast<uint16_t>(kTop | k.src));
    Surface* m = MakeSurface(1, 1, static_cast<uint16_t>(kTop | k.mask));
    // Each entry takes destination, source and mask, so one call serves all the cases; those
    // without a mask list 0 for it.
    EXPECT_EQ(k.blit(d, s, m), ResultOk);
    EXPECT_EQ(At16(d, 0, 0), k.expected) << std::hex << At16(d, 0, 0);
  }

  // Keyed alpha blends where the source is not the key and leaves the rest.
  Canvas* d = Make(2, 1, d1);
  Surface* s = MakeSurface(Rows{{P(31, 0, 31), s1}});
  // The first source pixel is the key and leaves d1 in place. The second blends with weights (8,
  // 16, 31), as in the first case above.
  ASSERT_EQ(d->BltKeyedAlpha(0, 0, s, nullptr, kMagenta, 0x00FF8040u), ResultOk);
  EXPECT_EQ(Get16(d), (Rows{{d1, P(17, 15, 0)}}));
}

// Callers get ResultOk from these operations on a 16-bit canvas although no pixel changes, so the
// result code does not tell whether anything was drawn.
TEST_F(Canvas16Test, SixOperationsDrawNothingInSixteenBits) {
  // Source and mask are white, so a dodge or a blend that did run would change the darker canvas.
  Surface* src = MakeSurface(2, 2, P(31, 31, 31));
  Surface* mask = MakeSurface(2, 2, P(31, 31, 31));
  const plat::Rect size{0, 0, 2, 2};
  struct Case {
    const char* name;
    std::function<ResultCode(Canvas*)> op;
  };
  const Case cases[] = {
      {"BltMaskedOpacity",
       [&](Canvas* c) { return c->BltMaskedOpacity(0, 0, src, nullptr, mask, 0, 0, 1.0f); }},
      {"BltMaskedThenMultiply",
       [&](Canvas* c) { return c->BltMaskedThenMultiply(0, 0, src, nullptr, mask, 0, 0); }},
      {"BltMaskedOverlayGrey",
       [&](Canvas* c) { return c->BltMaskedOverlayGrey(0, 0, src, nullptr, mask, 0, 0); }},
      {"BltDodge", [&](Canvas* c) { return c->BltDodge(0, 0, src, nullptr); }},
      {"BltDodgeKeyed", [&](Canvas* c) { return c->BltDodgeKeyed(0, 0, src, nullptr, kMagenta); }},
      {"DodgeColour", [&](Canvas* c) { return c->DodgeColour(0, 0, 0x00FFFFFFu, &size); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas* c = Make(2, 2, P(20, 5, 9));
    EXPECT_EQ(k.op(c), ResultOk);
    EXPECT_EQ(Get16(c), (Rows{{P(20, 5, 9), P(20, 5, 9)}, {P(20, 5, 9), P(20, 5, 9)}}));
  }
}

TEST_F(Canvas16Test, CheckerboardAndDissolvePatternsMatchThe32BitOnes) {
  Surface* src = Numbered(8, 8);
  // The key (2, 1, 3), colour reference 0x00180810; Mark(1, 0) has the same
  // fields with bit 15 set, so it is no key pixel.
  const uint16_t key = P(2, 1, 3);
  // Replaces the mark at (3, 0), which lies on a cell that the checkerboard copies in row 0.
  At16(src, 3, 0) = key;
  // At x = 1 the first row starts at canvas column 2, the second at 1.
  Canvas* checker = Make(5, 2);
  // Row 0 takes source columns 1 and 3 to canvas columns 2 and 4, and row 1 takes source columns 0
  // and 2 to 1 and 3. The rest of the 8 × 8 source falls outside the 5 × 2 canvas.
  ASSERT_EQ(checker->BltChecker(1, 0, src, nullptr), ResultOk);
  EXPECT_EQ(Get16(checker), (Rows{{kO, kO, Mark(1, 0), kO, key}, {kO, Mark(0, 1), kO, Mark(2, 1), kO}}));
  Canvas* keyedChecker = Make(5, 2);
  // 0x10, 0x08 and 0x18 reduce to (2, 1, 3). Canvas column 4 now stays as it was, while Mark(1, 0)
  // is still copied.
  ASSERT_EQ(keyedChecker->BltKeyedChecker(1, 0, src, nullptr, 0x00180810u), ResultOk);
  EXPECT_EQ(Get16(keyedChecker), (Rows{{kO, kO, Mark(1, 0), kO, kO}, {kO, Mark(0, 1), kO, Mark(2, 1), kO}}));

  // Step 4 copies the pixels at (0, 0), (4, 0), (0, 4), (4, 4).
  Canvas* step4 = Make(8, 8, 0);
  ASSERT_EQ(step4->BltDissolve(0, 0, src, nullptr, 4), ResultOk);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(At16(step4, x, y), x % 4 == 0 && y % 4 == 0 ? Mark(x, y) : 0) << x << "," << y;

  Canvas* all = Make(8, 8, 0);
  // The range from 0 to 16 leaves no pixel out, so the canvas must equal the source, bit 15
  // included.
  ASSERT_EQ(all->BltDissolveRange(0, 0, src, nullptr, 0, 16), ResultOk);
  EXPECT_EQ(Get16(all), Get16(src));
  // A single step of 16 is refused, although 16 is accepted as the end of a range. A range whose
  // end lies before its start is refused too.
  EXPECT_EQ(all->BltDissolve(0, 0, src, nullptr, 16), ResultBadArgument);
  EXPECT_EQ(all->BltDissolveRange(0, 0, src, nullptr, 2, 1), ResultBadArgument);
}

TEST_F(Canvas16Test, BlitsRefuseAMissingOrThirtyTwoBitSourceOrMask) {
  GdiDisplay32 display32;
  Surface* src32 = display32.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(src32->Create(2, 2), ResultOk);
  Surface* good = MakeSurface(2, 2, P(31, 31, 31));
  Surface* goodMask = MakeSurface(2, 2, P(31, 31, 31));
  for (const gfx_test::BlitOp& op : gfx_test::AllBlitOps(kMagenta)) {
    // Operations without a 16-bit form report ResultOk and draw nothing, as tested above, so they
    // have no refusal to check.
    if (!op.has16BitForm) continue;
    SCOPED_TRACE(op.name);
    Canvas* d = Make(2, 2);
    EXPECT_EQ(op.blit(d, nullptr, goodMask), ResultNullArgument);
    // Some operations do not pass the format error on and report ResultOk. The comparison at the
    // end of the loop therefore has to show that they drew nothing.
    EXPECT_EQ(op.blit(d, src32, goodMask), op.passesErrorsOn ? ResultBadPixelFormat : ResultOk);
    if (op.masked) {
      EXPECT_EQ(op.blit(d, good, nullptr), ResultNullArgument);
      // The 32-bit surface now stands in the mask's place, with a good source beside it.
      EXPECT_EQ(op.blit(d, good, src32), ResultBadPixelFormat);
    }
    EXPECT_EQ(Get16(d), (Rows{{kO, kO}, {kO, kO}}));
  }
}

}  // namespace
