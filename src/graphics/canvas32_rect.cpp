// The rectangle operations of Canvas32: fills, frames, colour filters,
// greys, sepia, mosaic, blur and rotation on 0x00RRGGBB pixels. Each works
// on the locked pixels in one pass, with no allocation.

#include <algorithm>
#include <cstdint>

#include "graphics/canvas.h"
#include "graphics/rect_frame.h"

namespace {

constexpr uint32_t Red(uint32_t p) { return (p >> 16) & 0xFFu; }
constexpr uint32_t Green(uint32_t p) { return (p >> 8) & 0xFFu; }
constexpr uint32_t Blue(uint32_t p) { return p & 0xFFu; }
// The fields are not masked here, so a channel above 255 would carry into its neighbour; callers
// bring each one into 0..255 first. The top byte comes out 0, whatever the source pixel held
// there.
constexpr uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

using rect_frame::ForEachPixel;

// What the mosaic and the blur average: channels summed apart.
struct Sums {
  // Sums are 64 bits wide so that large cells cannot overflow them.
  uint64_t r = 0, g = 0, b = 0, count = 0;
  void Add(uint32_t p) {
    r += Red(p);
    g += Green(p);
    b += Blue(p);
    ++count;
  }
  // Needs at least one Add before it, since count is the divisor. The quotient truncates: samples
  // of 10 and 11 average to 10.
  uint32_t Average() const {
    return Pixel(static_cast<uint32_t>(r / count), static_cast<uint32_t>(g / count),
                 static_cast<uint32_t>(b / count));
  }
};

}  // namespace

// A colour reference keeps red in its low byte and a pixel keeps it in bits 16-23, hence the
// conversion before the fill.
ResultCode Canvas32::FillRect(ColourRef colour, const plat::Rect* rect) {
  return rect_frame::FillRect<uint32_t>(*this, ColourToXrgb(colour), rect);
}

ResultCode Canvas32::FrameRect(ColourRef colour, const plat::Rect* rect) {
  return rect_frame::FrameRect<uint32_t>(*this, ColourToXrgb(colour), rect);
}

ResultCode Canvas32::AddColour(ColourRef colour, const plat::Rect* rect) {
  const uint32_t c = ColourToXrgb(colour);
  const uint32_t cr = Red(c), cg = Green(c), cb = Blue(c);
  return ForEachPixel<uint32_t>(*this, rect, [=](uint32_t p) {
    // Clamped before packing: 200 + 100 gives 255, where an unclamped 300 would spill into the
    // next channel.
    return Pixel(std::min(255u, Red(p) + cr), std::min(255u, Green(p) + cg), std::min(255u, Blue(p) + cb));
  });
}

ResultCode Canvas32::SubtractColour(ColourRef colour, const plat::Rect* rect) {
  const uint32_t c = ColourToXrgb(colour);
  const uint32_t cr = Red(c), cg = Green(c), cb = Blue(c);
  return ForEachPixel<uint32_t>(*this, rect, [=](uint32_t p) {
    const uint32_t r = Red(p), g = Green(p), b = Blue(p);
    // The channels are unsigned, so they are compared first; a plain 10 - 20 would wrap to a huge
    // value instead of stopping at 0.
    return Pixel(r > cr ? r - cr : 0, g > cg ? g - cg : 0, b > cb ? b - cb : 0);
  });
}

ResultCode Canvas32::ScreenColour(ColourRef colour, const plat::Rect* rect) {
  const uint32_t c = ColourToXrgb(colour);
  const uint32_t cr = Red(c), cg = Green(c), cb = Blue(c);
  return ForEachPixel<uint32_t>(*this, rect, [=](uint32_t p) {
    const uint32_t r = Red(p), g = Green(p), b = Blue(p);
    // Adds a share of the headroom left, so no clamp is needed: 100 screened with 200 gives 100 +
    // (155 * 200 >> 8) = 221. The shift divides by 256, so black screened with white reaches only
    // 254.
    return Pixel(r + (((255 - r) * cr) >> 8), g + (((255 - g) * cg) >> 8), b + (((255 - b) * cb) >> 8));
  });
}

ResultCode Canvas32::MultiplyColour(ColourRef colour, const plat::Rect* rect) {
  const uint32_t c = ColourToXrgb(colour);
  const uint32_t cr = Red(c), cg = Green(c), cb = Blue(c);
  return ForEachPixel<uint32_t>(*this, rect, [=](uint32_t p) {
    // Dividing by 256 means even white darkens slightly: 200 * 255 >> 8 is 199, and repeated calls
    // keep darkening.
    return Pixel((Red(p) * cr) >> 8, (Green(p) * cg) >> 8, (Blue(p) * cb) >> 8);
  });
}

ResultCode Canvas32::GreyAverage(const plat::Rect* rect) {
  // The average is at most 765 / 3 = 255, so the multiplication copies it into all three colour
  // bytes without a carry.
  return ForEachPixel<uint32_t>(*this, rect,
                                [](uint32_t p) { return ((Red(p) + Green(p) + Blue(p)) / 3) * 0x010101u; });
}

ResultCode Canvas32::GreyLuma(const plat::Rect* rect) {
  // Each term truncated on its own, so white comes out at 253.
  return ForEachPixel<uint32_t>(*this, rect, [](uint32_t p) {
    return (3 * Red(p) / 8 + Green(p) / 2 + Blue(p) / 8) * 0x010101u;
  });
}

ResultCode Canvas32::Sepia(const plat::Rect* rect) {
  constexpr float kBlueWeight = 0.11f;
  constexpr float kRedWeight = 0.3f;
  constexpr float kGreenWeight = 0.59f;
  constexpr float kInv255 = 1.0f / 255.0f;
  return ForEachPixel<uint32_t>(*this, rect, [](uint32_t p) {
    // The weights add up to about 1, so y runs from 0 to about 1. A grey of 128 gives y near 0.502
    // and the pixel (120, 100, 72).
    const double y = (static_cast<double>(Blue(p)) * kBlueWeight + static_cast<double>(Red(p)) * kRedWeight +
                      static_cast<double>(Green(p)) * kGreenWeight) *
                     kInv255;
    const auto r = static_cast<uint32_t>(y * 240.0);
    const auto g = static_cast<uint32_t>(y * 200.0);
    const auto b = static_cast<uint32_t>(y * 145.0);
    return Pixel(std::min(r, 255u), std::min(g, 255u), std::min(b, 255u));
  });
}

ResultCode Canvas32::Mosaic(int block, const plat::Rect* rect, int step, int originX, int originY) {
  // Checked before step is used as a divisor below.
  if (block < 1 || step < 1) return ResultBadArgument;
  // Large cells are sampled more thinly, at most 16 samples a side.
  if (block / step > 15) step = block / 8;
  // A thinned step is at least 2, because a quotient above 15 needs a block of 16 or more. Block
  // 64 with step 2 has quotient 32, so its step becomes 8.
  return rect_frame::Mosaic<uint32_t, Sums>(*this, block, rect, step, originX, originY);
}

// Radius and step are handed on as given, without the thinning Mosaic applies.
ResultCode Canvas32::BlurFrom(int radius, Surface* src, const plat::Rect* rect, int step) {
  return rect_frame::BlurFrom<uint32_t, Sums>(*this, radius, src, rect, step);
}

ResultCode Canvas32::RotateInto(Canvas* dest, float angle, int /*reserved*/) {
  return rect_frame::RotateInto<uint32_t>(*this, dest, angle);
}
