// The rectangle operations of Canvas32: fills, frames, colour filters,
// greys, sepia, mosaic, blur and rotation on 0x00RRGGBB pixels. Each works
// on the locked pixels in one pass, with no allocation.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/canvas.h"

namespace {

constexpr uint32_t Red(uint32_t p) { return (p >> 16) & 0xFFu; }
constexpr uint32_t Green(uint32_t p) { return (p >> 8) & 0xFFu; }
constexpr uint32_t Blue(uint32_t p) { return p & 0xFFu; }
constexpr uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Locks the canvas, resolves rect and hands every row's pixels of the
// rectangle to rowFn(row pointer, left, right). The rectangle is clamped to
// the canvas, so every index it yields lies inside the store.
template <class RowFn>
ResultCode ForEachRow(Canvas32& canvas, const plat::Rect* rect, RowFn rowFn) {
  auto* pixels = static_cast<uint32_t*>(canvas.Lock());
  if (!pixels) return canvas.GetLastError();
  plat::Rect r;
  canvas.ResolveRect(&r, rect);
  const size_t pitch = static_cast<size_t>(canvas.GetPitch());
  for (int y = r.top; y < r.bottom; ++y) rowFn(pixels + static_cast<size_t>(y) * pitch, r.left, r.right);
  return canvas.Unlock();
}

template <class PixelFn>
ResultCode ForEachPixel(Canvas32& canvas, const plat::Rect* rect, PixelFn pixelFn) {
  return ForEachRow(canvas, rect, [&](uint32_t* row, int left, int right) {
    for (int x = left; x < right; ++x) row[x] = pixelFn(row[x]);
  });
}

// The largest origin - k * block (any integer k) that is not above edge.
int64_t GridStart(int64_t edge, int64_t origin, int64_t block) {
  int64_t offset = (edge - origin) % block;
  if (offset < 0) offset += block;
  return edge - offset;
}

// The first sample at centre - radius, centre - radius + step, ... that is
// not before lowEdge.
int64_t FirstSample(int64_t centre, int64_t radius, int64_t step, int64_t lowEdge) {
  const int64_t first = centre - radius;
  if (first >= lowEdge) return first;
  return centre - ((centre - lowEdge) / step) * step;
}

bool Is32Bit(const Surface* s) {
  return s->GetFormat() == PixelFormatXrgb32 || s->GetFormat() == PixelFormatXrgb32Alt;
}

}  // namespace

ResultCode Canvas32::FillRect(ColourRef colour, const plat::Rect* rect) {
  const uint32_t value = ColourToXrgb(colour);
  return ForEachRow(*this, rect, [value](uint32_t* row, int left, int right) {
    std::fill(row + left, row + right, value);
  });
}

ResultCode Canvas32::FrameRect(ColourRef colour, const plat::Rect* rect) {
  auto* pixels = static_cast<uint32_t*>(Lock());
  if (!pixels) return GetLastError();
  plat::Rect r;
  ResolveRect(&r, rect);
  if (r.bottom <= r.top) {
    Unlock();
    return ResultEmptyRect;
  }
  if (r.right > r.left) {
    const uint32_t value = ColourToXrgb(colour);
    const size_t pitch = static_cast<size_t>(GetPitch());
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
      row[r.left] = value;
      row[r.right - 1] = value;
    }
    uint32_t* first = pixels + static_cast<size_t>(r.top) * pitch;
    uint32_t* last = pixels + static_cast<size_t>(r.bottom - 1) * pitch;
    std::fill(first + r.left, first + r.right, value);
    std::fill(last + r.left, last + r.right, value);
  }
  return Unlock();
}

ResultCode Canvas32::AddColour(ColourRef colour, const plat::Rect* rect) {
  const uint32_t c = ColourToXrgb(colour);
  const uint32_t cr = Red(c), cg = Green(c), cb = Blue(c);
  return ForEachPixel(*this, rect, [=](uint32_t p) {
    return Pixel(std::min(255u, Red(p) + cr), std::min(255u, Green(p) + cg), std::min(255u, Blue(p) + cb));
  });
}

ResultCode Canvas32::SubtractColour(ColourRef colour, const plat::Rect* rect) {
  const uint32_t c = ColourToXrgb(colour);
  const uint32_t cr = Red(c), cg = Green(c), cb = Blue(c);
  return ForEachPixel(*this, rect, [=](uint32_t p) {
    const uint32_t r = Red(p), g = Green(p), b = Blue(p);
    return Pixel(r > cr ? r - cr : 0, g > cg ? g - cg : 0, b > cb ? b - cb : 0);
  });
}

ResultCode Canvas32::ScreenColour(ColourRef colour, const plat::Rect* rect) {
  const uint32_t c = ColourToXrgb(colour);
  const uint32_t cr = Red(c), cg = Green(c), cb = Blue(c);
  return ForEachPixel(*this, rect, [=](uint32_t p) {
    const uint32_t r = Red(p), g = Green(p), b = Blue(p);
    return Pixel(r + (((255 - r) * cr) >> 8), g + (((255 - g) * cg) >> 8), b + (((255 - b) * cb) >> 8));
  });
}

ResultCode Canvas32::MultiplyColour(ColourRef colour, const plat::Rect* rect) {
  const uint32_t c = ColourToXrgb(colour);
  const uint32_t cr = Red(c), cg = Green(c), cb = Blue(c);
  return ForEachPixel(*this, rect, [=](uint32_t p) {
    return Pixel((Red(p) * cr) >> 8, (Green(p) * cg) >> 8, (Blue(p) * cb) >> 8);
  });
}

ResultCode Canvas32::GreyAverage(const plat::Rect* rect) {
  return ForEachPixel(*this, rect, [](uint32_t p) { return ((Red(p) + Green(p) + Blue(p)) / 3) * 0x010101u; });
}

ResultCode Canvas32::GreyLuma(const plat::Rect* rect) {
  // Each term truncated on its own, so white comes out at 253.
  return ForEachPixel(*this, rect, [](uint32_t p) {
    return (3 * Red(p) / 8 + Green(p) / 2 + Blue(p) / 8) * 0x010101u;
  });
}

ResultCode Canvas32::Sepia(const plat::Rect* rect) {
  constexpr float kBlueWeight = 0.11f;
  constexpr float kRedWeight = 0.3f;
  constexpr float kGreenWeight = 0.59f;
  constexpr float kInv255 = 1.0f / 255.0f;
  return ForEachPixel(*this, rect, [](uint32_t p) {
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
  if (block < 1 || step < 1) return ResultBadArgument;
  // Large cells are sampled more thinly, at most 16 samples a side.
  if (block / step > 15) step = block / 8;
  auto* pixels = static_cast<uint32_t*>(Lock());
  if (!pixels) return GetLastError();
  plat::Rect r;
  ResolveRect(&r, rect);
  const size_t pitch = static_cast<size_t>(GetPitch());
  const int64_t b = block, s = step;
  for (int64_t cellY = GridStart(r.top, originY, b); cellY < r.bottom; cellY += b) {
    const int y0 = static_cast<int>(std::max<int64_t>(cellY, r.top));
    const int y1 = static_cast<int>(std::min<int64_t>(cellY + b, r.bottom));
    for (int64_t cellX = GridStart(r.left, originX, b); cellX < r.right; cellX += b) {
      const int x0 = static_cast<int>(std::max<int64_t>(cellX, r.left));
      const int x1 = static_cast<int>(std::min<int64_t>(cellX + b, r.right));
      if (x0 >= x1 || y0 >= y1) continue;
      uint64_t sumR = 0, sumG = 0, sumB = 0, count = 0;
      for (int64_t y = y0; y < y1; y += s) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
        for (int64_t x = x0; x < x1; x += s) {
          const uint32_t p = row[x];
          sumR += Red(p);
          sumG += Green(p);
          sumB += Blue(p);
          ++count;
        }
      }
      const uint32_t value = Pixel(static_cast<uint32_t>(sumR / count), static_cast<uint32_t>(sumG / count),
                                   static_cast<uint32_t>(sumB / count));
      for (int y = y0; y < y1; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
        std::fill(row + x0, row + x1, value);
      }
    }
  }
  return Unlock();
}

ResultCode Canvas32::BlurFrom(int radius, Surface* src, const plat::Rect* rect, int step) {
  if (radius < 1 || step < 1) return ResultBadArgument;
  if (!src) return ResultNullArgument;
  auto* out = static_cast<uint32_t*>(Lock());
  if (!out) return GetLastError();
  auto* in = static_cast<const uint32_t*>(src->Lock());
  if (!in) {
    Unlock();
    return src->GetLastError();
  }
  // Reading a 16-bit store as 32-bit pixels would run past its end.
  if (!Is32Bit(src)) {
    src->Unlock();
    Unlock();
    return ResultBadPixelFormat;
  }
  plat::Rect r;
  ResolveRect(&r, rect);
  r.right = std::min(r.right, src->GetWidth());
  r.bottom = std::min(r.bottom, src->GetHeight());
  const size_t outPitch = static_cast<size_t>(GetPitch());
  const size_t inPitch = static_cast<size_t>(src->GetPitch());
  const int64_t s = step;
  const int64_t reach = (static_cast<int64_t>(radius) / s) * s;
  for (int y = r.top; y < r.bottom; ++y) {
    const int64_t firstY = FirstSample(y, reach, s, r.top);
    const int64_t endY = std::min<int64_t>(static_cast<int64_t>(y) + reach + 1, r.bottom);
    for (int x = r.left; x < r.right; ++x) {
      const int64_t firstX = FirstSample(x, reach, s, r.left);
      const int64_t endX = std::min<int64_t>(static_cast<int64_t>(x) + reach + 1, r.right);
      uint64_t sumR = 0, sumG = 0, sumB = 0, count = 0;
      for (int64_t sy = firstY; sy < endY; sy += s) {
        const uint32_t* row = in + static_cast<size_t>(sy) * inPitch;
        for (int64_t sx = firstX; sx < endX; sx += s) {
          const uint32_t p = row[sx];
          sumR += Red(p);
          sumG += Green(p);
          sumB += Blue(p);
          ++count;
        }
      }
      out[static_cast<size_t>(y) * outPitch + static_cast<size_t>(x)] =
          Pixel(static_cast<uint32_t>(sumR / count), static_cast<uint32_t>(sumG / count),
                static_cast<uint32_t>(sumB / count));
    }
  }
  src->Unlock();
  return Unlock();
}

ResultCode Canvas32::RotateInto(Canvas* dest, float angle, int /*reserved*/) {
  auto* in = static_cast<const uint32_t*>(Lock());
  if (!in) return GetLastError();
  if (!dest) {
    Unlock();
    return ResultNullArgument;
  }
  auto* out = static_cast<uint32_t*>(dest->Lock());
  if (!out) {
    Unlock();
    return dest->GetLastError();
  }
  if (!Is32Bit(dest)) {
    dest->Unlock();
    Unlock();
    return ResultBadPixelFormat;
  }
  const int w = GetWidth(), h = GetHeight();
  const int cx = w / 2, cy = h / 2;
  const double s = std::sin(static_cast<double>(angle));
  const double c = std::cos(static_cast<double>(angle));
  const int outW = std::min(w, dest->GetWidth());
  const int outH = std::min(h, dest->GetHeight());
  const size_t inPitch = static_cast<size_t>(GetPitch());
  const size_t outPitch = static_cast<size_t>(dest->GetPitch());
  for (int i = 0; i < outH; ++i) {
    const double dy = i - cy;
    uint32_t* row = out + static_cast<size_t>(i) * outPitch;
    for (int j = 0; j < outW; ++j) {
      const double dx = j - cx;
      // Truncation toward zero: coordinates just below 0 still land on 0.
      const double fx = std::trunc(c * dx - s * dy + cx);
      const double fy = std::trunc(s * dx + c * dy + cy);
      // Written so that a NaN (an infinite angle) fails the test too.
      if (!(fx >= 0 && fx < w && fy >= 0 && fy < h)) continue;
      row[j] = in[static_cast<size_t>(fy) * inPitch + static_cast<size_t>(fx)];
    }
  }
  dest->Unlock();
  return Unlock();
}
