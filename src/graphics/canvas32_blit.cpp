// The blits of Canvas32 on 0x00RRGGBB pixels, and the colour dodge of a
// block. Copies move whole pixels (a picture's fourth channel travels in the
// top byte); every computed pixel gets a top byte of 0.
//
// These run every frame over the full 1024 x 768 picture, so each is one
// pass of integer arithmetic over the clipped rows. The dodges, defined in
// double precision, go through a 256 x 256 table the compiler works out with
// exactly that arithmetic.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "graphics/blit_frame.h"
#include "graphics/canvas.h"

namespace {

using blit_frame::ForBlitRows;
using blit_frame::ForMaskedBlitRows;
using Span = blit_frame::Span<uint32_t>;

constexpr uint32_t Red(uint32_t p) { return (p >> 16) & 0xFFu; }
constexpr uint32_t Green(uint32_t p) { return (p >> 8) & 0xFFu; }
constexpr uint32_t Blue(uint32_t p) { return p & 0xFFu; }
constexpr uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Four pixels at a time through the compiler's vector types, for the copies
// and blends of the game screen. Each lane does exactly the scalar
// arithmetic; the rows' remainders go through the scalar code.
#if defined(__GNUC__)
#define BRISEL_FOUR_PIXEL_BLITS 1
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));

inline U32x4 Load4(const uint32_t* p) {
  U32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store4(uint32_t* p, U32x4 v) { std::memcpy(p, &v, sizeof v); }
inline U32x4 Splat4(uint32_t v) { return U32x4{} + v; }

// Weights laid out as the channels are split below: (w & 0xFF00FF) for the
// blue and red lanes, ((w >> 8) & 0xFF) for the green lane (and a zero weight
// for the top byte's).
struct Lanes {
  U16x8 rb, g;
};
inline Lanes LanesOf(U32x4 w) { return {(U16x8)(w & 0xFF00FFu), (U16x8)((w >> 8) & 0xFFu)}; }

// (s * w + d * (255 - w)) >> 8 per channel of four pixels. Every channel gets
// a 16-bit lane of its own (blue and red in one vector, green and a zeroed
// top byte in the other), so that sums of up to 255 * 255 never carry into
// a neighbour; the top byte comes out 0.
inline U32x4 Blend4(U32x4 d, U32x4 s, const Lanes& w) {
  const U16x8 rb = ((U16x8)(s & 0xFF00FFu) * w.rb + (U16x8)(d & 0xFF00FFu) * (255 - w.rb)) >> 8;
  const U16x8 g = ((U16x8)((s >> 8) & 0xFFu) * w.g + (U16x8)((d >> 8) & 0xFFu) * (255 - w.g)) >> 8;
  return (U32x4)rb | ((U32x4)g << 8);
}
#endif

struct Weights {
  uint32_t r, g, b;
};

inline uint32_t BlendChannels(uint32_t d, uint32_t s, const Weights& a) {
  return Pixel((Red(s) * a.r + Red(d) * (255 - a.r)) >> 8, (Green(s) * a.g + Green(d) * (255 - a.g)) >> 8,
               (Blue(s) * a.b + Blue(d) * (255 - a.b)) >> 8);
}

inline uint32_t BlendMasked(uint32_t d, uint32_t s, uint32_t m) {
  return Pixel((Red(d) * (255 - Red(m)) + Red(s) * Red(m)) >> 8,
               (Green(d) * (255 - Green(m)) + Green(s) * Green(m)) >> 8,
               (Blue(d) * (255 - Blue(m)) + Blue(s) * Blue(m)) >> 8);
}

// min(255, trunc((d + 1) / (256 - s) * 255)), quotient and product in double
// precision in that order, for every s (first index) and d.
using DodgeTable = std::array<std::array<uint8_t, 256>, 256>;
constexpr DodgeTable MakeDodgeTable() {
  DodgeTable t{};
  for (int s = 0; s < 256; ++s) {
    for (int d = 0; d < 256; ++d) {
      const double v = static_cast<double>(d + 1) / static_cast<double>(256 - s) * 255.0;
      t[static_cast<size_t>(s)][static_cast<size_t>(d)] =
          static_cast<uint8_t>(v >= 255.0 ? 255 : static_cast<int>(v));
    }
  }
  return t;
}
constexpr DodgeTable kDodge = MakeDodgeTable();

inline uint32_t Dodge(uint32_t d, uint32_t s) {
  return Pixel(kDodge[Red(s)][Red(d)], kDodge[Green(s)][Green(d)], kDodge[Blue(s)][Blue(d)]);
}

}  // namespace

ResultCode Canvas32::Blt(int x, int y, Surface* src, const plat::Rect* srcRect) {
  // memmove: a canvas may be blitted onto itself.
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [](const Span s) {
    std::memmove(s.dst, s.src, static_cast<size_t>(s.width) * sizeof(uint32_t));
  });
}

ResultCode Canvas32::BltKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) {
  // The whole source pixel is compared, so a pixel with a top byte set never
  // counts as the key.
  const uint32_t k = ColourToXrgb(key);
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [k](const Span s) {
    int j = 0;
#ifdef BRISEL_FOUR_PIXEL_BLITS
    for (; j + 4 <= s.width; j += 4) {
      const U32x4 p = Load4(s.src + j);
      const U32x4 keep = (U32x4)(p != k);
      Store4(s.dst + j, (p & keep) | (Load4(s.dst + j) & ~keep));
    }
#endif
    for (; j < s.width; ++j) {
      const uint32_t p = s.src[j];
      s.dst[j] = p != k ? p : s.dst[j];
    }
  });
}

ResultCode Canvas32::BltKeyedChecker(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) {
  const uint32_t k = ColourToXrgb(key);
  return blit_frame::CheckerCopy<uint32_t>(*this, x, y, src, srcRect, [k](uint32_t p) { return p != k; });
}

ResultCode Canvas32::BltKeyedAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key,
                                   ColourRef alpha) {
  const uint32_t k = ColourToXrgb(key);
  const uint32_t a = ColourToXrgb(alpha);
  const Weights w{Red(a), Green(a), Blue(a)};
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [k, a, w](const Span s) {
    int j = 0;
#ifdef BRISEL_FOUR_PIXEL_BLITS
    const Lanes lanes = LanesOf(Splat4(a));
    for (; j + 4 <= s.width; j += 4) {
      const U32x4 p = Load4(s.src + j), d = Load4(s.dst + j);
      const U32x4 blend = (U32x4)(p != k);
      Store4(s.dst + j, (Blend4(d, p, lanes) & blend) | (d & ~blend));
    }
#else
    (void)a;
#endif
    for (; j < s.width; ++j) {
      const uint32_t p = s.src[j];
      if (p != k) s.dst[j] = BlendChannels(s.dst[j], p, w);
    }
  });
}

ResultCode Canvas32::BltChecker(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return blit_frame::CheckerCopy<uint32_t>(*this, x, y, src, srcRect, [](uint32_t) { return true; });
}

ResultCode Canvas32::BltDissolveRange(int x, int y, Surface* src, const plat::Rect* srcRect, int from,
                                      int to) {
  return blit_frame::DissolveRange<uint32_t>(*this, x, y, src, srcRect, from, to);
}

ResultCode Canvas32::BltDissolve(int x, int y, Surface* src, const plat::Rect* srcRect, int step) {
  return blit_frame::DissolveStep<uint32_t>(*this, x, y, src, srcRect, step);
}

ResultCode Canvas32::BltAdd(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t d = s.dst[j], p = s.src[j];
      const uint32_t r = Red(d) + Red(p), g = Green(d) + Green(p), b = Blue(d) + Blue(p);
      s.dst[j] = Pixel(r > 255 ? 255 : r, g > 255 ? 255 : g, b > 255 ? 255 : b);
    }
  });
}

ResultCode Canvas32::BltSubtract(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t d = s.dst[j], p = s.src[j];
      s.dst[j] = Pixel(Red(d) > Red(p) ? Red(d) - Red(p) : 0, Green(d) > Green(p) ? Green(d) - Green(p) : 0,
                       Blue(d) > Blue(p) ? Blue(d) - Blue(p) : 0);
    }
  });
}

ResultCode Canvas32::BltMultiply(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t d = s.dst[j], p = s.src[j];
      s.dst[j] = Pixel((Red(d) * Red(p)) >> 8, (Green(d) * Green(p)) >> 8, (Blue(d) * Blue(p)) >> 8);
    }
  });
}

ResultCode Canvas32::BltAlphaLevel(int x, int y, Surface* src, const plat::Rect* srcRect, int level) {
  return BltAlpha(x, y, src, srcRect, static_cast<ColourRef>(level & 0xFF) * 0x010101u);
}

ResultCode Canvas32::BltAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef alpha) {
  const uint32_t a = ColourToXrgb(alpha);
  const Weights w{Red(a), Green(a), Blue(a)};
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [a, w](const Span s) {
    int j = 0;
#ifdef BRISEL_FOUR_PIXEL_BLITS
    const Lanes lanes = LanesOf(Splat4(a));
    for (; j + 4 <= s.width; j += 4) Store4(s.dst + j, Blend4(Load4(s.dst + j), Load4(s.src + j), lanes));
#else
    (void)a;
#endif
    for (; j < s.width; ++j) s.dst[j] = BlendChannels(s.dst[j], s.src[j], w);
  });
}

ResultCode Canvas32::BltHalf(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return BltAlpha(x, y, src, srcRect, 0x7F7F7Fu);
}

ResultCode Canvas32::BltMasked(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                               int maskX, int maskY) {
  return ForMaskedBlitRows<uint32_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [](const Span s) {
    int j = 0;
#ifdef BRISEL_FOUR_PIXEL_BLITS
    for (; j + 4 <= s.width; j += 4)
      Store4(s.dst + j, Blend4(Load4(s.dst + j), Load4(s.src + j), LanesOf(Load4(s.mask + j))));
#endif
    for (; j < s.width; ++j) s.dst[j] = BlendMasked(s.dst[j], s.src[j], s.mask[j]);
  });
}

ResultCode Canvas32::BltMaskedOpacity(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                      int maskX, int maskY, float opacity) {
  // An opacity outside 0..1 would push the weights outside 0..255; it is
  // held to that range (a NaN counts as 0).
  if (!(opacity >= 0.0f)) opacity = 0.0f;
  if (opacity > 1.0f) opacity = 1.0f;
  // The scaled weight of every mask level, once per call rather than three
  // times a pixel.
  std::array<uint8_t, 256> scaled;
  for (size_t m = 0; m < scaled.size(); ++m)
    scaled[m] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(m) * opacity));
  return ForMaskedBlitRows<uint32_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [&scaled](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t m = s.mask[j];
      s.dst[j] = BlendMasked(s.dst[j], s.src[j], Pixel(scaled[Red(m)], scaled[Green(m)], scaled[Blue(m)]));
    }
  });
}

ResultCode Canvas32::BltMaskedThenMultiply(int x, int y, Surface* src, const plat::Rect* srcRect,
                                           Surface* mask, int maskX, int maskY) {
  return ForMaskedBlitRows<uint32_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t p = s.src[j];
      const uint32_t t = BlendMasked(s.dst[j], p, s.mask[j]);
      s.dst[j] = Pixel((Red(t) * Red(p)) >> 8, (Green(t) * Green(p)) >> 8, (Blue(t) * Blue(p)) >> 8);
    }
  });
}

ResultCode Canvas32::BltMaskedMultiply(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                       int maskX, int maskY) {
  // Three truncating divisions in the order written; the result never
  // exceeds the source channel.
  auto channel = [](uint32_t d, uint32_t s, uint32_t m) {
    return ((d * s / 255) * (255 - m)) / 255 + (m * s) / 255;
  };
  return ForMaskedBlitRows<uint32_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [channel](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t d = s.dst[j], p = s.src[j], m = s.mask[j];
      s.dst[j] = Pixel(channel(Red(d), Red(p), Red(m)), channel(Green(d), Green(p), Green(m)),
                       channel(Blue(d), Blue(p), Blue(m)));
    }
  });
}

ResultCode Canvas32::BltMaskLevel(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                  int maskX, int maskY, int level) {
  // A level outside 0..255 matches no blue byte.
  const int64_t wanted = level;
  return ForMaskedBlitRows<uint32_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [wanted](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      if (static_cast<int64_t>(Blue(s.mask[j])) == wanted) s.dst[j] = s.src[j];
    }
  });
}

ResultCode Canvas32::BltDodge(int x, int y, Surface* src, const plat::Rect* srcRect) {
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [](const Span s) {
    for (int j = 0; j < s.width; ++j) s.dst[j] = Dodge(s.dst[j], s.src[j]);
  });
}

ResultCode Canvas32::BltDodgeKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) {
  const uint32_t k = ColourToXrgb(key);
  return ForBlitRows<uint32_t>(*this, x, y, src, srcRect, [k](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t p = s.src[j];
      if (p != k) s.dst[j] = Dodge(s.dst[j], p);
    }
  });
}

ResultCode Canvas32::DodgeColour(int x, int y, ColourRef colour, const plat::Rect* sizeRect) {
  // Only the size of the rectangle counts; without one, the canvas's size.
  const int64_t w = sizeRect ? static_cast<int64_t>(sizeRect->right) - sizeRect->left : GetWidth();
  const int64_t h = sizeRect ? static_cast<int64_t>(sizeRect->bottom) - sizeRect->top : GetHeight();
  if (w < 0 && h < 0) return ResultClippedAway;
  auto* pixels = static_cast<uint32_t*>(Lock());
  if (!pixels) return GetLastError();
  const int64_t left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
  const int64_t right = std::min<int64_t>(x + w, GetWidth()), bottom = std::min<int64_t>(y + h, GetHeight());
  const uint32_t c = ColourToXrgb(colour);
  const auto& r = kDodge[Red(c)];
  const auto& g = kDodge[Green(c)];
  const auto& b = kDodge[Blue(c)];
  for (int64_t row = top; row < bottom; ++row) {
    uint32_t* p = blit_frame::RowOf(pixels, this, 0, static_cast<int>(row));
    for (int64_t col = left; col < right; ++col) {
      const uint32_t d = p[col];
      p[col] = Pixel(r[Red(d)], g[Green(d)], b[Blue(d)]);
    }
  }
  return Unlock();
}

ResultCode Canvas32::BltMaskedDodge(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                    int maskX, int maskY) {
  return ForMaskedBlitRows<uint32_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t m = s.mask[j];
      if (m == 0) continue;
      const uint32_t p = s.src[j];
      const uint32_t t = Pixel((Red(p) * Red(m)) >> 8, (Green(p) * Green(m)) >> 8, (Blue(p) * Blue(m)) >> 8);
      s.dst[j] = Dodge(s.dst[j], t);
    }
  });
}

ResultCode Canvas32::BltMaskedOverlayGrey(int x, int y, Surface* src, const plat::Rect* srcRect,
                                          Surface* mask, int maskX, int maskY) {
  constexpr float kInv255 = 1.0f / 255.0f;
  return ForMaskedBlitRows<uint32_t>(*this, x, y, src, srcRect, mask, maskX, maskY, [](const Span s) {
    for (int j = 0; j < s.width; ++j) {
      const uint32_t m = s.mask[j];
      if (m == 0) continue;
      const uint32_t dr = Red(s.dst[j]);
      const double a = static_cast<double>((Red(m) * Red(s.src[j])) >> 8) * kInv255;
      const double b = static_cast<double>(dr) * kInv255;
      const int v = dr >= 128 ? 255 - static_cast<int>((1.0 - a) * (1.0 - b) * 2.0 * 255.0)
                              : static_cast<int>(a * b * 2.0 * 255.0);
      s.dst[j] = static_cast<uint32_t>(v) * 0x010101u;
    }
  });
}
