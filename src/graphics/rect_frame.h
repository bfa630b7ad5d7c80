// The frame the rectangle operations of both canvas formats share: locking,
// resolving the rectangle, walking its rows, and the sampling grids of the
// mosaic and the blur. Each format supplies only its pixel type and, for the
// averaging operations, how it sums and averages its channels (a Sums type
// with Add(pixel) and Average()).
//
// Private to the graphics library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/blit_frame.h"
#include "graphics/canvas.h"

namespace rect_frame {

// Locks the canvas, resolves rect and hands every row's pixels of the
// rectangle to rowFn(row pointer, left, right). The rectangle is clamped to
// the canvas, so every index it yields lies inside the store.
template <class Pixel, class RowFn>
ResultCode ForEachRow(Canvas& canvas, const plat::Rect* rect, RowFn rowFn) {
  auto* pixels = static_cast<Pixel*>(canvas.Lock());
  if (!pixels) return canvas.GetLastError();
  plat::Rect r;
  canvas.ResolveRect(&r, rect);
  for (int y = r.top; y < r.bottom; ++y) rowFn(blit_frame::RowOf(pixels, &canvas, 0, y), r.left, r.right);
  return canvas.Unlock();
}

template <class Pixel, class PixelFn>
ResultCode ForEachPixel(Canvas& canvas, const plat::Rect* rect, PixelFn pixelFn) {
  return ForEachRow<Pixel>(canvas, rect, [&](Pixel* row, int left, int right) {
    for (int x = left; x < right; ++x) row[x] = pixelFn(row[x]);
  });
}

template <class Pixel>
ResultCode FillRect(Canvas& canvas, Pixel value, const plat::Rect* rect) {
  return ForEachRow<Pixel>(
      canvas, rect, [value](Pixel* row, int left, int right) { std::fill(row + left, row + right, value); });
}

// A one-pixel outline. A rectangle with no rows is an error; one with rows
// but no columns draws nothing.
template <class Pixel>
ResultCode FrameRect(Canvas& canvas, Pixel value, const plat::Rect* rect) {
  auto* pixels = static_cast<Pixel*>(canvas.Lock());
  if (!pixels) return canvas.GetLastError();
  plat::Rect r;
  canvas.ResolveRect(&r, rect);
  if (r.bottom <= r.top) {
    canvas.Unlock();
    return ResultEmptyRect;
  }
  if (r.right > r.left) {
    for (int y = r.top; y < r.bottom; ++y) {
      Pixel* row = blit_frame::RowOf(pixels, &canvas, 0, y);
      row[r.left] = value;
      row[r.right - 1] = value;
    }
    Pixel* first = blit_frame::RowOf(pixels, &canvas, 0, r.top);
    Pixel* last = blit_frame::RowOf(pixels, &canvas, 0, r.bottom - 1);
    std::fill(first + r.left, first + r.right, value);
    std::fill(last + r.left, last + r.right, value);
  }
  return canvas.Unlock();
}

// The largest origin - k * block (any integer k) that is not above edge.
inline int64_t GridStart(int64_t edge, int64_t origin, int64_t block) {
  int64_t offset = (edge - origin) % block;
  if (offset < 0) offset += block;
  return edge - offset;
}

// The first sample at centre - radius, centre - radius + step, ... that is
// not before lowEdge.
inline int64_t FirstSample(int64_t centre, int64_t radius, int64_t step, int64_t lowEdge) {
  const int64_t first = centre - radius;
  if (first >= lowEdge) return first;
  return centre - ((centre - lowEdge) / step) * step;
}

// Fills every cell of the block grid through (originX, originY) with the
// average of its pixels sampled every step pixels. block and step are at
// least 1 (the callers check them, and each format has its own rule for the
// step of large cells).
template <class Pixel, class Sums>
ResultCode Mosaic(Canvas& canvas, int block, const plat::Rect* rect, int step, int originX, int originY) {
  auto* pixels = static_cast<Pixel*>(canvas.Lock());
  if (!pixels) return canvas.GetLastError();
  plat::Rect r;
  canvas.ResolveRect(&r, rect);
  const int64_t b = block, s = step;
  for (int64_t cellY = GridStart(r.top, originY, b); cellY < r.bottom; cellY += b) {
    const int y0 = static_cast<int>(std::max<int64_t>(cellY, r.top));
    const int y1 = static_cast<int>(std::min<int64_t>(cellY + b, r.bottom));
    for (int64_t cellX = GridStart(r.left, originX, b); cellX < r.right; cellX += b) {
      const int x0 = static_cast<int>(std::max<int64_t>(cellX, r.left));
      const int x1 = static_cast<int>(std::min<int64_t>(cellX + b, r.right));
      if (x0 >= x1 || y0 >= y1) continue;
      Sums sums;
      for (int64_t y = y0; y < y1; y += s) {
        const Pixel* row = blit_frame::RowOf(pixels, &canvas, 0, static_cast<int>(y));
        for (int64_t x = x0; x < x1; x += s) sums.Add(row[x]);
      }
      const Pixel value = sums.Average();
      for (int y = y0; y < y1; ++y) {
        Pixel* row = blit_frame::RowOf(pixels, &canvas, 0, y);
        std::fill(row + x0, row + x1, value);
      }
    }
  }
  return canvas.Unlock();
}

// The canvas receives, for each pixel of rect (clipped to src as well), the
// average of src's pixels every step pixels within radius of it.
template <class Pixel, class Sums>
ResultCode BlurFrom(Canvas& canvas, int radius, Surface* src, const plat::Rect* rect, int step) {
  if (radius < 1 || step < 1) return ResultBadArgument;
  if (!src) return ResultNullArgument;
  auto* out = static_cast<Pixel*>(canvas.Lock());
  if (!out) return canvas.GetLastError();
  auto* in = static_cast<const Pixel*>(src->Lock());
  if (!in) {
    canvas.Unlock();
    return src->GetLastError();
  }
  if (!blit_frame::FormatFits<Pixel>(src)) {
    src->Unlock();
    canvas.Unlock();
    return ResultBadPixelFormat;
  }
  plat::Rect r;
  canvas.ResolveRect(&r, rect);
  r.right = std::min(r.right, src->GetWidth());
  r.bottom = std::min(r.bottom, src->GetHeight());
  const int64_t s = step;
  const int64_t reach = (static_cast<int64_t>(radius) / s) * s;
  for (int y = r.top; y < r.bottom; ++y) {
    const int64_t firstY = FirstSample(y, reach, s, r.top);
    const int64_t endY = std::min<int64_t>(static_cast<int64_t>(y) + reach + 1, r.bottom);
    Pixel* outRow = blit_frame::RowOf(out, &canvas, 0, y);
    for (int x = r.left; x < r.right; ++x) {
      const int64_t firstX = FirstSample(x, reach, s, r.left);
      const int64_t endX = std::min<int64_t>(static_cast<int64_t>(x) + reach + 1, r.right);
      Sums sums;
      for (int64_t sy = firstY; sy < endY; sy += s) {
        const Pixel* row = blit_frame::RowOf(in, src, 0, static_cast<int>(sy));
        for (int64_t sx = firstX; sx < endX; sx += s) sums.Add(row[sx]);
      }
      outRow[x] = sums.Average();
    }
  }
  src->Unlock();
  return canvas.Unlock();
}

// The canvas is the source: each pixel of dest (within both sizes) takes the
// canvas pixel that turning by angle about the canvas's centre brings there.
template <class Pixel>
ResultCode RotateInto(Canvas& canvas, Canvas* dest, float angle) {
  auto* in = static_cast<const Pixel*>(canvas.Lock());
  if (!in) return canvas.GetLastError();
  if (!dest) {
    canvas.Unlock();
    return ResultNullArgument;
  }
  auto* out = static_cast<Pixel*>(dest->Lock());
  if (!out) {
    canvas.Unlock();
    return dest->GetLastError();
  }
  if (!blit_frame::FormatFits<Pixel>(dest)) {
    dest->Unlock();
    canvas.Unlock();
    return ResultBadPixelFormat;
  }
  const int w = canvas.GetWidth(), h = canvas.GetHeight();
  const int cx = w / 2, cy = h / 2;
  const double s = std::sin(static_cast<double>(angle));
  const double c = std::cos(static_cast<double>(angle));
  const int outW = std::min(w, dest->GetWidth());
  const int outH = std::min(h, dest->GetHeight());
  for (int i = 0; i < outH; ++i) {
    const double dy = i - cy;
    Pixel* row = blit_frame::RowOf(out, dest, 0, i);
    for (int j = 0; j < outW; ++j) {
      const double dx = j - cx;
      // Truncation toward zero: coordinates just below 0 still land on 0.
      const double fx = std::trunc(c * dx - s * dy + cx);
      const double fy = std::trunc(s * dx + c * dy + cy);
      // Written so that a NaN (an infinite angle) fails the test too.
      if (!(fx >= 0 && fx < w && fy >= 0 && fy < h)) continue;
      row[j] = *blit_frame::RowOf(in, &canvas, static_cast<int>(fx), static_cast<int>(fy));
    }
  }
  dest->Unlock();
  return canvas.Unlock();
}

}  // namespace rect_frame
