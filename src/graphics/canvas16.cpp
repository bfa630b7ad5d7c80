// Canvas16: every drawing operation on RGB555 pixels (bit 15 zero, red in
// bits 10-14, green 5-9, blue 0-4). The operations follow their 32-bit twins
// in arguments, clipping, locking and results; the channel arithmetic goes
// through 5-bit tables instead. Six operations have no 16-bit form and draw
// nothing (the dodges, the masked opacity blend, the masked multiply-after-
// blend and the grey overlay); the masked dodge falls back to a masked blend.
//
// The tables are compile-time constants shared by every Canvas16 (69,632
// bytes of read-only data), so constructing a canvas builds nothing.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "graphics/blit_frame.h"
#include "graphics/canvas.h"
#include "graphics/rect_frame.h"

namespace {

using blit_frame::ForBlitRows;
using blit_frame::ForMaskedBlitRows;
using Span = blit_frame::Span<uint16_t>;
using rect_frame::ForEachPixel;

constexpr uint32_t Red5(uint32_t p) { return (p >> 10) & 31u; }
constexpr uint32_t Green5(uint32_t p) { return (p >> 5) & 31u; }
constexpr uint32_t Blue5(uint32_t p) { return p & 31u; }
constexpr uint16_t Pixel5(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

// A colour reference's top five bits of each byte.
constexpr uint16_t ColourTo555(ColourRef c) {
  return Pixel5((c & 0xFFu) >> 3, ((c >> 8) & 0xFFu) >> 3, ((c >> 16) & 0xFFu) >> 3);
}

// [a][b] = a * 32 + b; [a][b][c] = a * 1024 + b * 32 + c. The first index is
// the destination's channel, the second the colour's or the source's, the
// third the alpha or mask channel.
using Table2 = std::array<uint8_t, 32 * 32>;
using Table3 = std::array<uint8_t, 32 * 32 * 32>;

template <class F>
constexpr Table2 MakeTable2(F f) {
  Table2 t{};
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) t[static_cast<size_t>(a * 32 + b)] = static_cast<uint8_t>(f(a, b));
  return t;
}
template <class F>
constexpr Table3 MakeTable3(F f) {
  Table3 t{};
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b)
      for (int c = 0; c < 32; ++c)
        t[static_cast<size_t>(a * 1024 + b * 32 + c)] = static_cast<uint8_t>(f(a, b, c));
  return t;
}

constexpr Table2 AddTable5 = MakeTable2([](int a, int b) { return std::min(31, a + b); });
constexpr Table2 SubtractTable5 = MakeTable2([](int a, int b) { return std::max(0, a - b); });
constexpr Table2 ScreenTable5 = MakeTable2([](int a, int b) { return a + b * (31 - a) / 31; });
constexpr Table2 MultiplyTable5 = MakeTable2([](int a, int b) { return a * b / 31; });
constexpr Table3 BlendTable5 = MakeTable3([](int d, int s, int w) { return (d * (31 - w) + s * w) / 31; });
constexpr Table3 MultiplyBlendTable5 =
    MakeTable3([](int d, int s, int w) { return ((s * d / 31) * (31 - w)) / 31 + s * w / 31; });
static_assert(sizeof(AddTable5) * 4 + sizeof(BlendTable5) * 2 == 69632);

// Each field of p looked up with the matching field of c.
inline uint16_t Lookup(const Table2& t, uint32_t p, uint32_t c) {
  return Pixel5(t[Red5(p) * 32 + Red5(c)], t[Green5(p) * 32 + Green5(c)], t[Blue5(p) * 32 + Blue5(c)]);
}
inline uint16_t Lookup(const Table3& t, uint32_t d, uint32_t s, uint32_t w) {
  return Pixel5(t[Red5(d) * 1024 + Red5(s) * 32 + Red5(w)], t[Green5(d) * 1024 + Green5(s) * 32 + Green5(w)],
                t[Blue5(d) * 1024 + Blue5(s) * 32 + Blue5(w)]);
}

template <class PixelFn>
ResultCode ForEachBlitPixel(Canvas16& canvas, int x, int y, Surface* src, const plat::Rect* srcRect,
                            PixelFn pixelFn) {
  return ForBlitRows<uint16_t>(canvas, x, y, src, srcRect, [&](const Span s) {
    for (int j = 0; j < s.width; ++j) s.dst[j] = pixelFn(s.dst[j], s.src[j]);
  });
}

// What the mosaic and the blur average: five-bit fields summed apart.
struct Sums {
  uint64_t r = 0, g = 0, b = 0, count = 0;
  void Add(uint32_t p) {
    r += Red5(p);
    g += Green5(p);
    b += Blue5(p);
    ++count;
  }
  uint16_t Average() const {
    return Pixel5(static_cast<uint32_t>(r / count), static_cast<uint32_t>(g / count),
                  static_cast<uint32_t>(b / count));
  }
};

}  // namespace

Canvas16::Canvas16(Display* display) : Canvas(display) {}

// ---------------------------------------------------------------- rectangles

ResultCode Canvas16::FillRect(ColourRef colour, const plat::Rect* rect) {
  return rect_frame::FillRect<uint16_t>(*this, ColourTo555(colour), rect);
}

ResultCode Canvas16::FrameRect(ColourRef colour, const plat::Rect* rect) {
  return rect_frame::FrameRect<uint16_t>(*this, ColourTo555(colour), rect);
}

ResultCode Canvas16::AddColour(ColourRef colour, const plat::Rect* rect) {
  const uint16_t c = ColourTo555(colour);
  return ForEachPixel<uint16_t>(*this, rect, [c](uint16_t p) { return Lookup(AddTable5, p, c); });
}

ResultCode Canvas16::SubtractColour(ColourRef colour, const plat::Rect* rect) {
  const uint16_t c = ColourTo555(colour);
  return ForEachPixel<uint16_t>(*this, rect, [c](uint16_t p) { return Lookup(SubtractTable5, p, c); });
}

ResultCode Canvas16::ScreenColour(ColourRef colour, const plat::Rect* rect) {
  const uint16_t c = ColourTo555(colour);
  return ForEachPixel<uint16_t>(*this, rect, [c](uint16_t p) { return Lookup(ScreenTable5, p, c); });
}

ResultCode Canvas16::MultiplyColour(ColourRef colour, const plat::Rect* rect) {
  const uint16_t c = ColourTo555(colour);
  return ForEachPixel<uint16_t>(*this, rect, [c](uint16_t p) { return Lookup(MultiplyTable5, p, c); });
}

ResultCode Canvas16::GreyAverage(const plat::Rect* rect) {
  return ForEachPixel<uint16_t>(*this, rect, [](uint16_t p) {
    const uint32_t v = (Red5(p) + Green5(p) + Blue5(p)) / 3;
    return Pixel5(v, v, v);
  });
}

ResultCode Canvas16::GreyLuma(const plat::Rect* rect) {
  // Each term truncated on its own, so white comes out at 30.
  return ForEachPixel<uint16_t>(*this, rect, [](uint16_t p) {
    const uint32_t v = 12 * Red5(p) / 31 + Green5(p) / 2 + Blue5(p) / 8;
    return Pixel5(v, v, v);
  });
}

ResultCode Canvas16::Sepia(const plat::Rect* rect) {
  constexpr float kRedWeight = 0.3f;
  constexpr float kGreenWeight = 0.59f;
  constexpr float kBlueWeight = 0.11f;
  constexpr float kInv64 = 1.0f / 64.0f;
  return ForEachPixel<uint16_t>(*this, rect, [](uint16_t p) {
    const double y =
        (kRedWeight * static_cast<double>(Red5(p)) + kGreenWeight * static_cast<double>(Green5(p)) +
         kBlueWeight * static_cast<double>(Blue5(p))) *
        kInv64;
    // At most 60 * 31 / 64, so every field stays within five bits.
    return Pixel5(static_cast<uint32_t>(y * 60.0), static_cast<uint32_t>(y * 50.0),
                  static_cast<uint32_t>(y * 36.0));
  });
}

ResultCode Canvas16::Mosaic(int block, const plat::Rect* rect, int step, int originX, int originY) {
  // Unlike 32 bits, the step is kept for large cells: the sums are wide
  // enough for any cell.
  if (block < 1 || step < 1) return ResultBadArgument;
  return rect_frame::Mosaic<uint16_t, Sums>(*this, block, rect, step, originX, originY);
}

ResultCode Canvas16::BlurFrom(int radius, Surface* src, const plat::Rect* rect, int step) {
  return rect_frame::BlurFrom<uint16_t, Sums>(*this, radius, src, rect, step);
}

ResultCode Canvas16::RotateInto(Canvas* dest, float angle, int /*reserved*/) {
  return rect_frame::RotateInto<uint16_t>(*this, dest, angle);
}

// ---------------------------------------------------------------- blits

ResultCode Canvas16::Blt(int x, int y, Surface* src, const plat::Rect* srcRect) {
  // memmove: a canvas may be blitted onto itself.
  return ForBlitRows<uint16_t>(*this, x, y, src, srcRect, [](const Span s) {
    std::memmove(s.dst, s.src, static_cast<size_t>(s.width) * sizeof(uint16_t));
  });
}

ResultCode Canvas16::BltKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) {
  // The whole 16-bit source pixel is compared, bit 15 included.
  const uint16_t k = ColourTo555(key);
  return ForEachBlitPixel(*this, x, y, src, srcRect, [k](uint16_t d, uint16_t p) { return p != k ? p : d; });
}

ResultCode Canvas16::BltKeyedChecker(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) {
  const uint16_t k = ColourTo555(key);
  return blit_frame::CheckerCopy<uint16_t>(*this, x, y, src, srcRect, [k](uint16_t p) { return p != k; });
}

ResultCode Canvas16::BltKeyedAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key,
                                   ColourRef alpha) {
  const uint16_t k = ColourTo555(key);
  const uint16_t a = ColourTo555(alpha);
  return ForEachBlitPixel(*this, x, y, src, srcRect, [k, a](uint16_t d, uint16_t p) {
    return p != k ? Lookup(BlendTable5, d, p, a) : d;
  });
}

ResultCode Canvas16::BltChecker(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return blit_frame::CheckerCopy<uint16_t>(*this, x, y, src, srcRect, [](uint16_t) { return true; });
}

ResultCode Canvas16::BltDissolveRange(int x, int y, Surface* src, const plat::Rect* srcRect, int from,
                                      int to) {
  return blit_frame::DissolveRange<uint16_t>(*this, x, y, src, srcRect, from, to);
}

ResultCode Canvas16::BltDissolve(int x, int y, Surface* src, const plat::Rect* srcRect, int step) {
  return blit_frame::DissolveStep<uint16_t>(*this, x, y, src, srcRect, step);
}

ResultCode Canvas16::BltAdd(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return ForEachBlitPixel(*this, x, y, src, srcRect,
                          [](uint16_t d, uint16_t p) { return Lookup(AddTable5, d, p); });
}

ResultCode Canvas16::BltSubtract(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return ForEachBlitPixel(*this, x, y, src, srcRect,
                          [](uint16_t d, uint16_t p) { return Lookup(SubtractTable5, d, p); });
}

ResultCode Canvas16::BltMultiply(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return ForEachBlitPixel(*this, x, y, src, srcRect,
                          [](uint16_t d, uint16_t p) { return Lookup(MultiplyTable5, d, p); });
}

ResultCode Canvas16::BltAlphaLevel(int x, int y, Surface* src, const plat::Rect* srcRect, int level) {
  return BltAlpha(x, y, src, srcRect, static_cast<ColourRef>(level & 0xFF) * 0x010101u);
}

ResultCode Canvas16::BltAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef alpha) {
  const uint16_t a = ColourTo555(alpha);
  return ForEachBlitPixel(*this, x, y, src, srcRect,
                          [a](uint16_t d, uint16_t p) { return Lookup(BlendTable5, d, p, a); });
}

ResultCode Canvas16::BltHalf(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return BltAlpha(x, y, src, srcRect, 0x7F7F7Fu);
}

ResultCode Canvas16::BltMasked(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                               int maskX, int maskY) {
  return ForMaskedBlitRows<uint16_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [](const Span s) {
    for (int j = 0; j < s.width; ++j) s.dst[j] = Lookup(BlendTable5, s.dst[j], s.src[j], s.mask[j]);
  });
}

ResultCode Canvas16::BltMaskedOpacity(int, int, Surface*, const plat::Rect*, Surface*, int, int, float) {
  return ResultOk;
}

ResultCode Canvas16::BltMaskedThenMultiply(int, int, Surface*, const plat::Rect*, Surface*, int, int) {
  return ResultOk;
}

ResultCode Canvas16::BltMaskedMultiply(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                       int maskX, int maskY) {
  return ForMaskedBlitRows<uint16_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [](const Span s) {
    for (int j = 0; j < s.width; ++j) s.dst[j] = Lookup(MultiplyBlendTable5, s.dst[j], s.src[j], s.mask[j]);
  });
}

ResultCode Canvas16::BltMaskLevel(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                  int maskX, int maskY, int level) {
  // Only the five-bit blue field is compared, so only levels 0..31 match.
  const int64_t wanted = level;
  return ForMaskedBlitRows<uint16_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [wanted](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      if (static_cast<int64_t>(Blue5(s.mask[j])) == wanted) s.dst[j] = s.src[j];
    }
  });
}

// The dodges have no 16-bit form: highlights do not brighten on a 16-bit
// display.
ResultCode Canvas16::BltDodge(int, int, Surface*, const plat::Rect*) { return Unlock(); }
ResultCode Canvas16::BltDodgeKeyed(int, int, Surface*, const plat::Rect*, ColourRef) { return Unlock(); }
ResultCode Canvas16::DodgeColour(int, int, ColourRef, const plat::Rect*) { return Unlock(); }

ResultCode Canvas16::BltMaskedDodge(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                    int maskX, int maskY) {
  return BltMasked(x, y, src, srcRect, mask, maskX, maskY);
}

ResultCode Canvas16::BltMaskedOverlayGrey(int, int, Surface*, const plat::Rect*, Surface*, int, int) {
  return ResultOk;
}
