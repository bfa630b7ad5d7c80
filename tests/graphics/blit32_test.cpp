// Canvas32's blits on small surfaces with chosen pixels. Expected pixels are
// worked out by hand from each operation's per-channel rule.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "graphics/display.h"
#include "graphics_fixture.h"

namespace {

using gfx_test::At32;
using gfx_test::Get32;
using gfx_test::Put32;
using gfx_test::Rgb;
using Rows = std::vector<std::vector<uint32_t>>;

constexpr uint32_t kO = 0x00333333;         // the destination before the blit
// Red and blue are equal here, so the colour reference and the pixel are the same number although
// the two store red and blue in opposite order.
constexpr ColourRef kMagenta = 0x00FF00FF;  // the key every caller uses

// A surface with a size and a format whose Lock fails with a chosen error,
// for the paths where a source or mask cannot be locked.
class LockFailingSurface final : public Surface {
 public:
  // The size and format are set directly, without Create, so that a blit finds a usable area and
  // the right format and gets as far as calling Lock.
  LockFailingSurface(int width, int height, ResultCode error) : error_(error) {
    width_ = width;
    height_ = height;
    pitch_ = width;
    format_ = PixelFormatXrgb32;
  }
  void* Lock() override {
    // A null pointer tells the caller that Lock failed, and lastError_ holds the reason. The blit
    // tests expect this very code back from the operations that pass errors on.
    lastError_ = error_;
    return nullptr;
  }
  int GetByteSize() override { return 0; }
  int GetColourBits() override { return 24; }

 private:
  ResultCode error_;
};

class Blit32Test : public gfx_test::CanvasFixture<GdiDisplay32, uint32_t, 24> {
 protected:
  // Filled with kO unless told otherwise, so a pixel that a blit should have left alone can be
  // told from one it drew.
  Canvas* Make(int width, int height, uint32_t fill = kO, SurfaceKind kind = SurfaceKindMemory) {
    return MakeCanvas(width, height, fill, kind);
  }
  // Every pixel different, with a top byte set, so a pixel that lands in the
  // wrong place or loses its top byte shows.
  Surface* Numbered(int width, int height, SurfaceKind kind = SurfaceKindMemory) {
    Surface* s = MakeSurface(width, height, 0, kind);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) At32(s, x, y) = Mark(x, y);
    return s;
  }
  // Pixel (2, 1) has red 21, green 11 and blue 7, which makes 0xA0150B07. The tests call this
  // again to name the source pixel they expect, so Numbered and the expectations must keep sharing
  // it.
  static uint32_t Mark(int x, int y) {
    return 0xA0000000u | Rgb(static_cast<uint32_t>(10 * x + 1), static_cast<uint32_t>(10 * y + 1), 7);
  }
};

// ---------------------------------------------------------------- clipping

// Where a blit of srcRect to (x, y) should land, worked out pixel by pixel:
// destination (X, Y) takes source (left + X - x, top + Y - y) when that lies
// inside srcRect, inside the source and, for masked blits, when the matching
// mask pixel lies inside the mask.
struct Placement {
  // The coordinates are filled in even when drawn is false; they may then lie outside the surfaces
  // and must not be used to read a pixel.
  bool drawn;
  int sx, sy, mx, my;
};
Placement Place(int X, int Y, int x, int y, const plat::Rect& r, int sw, int sh, int maskX, int maskY, int mw,
                int mh) {
  // The offset inside srcRect. With left = -3 and x = 0, canvas column 3 has j = 3 and takes
  // source column 0, so a rectangle hanging over the source's left edge moves the picture to the
  // right.
  const int j = X - x, i = Y - y;
  // The mask position follows the offset in srcRect, not the source position: (maskX, maskY)
  // belongs to the rectangle's corner even when that corner is outside the source. With left = -2
  // and maskX = 0, source column 0 goes with mask column 2.
  Placement p{false, r.left + j, r.top + i, maskX + j, maskY + i};
  // An inverted rectangle has a negative width or height, which no j or i from 0 up can be below,
  // so nothing is drawn for it.
  p.drawn = j >= 0 && i >= 0 && j < r.right - r.left && i < r.bottom - r.top && p.sx >= 0 && p.sy >= 0 &&
            p.sx < sw && p.sy < sh && p.mx >= 0 && p.my >= 0 && p.mx < mw && p.my < mh;
  return p;
}

TEST_F(Blit32Test, BltLandsEveryPixelWhereTheRectanglesOverlapAtEveryEdgeAndPitch) {
  // In turn: the whole source, one hanging over its left and top, one over its right and bottom, a
  // part of it, and one with width -1.
  const plat::Rect rects[] = {{0, 0, 3, 3}, {-3, -1, 2, 3}, {1, 1, 5, 5}, {1, 0, 2, 2}, {2, 0, 1, 3}};
  for (SurfaceKind kind : {SurfaceKindMemory, SurfaceKindDib}) {  // DIB rows are 8 pixels apart
    Canvas* dest = Make(4, 4, kO, kind);
    Surface* src = Numbered(3, 3, kind);
    for (const plat::Rect& r : rects) {
      // The widest rectangle has 5 columns, so at -5 it ends just left of the canvas, and from 4
      // on it starts past the right edge. The range therefore runs from fully outside through each
      // partial overlap to fully outside again.
      for (int y = -5; y <= 5; ++y) {
        for (int x = -5; x <= 5; ++x) {
          SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << x << "," << y << " rect " << r.left
                                          << "," << r.top << "," << r.right << "," << r.bottom);
          // The canvas is shared by all positions of one kind, so the pixels of the previous blit
          // have to be painted over first.
          gfx_test::FillWith<uint32_t>(dest, kO);
          const ResultCode result = dest->Blt(x, y, src, &r);
          bool any = false;
          for (int Y = 0; Y < 4; ++Y) {
            for (int X = 0; X < 4; ++X) {
              // A blit without a mask: the limits of 1 << 20 are far larger than any offset here,
              // so the mask conditions in Place never decide.
              const Placement p = Place(X, Y, x, y, r, 3, 3, 0, 0, 1 << 20, 1 << 20);
              any = any || p.drawn;
              ASSERT_EQ(At32(dest, X, Y), p.drawn ? Mark(p.sx, p.sy) : kO) << "at pixel " << X << "," << Y;
            }
          }
          if (any) {
            EXPECT_EQ(result, ResultOk);
          } else {
            // Either answer is accepted when nothing is drawn, because it depends on how the
            // rectangles miss each other. The table in ClippingEdgeCasesAndTheClippedAwayResult
            // pins down which one applies.
            EXPECT_TRUE(result == ResultOk || result == ResultClippedAway) << result;
          }
        }
      }
    }
  }
}

TEST_F(Blit32Test, MaskedBlitsMoveTheMaskWithTheSourceAndClipToASmallerMask) {
  // Mask weights differ per pixel, so a mask read from the wrong place shows
  // in the result. Weight w on every channel: D := (D * (255 - w) + S * w) >> 8.
  auto weight = [](int mx, int my) { return static_cast<uint32_t>(40 * mx + 100 * my + 30); };
  Surface* src = MakeSurface(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      At32(src, x, y) = Rgb(static_cast<uint32_t>(50 * x + 5), static_cast<uint32_t>(60 * y + 3), 255);
  Surface* mask = MakeSurface(2, 2);  // smaller than the source
  // The weight is repeated in all three channels by the factor 0x010101; 30 (0x1E) becomes
  // 0x1E1E1E.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) At32(mask, x, y) = weight(x, y) * 0x010101u;
  Canvas* dest = Make(4, 4);
  const plat::Rect rects[] = {{0, 0, 4, 4}, {-2, -1, 3, 3}, {1, 2, 6, 6}};
  for (const plat::Rect& r : rects) {
    // At -2 only the rectangle's columns or rows 2 and 3 meet the mask; at 2 the mask has been
    // left behind before the first pixel, so nothing may be drawn.
    for (int maskY = -2; maskY <= 2; ++maskY) {
      for (int maskX = -2; maskX <= 2; ++maskX) {
        for (int y = -4; y <= 4; ++y) {
          for (int x = -4; x <= 4; ++x) {
            SCOPED_TRACE(testing::Message()
                         << "at " << x << "," << y << " mask " << maskX << "," << maskY << " rect " << r.left
                         << "," << r.top << "," << r.right << "," << r.bottom);
            gfx_test::FillWith<uint32_t>(dest, Rgb(200, 100, 0));
            const ResultCode result = dest->BltMasked(x, y, src, &r, mask, maskX, maskY);
            EXPECT_TRUE(result == ResultOk || result == ResultClippedAway) << result;
            for (int Y = 0; Y < 4; ++Y) {
              for (int X = 0; X < 4; ++X) {
                const Placement p = Place(X, Y, x, y, r, 4, 4, maskX, maskY, 2, 2);
                uint32_t expected = Rgb(200, 100, 0);
                if (p.drawn) {
                  // Place reports drawn only when the mask position is inside the 2 x 2 mask, so
                  // the weight is computed only for pixels that exist.
                  const uint32_t w = weight(p.mx, p.my);
                  const uint32_t s = At32(src, p.sx, p.sy);
                  // The canvas has blue 0 and the source blue 255, so the blue term shrinks to 255
                  // * w >> 8; for w = 30 that is 29.
                  expected = Rgb((200 * (255 - w) + ((s >> 16) & 0xFF) * w) >> 8,
                                 (100 * (255 - w) + ((s >> 8) & 0xFF) * w) >> 8, (255 * w) >> 8);
                }
                ASSERT_EQ(At32(dest, X, Y), expected) << "at pixel " << X << "," << Y;
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(Blit32Test, ClippingEdgeCasesAndTheClippedAwayResult) {
  // A 100 x 2 source with column numbers in red, onto a 100 x 2 canvas.
  Surface* wide = MakeSurface(100, 2);
  // Red holds the column number, so each drawn pixel tells which source column it came from.
  for (int x = 0; x < 100; ++x) At32(wide, x, 0) = At32(wide, x, 1) = Rgb(static_cast<uint32_t>(x), 1, 1);
  struct Case {
    const char* name;
    int x, y;
    // Needed because a null rectangle, which stands for the whole source, is a different input
    // from an empty one.
    bool hasRect;
    plat::Rect rect;
    ResultCode result;
    int firstColumn, count;  // destination columns drawn in row 0
    int firstSource;         // the source column that lands on firstColumn
  };
  // ResultClippedAway requires both the clipped width and height to be negative; zero, or one
  // negative side, is ResultOk with nothing drawn. At (105, 5) they are 100 - 105 = -5 and 2 - 5 =
  // -3, so it is clipped away; at (100, 2) both are 0. In the extreme row the rectangle is 2^32 -
  // 1 wide, more than an int holds. Its left and x cancel out, so the columns do overlap, and only
  // the height is negative.
  const Case cases[] = {
      {"x = -10 draws source columns 10..99 at 0..89", -10, 0, false, {}, ResultOk, 0, 90, 10},
      {"x = W - 5 draws 5 columns", 95, 0, false, {}, ResultOk, 95, 5, 0},
      {"a source rectangle from left -3 starts at x + 3", 20, 0, true, {-3, 0, 10, 2}, ResultOk, 23, 10, 0},
      {"entirely to the right: width negative only", 105, 0, false, {}, ResultOk, 0, 0, 0},
      {"at the right edge exactly: width 0", 100, 0, false, {}, ResultOk, 0, 0, 0},
      {"at the bottom-right corner exactly: both 0", 100, 2, false, {}, ResultOk, 0, 0, 0},
      {"below and to the right: both negative", 105, 5, false, {}, ResultClippedAway, 0, 0, 0},
      {"above and to the left: both negative", -105, -5, false, {}, ResultClippedAway, 0, 0, 0},
      {"below only: height negative, width positive", 0, 3, false, {}, ResultOk, 0, 0, 0},
      {"source rectangle beyond the source", 0, 0, true, {110, 5, 120, 9}, ResultClippedAway, 0, 0, 0},
      {"source rectangle left of the source", 0, 0, true, {-20, 0, -10, 2}, ResultOk, 0, 0, 0},
      {"inverted source rectangle", 0, 0, true, {10, 2, 5, 0}, ResultClippedAway, 0, 0, 0},
      {"extreme coordinates",
       std::numeric_limits<int>::min(),
       std::numeric_limits<int>::max(),
       true,
       {std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 2},
       ResultOk,
       0,
       0,
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas* dest = Make(100, 2, 0);
    // A null rectangle must act like the full source, so the first rows use it to test clipping
    // against the canvas alone.
    EXPECT_EQ(dest->Blt(k.x, k.y, wide, k.hasRect ? &k.rect : nullptr), k.result);
    for (int X = 0; X < 100; ++X) {
      const bool drawn = X >= k.firstColumn && X < k.firstColumn + k.count;
      // In the first row, canvas column 0 expects source column 10 + 0 - 0 = 10, and column 89
      // expects 99. Columns outside the drawn range must still hold the 0 that Make filled in.
      const uint32_t expected =
          drawn ? Rgb(static_cast<uint32_t>(k.firstSource + X - k.firstColumn), 1, 1) : 0;
      ASSERT_EQ(At32(dest, X, 0), expected) << "column " << X;
    }
  }

  // The masked frame clips the same way and reports the same results.
  Surface* src = MakeSurface(4, 4, Rgb(9, 9, 9));
  Surface* mask = MakeSurface(4, 4, 0xFFFFFF);
  Canvas* dest = Make(4, 4);
  // The width is 4 - 5 = -1 while the height stays 4, so this is ResultOk; moving y to 5 as well
  // makes both negative. Offsets into the mask follow the same rule in the next calls.
  EXPECT_EQ(dest->BltMasked(5, 0, src, nullptr, mask, 0, 0), ResultOk);
  EXPECT_EQ(dest->BltMasked(5, 5, src, nullptr, mask, 0, 0), ResultClippedAway);
  EXPECT_EQ(dest->BltMasked(0, 0, src, nullptr, mask, 5, 5), ResultClippedAway);  // mask entirely outside
  EXPECT_EQ(dest->BltMasked(0, 0, src, nullptr, mask, 5, 0), ResultOk);
  // One look after all four calls is enough, since none of them may draw.
  EXPECT_EQ(Get32(dest), Rows(4, std::vector<uint32_t>(4, kO)));
}

TEST_F(Blit32Test, MaskedBlitAtNegativeYBlendsSourceRowFourWithMaskRowMaskYPlusFour) {
  Surface* src = MakeSurface(1, 6);
  Surface* mask = MakeSurface(1, 8);
  for (int y = 0; y < 6; ++y) At32(src, 0, y) = Rgb(255, 255, 255);
  // Each row has its own weight, row 5 being 160 and row 7 being 224, so a mask row that is off by
  // one gives another grey.
  for (int y = 0; y < 8; ++y) At32(mask, 0, y) = static_cast<uint32_t>(y * 32) * 0x010101u;
  Canvas* dest = Make(1, 2, 0);
  // Clipping at y = -4 drops four source rows, and the mask start has to move by the same four: 1
  // + 4 = 5. Since the canvas is 0, only the source term S * w remains in the result.
  ASSERT_EQ(dest->BltMasked(0, -4, src, nullptr, mask, 0, 1), ResultOk);
  // Destination row 0 is source row 4 with mask row 5 (weight 160): 255 * 160 >> 8 = 159.
  EXPECT_EQ(At32(dest, 0, 0), Rgb(159, 159, 159));
  EXPECT_EQ(At32(dest, 0, 1), Rgb(191, 191, 191));  // mask row 6, weight 192
}

TEST_F(Blit32Test, ACanvasBlittedOntoItselfMovesAsAWhole) {
  Canvas* c = Make(4, 1);
  Put32(c, {{1, 2, 3, 4}});
  const plat::Rect first3{0, 0, 3, 1};
  // Source and destination overlap by two pixels. Copying one pixel after another from the left
  // would read pixels already overwritten and give 1, 1, 1, 1.
  ASSERT_EQ(c->Blt(1, 0, c, &first3), ResultOk);
  EXPECT_EQ(Get32(c), (Rows{{1, 1, 2, 3}}));
}

// ---------------------------------------------------------------- per pixel

TEST_F(Blit32Test, CopiesMoveWholePixelsAndKeysCompareWholePixels) {
  // The four pixels are the key, the key with a top byte, an ordinary pixel with a top byte, and
  // one that misses the key by 1 in blue.
  Surface* src = MakeSurface(Rows{{0x00FF00FFu, 0xFFFF00FFu, 0xAB123456u, 0x00FF00FEu}});
  struct Case {
    const char* name;
    std::function<ResultCode(Canvas*)> blit;
    std::vector<uint32_t> expected;
  };
  // The two top bytes are treated differently: the one in the key argument is dropped before
  // comparing, while the one in the source pixel counts. So 0xFFFF00FF as a key skips the pixel
  // 0x00FF00FF and still copies the pixel 0xFFFF00FF.
  const Case cases[] = {
      {"Blt",
       [&](Canvas* d) { return d->Blt(0, 0, src, nullptr); },
       {0x00FF00FFu, 0xFFFF00FFu, 0xAB123456u, 0x00FF00FEu}},
      {"BltKeyed skips only the pixel equal to the key",
       [&](Canvas* d) { return d->BltKeyed(0, 0, src, nullptr, kMagenta); },
       {kO, 0xFFFF00FFu, 0xAB123456u, 0x00FF00FEu}},
      {"the key's top byte is ignored",
       [&](Canvas* d) { return d->BltKeyed(0, 0, src, nullptr, 0xFFFF00FFu); },
       {kO, 0xFFFF00FFu, 0xAB123456u, 0x00FF00FEu}},
      // Colour reference 0x00563412 is the pixel 0x00123456; this source
      // pixel has a top byte, so it is copied.
      {"a key matching all but the top byte",
       [&](Canvas* d) { return d->BltKeyed(0, 0, src, nullptr, 0x00563412u); },
       {0x00FF00FFu, 0xFFFF00FFu, 0xAB123456u, 0x00FF00FEu}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas* d = Make(4, 1);
    EXPECT_EQ(k.blit(d), ResultOk);
    EXPECT_EQ(Get32(d), Rows{k.expected});
  }
}

TEST_F(Blit32Test, ComputedBlitsFollowTheirChannelRulesAndClearTheTopByte) {
  // Each case blits a one-pixel source (and mask) onto a one-pixel canvas
  // whose top byte is set; computed pixels come out with a top byte of 0.
  using Blit = gfx_test::BlitOp::Blit;
  const auto plain = gfx_test::PlainBlit;
  const auto masked = gfx_test::MaskedBlit;
  const auto alpha = gfx_test::AlphaBlit;
  const auto level = gfx_test::LevelBlit;
  auto opacity = [](float o) -> Blit {
    // The lambda is stored in the case table and runs after this function has returned, so it has
    // to hold its own copy of o.
    return
        [o](Canvas* d, Surface* s, Surface* m) { return d->BltMaskedOpacity(0, 0, s, nullptr, m, 0, 0, o); };
  };
  // The mask has a middle, a zero and a full weight in red, green and blue, so one pixel covers
  // all three.
  const uint32_t d1 = Rgb(10, 200, 255), s1 = Rgb(250, 0, 255), m1 = Rgb(128, 0, 255);
  struct Case {
    const char* name;
    Blit blit;
    uint32_t dest, src, mask, expected;
  };
  // Blends weigh with w and 255 - w but divide by 256, so even at weight 0 a channel drops by one:
  // 10 * 255 >> 8 = 9, and 200 becomes 199. Levels use their low byte, so 256 is 0 and -1 is 255.
  // Opacity scales the weight and drops the fraction: 255 * 0.5 gives 127. Dodge computes (D + 1)
  // / (256 - S) * 255, cut off and held at 255; source 0 therefore keeps 17, since 18 / 256 * 255
  // = 17.9.
  const Case cases[] = {
      {"add saturates", plain(&Canvas::BltAdd), Rgb(200, 10, 0), Rgb(100, 20, 0), 0, Rgb(255, 30, 0)},
      {"subtract stops at 0", plain(&Canvas::BltSubtract), Rgb(200, 10, 5), Rgb(100, 20, 5), 0,
       Rgb(100, 0, 0)},
      // 255 * 255 >> 8 = 254, 128 * 128 >> 8 = 64, 10 * 200 >> 8 = 7.
      {"multiply", plain(&Canvas::BltMultiply), Rgb(255, 128, 10), Rgb(255, 128, 200), 0, Rgb(254, 64, 7)},
      // Alpha channels red 128, green 32, blue 64 (colour reference 0x402080):
      // (200*128 + 100*127) >> 8 = 149, (100*32 + 200*223) >> 8 = 186,
      // (250*64 + 50*191) >> 8 = 99.
      {"alpha per channel", alpha(0x00402080u), Rgb(100, 200, 50), Rgb(200, 100, 250), 0, Rgb(149, 186, 99)},
      // (250*128 + 10*127) >> 8 = 129, (200*127) >> 8 = 99, 255*255 >> 8 = 254.
      {"alpha level 128", level(128), d1, s1, 0, Rgb(129, 99, 254)},
      {"alpha 0x808080 as a colour", alpha(0x00808080u), d1, s1, 0, Rgb(129, 99, 254)},
      {"alpha level 255: a channel of 255 arrives as 254", level(255), d1, s1, 0, Rgb(249, 0, 254)},
      {"alpha level 256 acts as 0", level(256), d1, s1, 0, Rgb(9, 199, 254)},
      {"alpha level -1 acts as 255", level(-1), d1, s1, 0, Rgb(249, 0, 254)},
      // 127 everywhere: (250*127 + 10*128) >> 8 = 129, 200*128 >> 8 = 100.
      {"half", plain(&Canvas::BltHalf), d1, s1, 0, Rgb(129, 100, 254)},
      // (10*127 + 250*128) >> 8 = 129; weight 0: 200*255 >> 8 = 199; 254.
      {"masked", masked(&Canvas::BltMasked), d1, s1, m1, Rgb(129, 199, 254)},
      {"masked opacity 1.0 equals masked", opacity(1.0f), d1, s1, m1, Rgb(129, 199, 254)},
      // Weights 64, 0, 127: (10*191 + 250*64) >> 8 = 69.
      {"masked opacity 0.5", opacity(0.5f), d1, s1, m1, Rgb(69, 199, 254)},
      {"masked opacity above 1 is held at 1", opacity(2.0f), d1, s1, m1, Rgb(129, 199, 254)},
      {"masked opacity below 0 is held at 0", opacity(-1.0f), d1, s1, m1, Rgb(9, 199, 254)},
      {"masked opacity NaN counts as 0", opacity(std::nanf("")), d1, s1, m1, Rgb(9, 199, 254)},
      // The masked result (129, 199, 254) times the source: 129*250 >> 8 = 125,
      // 0, 254*255 >> 8 = 253.
      {"masked then multiply", masked(&Canvas::BltMaskedThenMultiply), d1, s1, m1, Rgb(125, 0, 253)},
      // Red: 10*250/255 = 9; 9*191/255 = 6; 64*250/255 = 62: 68. Blue: 255*255/255
      // = 255, times 0, plus 255*255/255 = 255.
      {"masked multiply", masked(&Canvas::BltMaskedMultiply), d1, s1, Rgb(64, 0, 255), Rgb(68, 0, 255)},
      // 51/56*255 = 232.2; 101/128*255 = 201.2; source 0: 256/256*255 = 255.
      {"dodge", plain(&Canvas::BltDodge), Rgb(50, 100, 255), Rgb(200, 128, 0), 0, Rgb(232, 201, 255)},
      {"dodge with source 255 gives 255, with 0 keeps 0", plain(&Canvas::BltDodge), Rgb(0, 0, 17),
       Rgb(255, 0, 0), 0, Rgb(255, 0, 17)},
      // t = S * m >> 8 = (199, 127, 0): 51/57*255 = 228.2; 101/129*255 = 199.7.
      {"masked dodge", masked(&Canvas::BltMaskedDodge), Rgb(50, 100, 255), Rgb(200, 128, 0), 0xFFFFFF,
       Rgb(228, 199, 255)},
      // A mask of only a top byte is not 0; a dodge by 0 keeps every channel.
      {"masked dodge where the mask is a top byte only", masked(&Canvas::BltMaskedDodge), Rgb(50, 100, 255),
       Rgb(200, 128, 0), 0x01000000, Rgb(50, 100, 255)},
      // a = (255*200 >> 8) / 255 = 199/255, b = 100/255 below 128:
      // 199*100*510/65025 = 156.08.
      {"grey overlay of a dark destination", masked(&Canvas::BltMaskedOverlayGrey), Rgb(100, 7, 9),
       Rgb(200, 50, 60), 0x00FF0000, Rgb(156, 156, 156)},
      // a = 127/255, b = 200/255: 255 - trunc(128*55*510/65025 = 55.2) = 200.
      {"grey overlay of a light destination", masked(&Canvas::BltMaskedOverlayGrey), Rgb(200, 7, 9),
       Rgb(128, 50, 60), 0x00FF0000, Rgb(200, 200, 200)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas* d = Make(1, 1, 0x7F000000u | k.dest);
    Surface* s = MakeSurface(1, 1, 0xAB000000u | k.src);
    // Blits without a mask get one as well, so that each case can be called in the same way; their
    // rows just put 0 there.
    Surface* m = MakeSurface(1, 1, k.mask);
    EXPECT_EQ(k.blit(d, s, m), ResultOk);
    // gtest prints plain decimals, so the pixel is added in hex, where the channels can be read
    // off.
    EXPECT_EQ(At32(d, 0, 0), k.expected) << std::hex << At32(d, 0, 0);
  }
}

TEST_F(Blit32Test, RowsOfEveryLengthBlendAndKeyAsSinglePixelsDo) {
  // The blends and the keyed copy take whole groups of pixels at a time;
  // rows of 1 to 11 pixels, drawn at different columns, cover the groups and
  // the remainders. Expected: (S * w + D * (255 - w)) >> 8 on each channel
  // with that channel's weight, top byte 0.
  const uint32_t srcPixels[] = {0x00FF00FFu, 0xFFFFFFFFu, 0x00000000u, 0x12345678u, 0x00FF00FFu, 0x80FF0080u,
                                0x0001FE02u, 0x00FF00FFu, 0xC0FFEE11u, 0x007F8081u, 0x00FFFFFFu};
  const uint32_t destPixels[] = {0x00000000u, 0x00FFFFFFu, 0xFF808080u, 0x00010203u, 0x00FEFDFCu, 0x00102030u,
                                 0x7F00FF00u, 0x00FF00FFu, 0x00453210u, 0x00FF0000u, 0x000000FFu};
  // Some weights have a top byte, which must not affect the result, and several differ between
  // channels, so one weight used for the whole pixel would show.
  const uint32_t maskPixels[] = {0x00FFFFFFu, 0x00000000u, 0xFF80FF01u, 0x00FE7F00u, 0x00010203u, 0x00FF0000u,
                                 0x0000FF00u, 0x000000FFu, 0x12345678u, 0x00808080u, 0x00C04020u};
  auto blend = [](uint32_t d, uint32_t s, uint32_t w) {
    uint32_t out = 0;
    // Stops before bit 24, so the top byte of the result stays 0 whatever the inputs hold there.
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF, wc = (w >> shift) & 0xFF;
      out |= ((sc * wc + dc * (255 - wc)) >> 8) << shift;
    }
    return out;
  };
  enum Kind { kLevel, kAlpha, kMasked, kKeyedAlpha, kKeyed };
  struct Case {
    Kind kind;
    uint32_t arg;  // the level, or the alpha colour reference
  };
  const Case cases[] = {
      {kLevel, 0},   {kLevel, 1},        {kLevel, 127},      {kLevel, 128}, {kLevel, 254},
      {kLevel, 255}, {kAlpha, 0x402080}, {kAlpha, 0xFF0001}, {kMasked, 0},  {kKeyedAlpha, 0x402080},
      {kKeyed, 0}};
  for (int width = 1; width <= 11; ++width) {
    Surface* src = MakeSurface(width, 1);
    Surface* mask = MakeSurface(width, 1);
    for (int j = 0; j < width; ++j) {
      At32(src, j, 0) = srcPixels[j];
      At32(mask, j, 0) = maskPixels[j];
    }
    for (int x : {0, 1, 3}) {
      for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << k.kind << " arg " << k.arg << " width " << width << " at " << x);
        // The furthest row starts at column 3 and has 11 pixels, so it ends at column 13. With 16
        // columns there is always an untouched one after the row to check.
        Canvas* d = Make(16, 1);
        // Written over the kO fill only where the blit will land, so the neighbours keep kO for
        // the checks below.
        for (int j = 0; j < width; ++j) At32(d, x + j, 0) = destPixels[j];
        const int level = static_cast<int>(k.arg);
        // Kinds that take no argument ignore k.arg; their rows hold 0 in its place.
        const ResultCode r = k.kind == kLevel        ? d->BltAlphaLevel(x, 0, src, nullptr, level)
                             : k.kind == kAlpha      ? d->BltAlpha(x, 0, src, nullptr, k.arg)
                             : k.kind == kMasked     ? d->BltMasked(x, 0, src, nullptr, mask, 0, 0)
                             : k.kind == kKeyedAlpha ? d->BltKeyedAlpha(x, 0, src, nullptr, kMagenta, k.arg)
                                                     : d->BltKeyed(x, 0, src, nullptr, kMagenta);
        ASSERT_EQ(r, ResultOk);
        for (int j = 0; j < width; ++j) {
          const uint32_t dp = destPixels[j], sp = srcPixels[j];
          const bool isKey = sp == 0x00FF00FFu;
          uint32_t expected = 0;
          switch (k.kind) {
            case kLevel:
              // A level is the same weight in each channel: 127 becomes 0x7F7F7F.
              expected = blend(dp, sp, k.arg * 0x010101u);
              break;
            case kAlpha:
              // The alpha comes as a colour reference with red in the low byte, so it has to be
              // turned into pixel order first: 0x402080 becomes 0x802040, that is red 128, green
              // 32 and blue 64.
              expected = blend(dp, sp, ColourToXrgb(k.arg));
              break;
            case kMasked:
              expected = blend(dp, sp, maskPixels[j]);
              break;
            case kKeyedAlpha:
              // A skipped pixel keeps its old value exactly; it is not blended with weight 0,
              // which would lower its channels by one.
              expected = isKey ? dp : blend(dp, sp, ColourToXrgb(k.arg));
              break;
            case kKeyed:
              // A keyed copy does no arithmetic, so the source's top byte arrives too, unlike in
              // the blended kinds.
              expected = isKey ? dp : sp;
              break;
          }
          ASSERT_EQ(At32(d, x + j, 0), expected) << "pixel " << j;
        }
        // The columns on both sides must stay as they were, which catches a group of pixels
        // written past the end or before the start of a row.
        EXPECT_EQ(At32(d, x + width, 0), kO);
        if (x > 0) {
          EXPECT_EQ(At32(d, x - 1, 0), kO);
        }
      }
    }
  }
}

TEST_F(Blit32Test, KeyedAndMaskConditionedBlitsLeaveTheirSkippedPixelsAlone) {
  const uint32_t d = Rgb(50, 100, 255);
  Canvas* c = Make(5, 1, d);
  Surface* src =
      MakeSurface(Rows{{0x00FF00FFu, Rgb(200, 128, 0), Rgb(200, 128, 0), 0xFFFF00FFu, Rgb(1, 2, 3)}});
  // The last source pixel (1, 2, 3) dodges to 51 / 255 * 255 = 51 in red and 101 / 254 * 255 =
  // 101.4, cut to 101, in green. Blue passes 255 and is held there.
  ASSERT_EQ(c->BltDodgeKeyed(0, 0, src, nullptr, kMagenta), ResultOk);
  // 0xFFFF00FF is not the key: (255, 0, 255) dodges to (255, 100, 255).
  EXPECT_EQ(Get32(c),
            (Rows{{d, Rgb(232, 201, 255), Rgb(232, 201, 255), Rgb(255, 100, 255), Rgb(51, 101, 255)}}));

  // Keyed alpha (alpha 0x402080 as above) where the source is not the key.
  Canvas* k = Make(2, 1, Rgb(100, 200, 50));
  Surface* ks = MakeSurface(Rows{{0x00FF00FFu, Rgb(200, 100, 250)}});
  ASSERT_EQ(k->BltKeyedAlpha(0, 0, ks, nullptr, kMagenta, 0x00402080u), ResultOk);
  EXPECT_EQ(Get32(k), (Rows{{Rgb(100, 200, 50), Rgb(149, 186, 99)}}));

  // Masked dodge and grey overlay change nothing where the mask is 0.
  Canvas* m = Make(2, 1, d);
  Surface* ms = MakeSurface(Rows{{Rgb(200, 128, 0), Rgb(200, 128, 0)}});
  Surface* mask = MakeSurface(Rows{{0, 0xFFFFFF}});
  ASSERT_EQ(m->BltMaskedDodge(0, 0, ms, nullptr, mask, 0, 0), ResultOk);
  // Runs on the result of the dodge above, so pixel 0 has to come through both operations
  // unchanged. For pixel 1 it is enough that it changed, which shows the mask did let something
  // through.
  ASSERT_EQ(m->BltMaskedOverlayGrey(0, 0, ms, nullptr, mask, 0, 0), ResultOk);
  EXPECT_EQ(At32(m, 0, 0), d);
  EXPECT_NE(At32(m, 1, 0), d);

  // Mask level 7 copies where the mask's blue byte is 7, whatever else the
  // mask pixel holds; a level beyond a byte matches nothing.
  Surface* copy = Numbered(4, 1);
  // The third pixel has 7 in red and green but 6 in blue, and the second has 8 in blue; neither
  // may match. The last one matches in spite of its top byte.
  Surface* levels = MakeSurface(Rows{{Rgb(1, 2, 7), Rgb(0, 0, 8), Rgb(7, 7, 6), 0xFF000007u}});
  Canvas* l = Make(4, 1);
  ASSERT_EQ(l->BltMaskLevel(0, 0, copy, nullptr, levels, 0, 0, 7), ResultOk);
  EXPECT_EQ(Get32(l), (Rows{{Mark(0, 0), kO, kO, Mark(3, 0)}}));
  Canvas* none = Make(4, 1);
  // 7 + 256 has the low byte 7, so a level cut down to a byte would match the same pixels as
  // before.
  ASSERT_EQ(none->BltMaskLevel(0, 0, copy, nullptr, levels, 0, 0, 7 + 256), ResultOk);
  EXPECT_EQ(Get32(none), (Rows{{kO, kO, kO, kO}}));
}

TEST_F(Blit32Test, DodgeColourDodgesTheSizedBlockInsideTheCanvas) {
  const uint32_t d = Rgb(50, 100, 255), e = Rgb(232, 201, 255);
  // The same colours as in the per-pixel dodge cases, red 200, green 128 and blue 0 over (50, 100,
  // 255), so e is the (232, 201, 255) worked out there.
  const ColourRef c = 0x000080C8;  // red 200, green 128, blue 0
  struct Case {
    int x, y;
    plat::Rect size;
    ResultCode result;
    Rows expected;
  };
  // The rectangle gives only right - left and bottom - top; its position is ignored. At x = -1 a
  // width of 3 leaves canvas columns 0 and 1. Width -1 with height 2 is ResultOk without drawing,
  // while {3, 3, 1, 1} is -2 both ways and counts as clipped away, the same rule as for the blits.
  const Case cases[] = {
      // Only the size counts: a 2 x 1 block at (1, 1).
      {1, 1, {7, 7, 9, 8}, ResultOk, {{d, d, d}, {d, e, e}}},
      {-1, 0, {0, 0, 3, 2}, ResultOk, {{e, e, d}, {e, e, d}}},
      {2, 1, {0, 0, 5, 5}, ResultOk, {{d, d, d}, {d, d, e}}},
      {0, 0, {0, 0, -1, 2}, ResultOk, {{d, d, d}, {d, d, d}}},
      {0, 0, {3, 3, 1, 1}, ResultClippedAway, {{d, d, d}, {d, d, d}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
    Canvas* canvas = Make(3, 2, d);
    EXPECT_EQ(canvas->DodgeColour(k.x, k.y, c, &k.size), k.result);
    EXPECT_EQ(Get32(canvas), k.expected);
  }
  Canvas* whole = Make(3, 2, d);
  EXPECT_EQ(whole->DodgeColour(0, 0, c, nullptr), ResultOk);  // no rectangle: the canvas's size
  EXPECT_EQ(Get32(whole), (Rows{{e, e, e}, {e, e, e}}));
  Canvas* released = Make(3, 2, d);
  released->Release();
  // Differs from the source blits, which answer ResultOk for a canvas without pixels, as the last
  // test here checks.
  EXPECT_EQ(released->DodgeColour(0, 0, c, nullptr), ResultNoPixels);
}

// ---------------------------------------------------------------- patterns

TEST_F(Blit32Test, CheckerboardsDrawWhereTheCanvasColumnPlusTheRowIsEven) {
  Surface* src = Numbered(4, 3);
  const uint32_t key = 0x00FF00FFu;
  // At x = 1 this pixel lands on canvas column 3 in row 1, where 3 + 1 is even and the pattern
  // draws. The plain checkerboard must therefore show the key, and the keyed one must leave kO.
  At32(src, 2, 1) = key;
  auto n = [](int x, int y) { return Mark(x, y); };
  struct Case {
    const char* name;
    bool keyed;
    int x, y;
    Rows expected;
  };
  // The column is counted on the canvas but the row from the first row drawn. At y = -1, source
  // row 1 becomes row 0 and draws columns 0 and 2, and source row 2 becomes row 1 and draws 1 and
  // 3. The canvas is wider than the source, so column 4 is reached only at x = 1.
  const Case cases[] = {
      // At x = 1 the first row starts at canvas column 2.
      {"at x = 1",
       false,
       1,
       0,
       {{kO, kO, n(1, 0), kO, n(3, 0)}, {kO, n(0, 1), kO, key, kO}, {kO, kO, n(1, 2), kO, n(3, 2)}}},
      {"keyed at x = 1",
       true,
       1,
       0,
       {{kO, kO, n(1, 0), kO, n(3, 0)}, {kO, n(0, 1), kO, kO, kO}, {kO, kO, n(1, 2), kO, n(3, 2)}}},
      // Rows count from the clipped rectangle: source row 1 is row 0.
      {"at y = -1",
       false,
       0,
       -1,
       {{n(0, 1), kO, key, kO, kO}, {kO, n(1, 2), kO, n(3, 2), kO}, {kO, kO, kO, kO, kO}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas* d = Make(5, 3);
    EXPECT_EQ(k.keyed ? d->BltKeyedChecker(k.x, k.y, src, nullptr, kMagenta)
                      : d->BltChecker(k.x, k.y, src, nullptr),
              ResultOk);
    EXPECT_EQ(Get32(d), k.expected);
  }
}

TEST_F(Blit32Test, DissolveStepsEachCopyTheirOwnQuarterAndTogetherEveryPixelOnce) {
  // The (row, column) each step copies inside every 4 x 4 block.
  const std::pair<int, int> cells[16] = {{1, 1}, {3, 3}, {3, 1}, {1, 3}, {0, 0}, {2, 2}, {2, 0}, {0, 2},
                                         {0, 1}, {2, 3}, {2, 1}, {0, 3}, {1, 0}, {3, 2}, {3, 0}, {1, 2}};
  Surface* src = Numbered(8, 8);
  std::set<std::pair<int, int>> seen;
  for (int step = 0; step < 16; ++step) {
    SCOPED_TRACE(step);
    // A fresh canvas for each step, so only the pixels of this step can be on it.
    Canvas* d = Make(8, 8, 0);
    ASSERT_EQ(d->BltDissolve(0, 0, src, nullptr, step), ResultOk);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool mine = y % 4 == cells[step].first && x % 4 == cells[step].second;
        ASSERT_EQ(At32(d, x, y), mine ? Mark(x, y) : 0u) << x << "," << y;
        if (mine) {
          // insert reports false in second when the position is already in the set, so a pixel
          // that belongs to two steps fails here.
          EXPECT_TRUE(seen.insert({x, y}).second);
        }
      }
    }
  }
  // Each step finds 4 pixels on the 8 x 8 surface, one in each 4 x 4 block, and 16 * 4 = 64. With
  // no position seen twice, the steps cover the surface completely.
  EXPECT_EQ(seen.size(), 64u);

  Canvas* all = Make(8, 8, 0);
  // The upper bound is not included, so 0 to 16 runs steps 0 to 15 and has to reproduce the
  // source.
  ASSERT_EQ(all->BltDissolveRange(0, 0, src, nullptr, 0, 16), ResultOk);
  EXPECT_EQ(Get32(all), Get32(src));

  // The pattern counts from the clipped rectangle: step 4 at x = -1 copies
  // source columns 1 and 5 to canvas columns 0 and 4.
  Canvas* clipped = Make(8, 1, 0);
  // If the pattern counted from the source's own corner, source column 4 would be copied and land
  // on canvas column 3 instead.
  ASSERT_EQ(clipped->BltDissolve(-1, 0, src, nullptr, 4), ResultOk);
  EXPECT_EQ(Get32(clipped), (Rows{{Mark(1, 0), 0, 0, 0, Mark(5, 0), 0, 0, 0}}));
}

TEST_F(Blit32Test, DissolveArgumentsAndRanges) {
  Surface* src = Numbered(4, 4);
  struct Case {
    int from, to;
    ResultCode result;
    std::vector<int> steps;  // the steps whose pixels end up drawn
  };
  // The range runs from from up to but not including to, and is first limited to 0..16: -5 to 2
  // leaves steps 0 and 1, and 14 to 100 leaves 14 and 15. Equal bounds are an empty range and
  // fine; a start above the end is refused. The last row must be limited before anything is
  // counted, because its length does not fit an int.
  const Case cases[] = {
      {3, 2, ResultBadArgument, {}},
      {5, 5, ResultOk, {}},
      {-5, 2, ResultOk, {0, 1}},
      {14, 100, ResultOk, {14, 15}},
      {std::numeric_limits<int>::min(),
       std::numeric_limits<int>::max(),
       ResultOk,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << ".." << k.to);
    Canvas* range = Make(4, 4, 0);
    Canvas* expected = Make(4, 4, 0);
    EXPECT_EQ(range->BltDissolveRange(0, 0, src, nullptr, k.from, k.to), k.result);
    // The expected picture is built from single steps, whose pixels the previous test has checked
    // one by one. For a refused or empty range the list is empty and both canvases stay 0.
    for (int step : k.steps) ASSERT_EQ(expected->BltDissolve(0, 0, src, nullptr, step), ResultOk);
    EXPECT_EQ(Get32(range), Get32(expected));
  }
  Canvas* d = Make(4, 4, 0);
  // A single step is not limited to the valid range as a range is: -1 and 16 are both errors and
  // draw nothing.
  EXPECT_EQ(d->BltDissolve(0, 0, src, nullptr, -1), ResultBadArgument);
  EXPECT_EQ(d->BltDissolve(0, 0, src, nullptr, 16), ResultBadArgument);
  EXPECT_EQ(Get32(d), Rows(4, std::vector<uint32_t>(4, 0)));
}

// ---------------------------------------------------------------- arguments

TEST_F(Blit32Test, EveryBlitRefusesAMissingOrMismatchedOrUnlockableSourceOrMask) {
  GdiDisplay16 display16;
  // A 16-bit surface of the same size, so the pixel format is the only thing that can be wrong
  // with it, both as a source and as a mask.
  Surface* src16 = display16.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(src16->Create(2, 2), ResultOk);
  // ResultNotSupported differs from the codes for a null pointer and a wrong format, so the checks
  // below can tell that the error came from Lock.
  LockFailingSurface unlockable(2, 2, ResultNotSupported);
  Surface* good = MakeSurface(2, 2, 0xFFFFFF);
  Surface* goodMask = MakeSurface(2, 2, 0xFFFFFF);
  const Rows untouched(2, std::vector<uint32_t>(2, kO));
  for (const gfx_test::BlitOp& op : gfx_test::AllBlitOps(kMagenta)) {
    SCOPED_TRACE(op.name);
    Canvas* d = Make(2, 2);
    EXPECT_EQ(op.blit(d, nullptr, goodMask), ResultNullArgument);
    // Operations without passesErrorsOn answer ResultOk here, although they draw nothing either. A
    // missing source, by contrast, is reported by each of them.
    EXPECT_EQ(op.blit(d, src16, goodMask), op.passesErrorsOn ? ResultBadPixelFormat : ResultOk);
    EXPECT_EQ(op.blit(d, &unlockable, goodMask), op.passesErrorsOn ? ResultNotSupported : ResultOk);
    // Mask errors are returned without looking at passesErrorsOn: that flag only concerns the
    // source.
    if (op.masked) {
      EXPECT_EQ(op.blit(d, good, nullptr), ResultNullArgument);
      EXPECT_EQ(op.blit(d, good, src16), ResultBadPixelFormat);
      EXPECT_EQ(op.blit(d, good, &unlockable), ResultNotSupported);
    }
    // Checked once after all the refused calls on the same canvas, so any one of them that drew
    // something fails here.
    EXPECT_EQ(Get32(d), untouched);
    // A canvas without pixels has no area to draw into.
    d->Release();
    // Source and mask are both valid now, so the result comes from the canvas alone: no area means
    // nothing to do, not an error.
    EXPECT_EQ(op.blit(d, good, goodMask), ResultOk);
  }
}

}  // namespace
