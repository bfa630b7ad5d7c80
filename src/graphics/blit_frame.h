// The frame the blits of both canvas formats share: argument checks,
// resolving and clipping the source rectangle, the clipped-away rule, locking
// in order (this canvas, the source, the mask) and unlocking in reverse.
// Each blit supplies only what it does to one row of the clipped rectangle.
//
// Private to the graphics library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/canvas.h"

namespace blit_frame {

// The pixel positions of the sixteen dissolve steps inside a 4 x 4 block: no
// two steps share a position, so steps 0..15 together cover every pixel once.
inline constexpr int kDissolveSteps = 16;
inline constexpr int DissolveRowTable[kDissolveSteps] = {1, 3, 3, 1, 0, 2, 2, 0, 0, 2, 2, 0, 1, 3, 3, 1};
inline constexpr int DissolveColumnTable[kDissolveSteps] = {1, 3, 1, 3, 0, 2, 0, 2, 1, 3, 1, 3, 0, 2, 0, 2};

// Whether a surface holds pixels of the type a canvas blits with. Reading a
// 16-bit store as 32-bit pixels would run past its end, so the blits refuse
// a mismatch instead.
template <class Pixel>
bool FormatFits(const Surface* s);
template <>
inline bool FormatFits<uint32_t>(const Surface* s) {
  return s->GetFormat() == PixelFormatXrgb32 || s->GetFormat() == PixelFormatXrgb32Alt;
}
template <>
inline bool FormatFits<uint16_t>(const Surface* s) {
  return s->GetFormat() == PixelFormatRgb555;
}

// One row of a clipped blit. mask is null for the unmasked blits.
template <class Pixel>
struct Span {
  Pixel* dst;
  const Pixel* src;
  const Pixel* mask;
  int width;  // pixels in the row, at least 1
  int destX;  // the canvas column of dst[0]
  int row;    // counted from the clipped rectangle's top
};

// After clipping: a rectangle inverted in both directions is reported as
// clipped away; one empty in a single direction quietly draws nothing.
inline constexpr ResultCode kDraw = -1;
inline ResultCode ClipOutcome(const plat::Rect& r) {
  const int64_t w = static_cast<int64_t>(r.right) - r.left;
  const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
  if (w < 0 && h < 0) return ResultClippedAway;
  if (w <= 0 || h <= 0) return ResultOk;
  return kDraw;
}

template <class Pixel>
Pixel* RowOf(Pixel* first, const Surface* s, int x, int y) {
  return first + static_cast<size_t>(y) * static_cast<size_t>(s->GetPitch()) + static_cast<size_t>(x);
}

// The clip keeps every pixel it yields inside all the surfaces involved, so
// the rows handed to rowFn never reach outside a store.
template <class Pixel, class RowFn>
ResultCode ForBlitRows(Canvas& canvas, int x, int y, Surface* src, const plat::Rect* srcRect, RowFn rowFn) {
  if (!src) return ResultNullArgument;
  plat::Rect r;
  Canvas::ResolveSourceRect(&r, srcRect, src);
  canvas.ClipBlit(&x, &y, src, &r);
  if (const ResultCode outcome = ClipOutcome(r); outcome != kDraw) return outcome;
  auto* out = static_cast<Pixel*>(canvas.Lock());
  if (!out) return canvas.GetLastError();
  auto* in = static_cast<const Pixel*>(src->Lock());
  if (!in) {
    canvas.Unlock();
    return src->GetLastError();
  }
  if (!FormatFits<Pixel>(src)) {
    src->Unlock();
    canvas.Unlock();
    return ResultBadPixelFormat;
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  for (int i = 0; i < h; ++i) {
    rowFn(Span<Pixel>{RowOf(out, &canvas, x, y + i), RowOf(in, src, r.left, r.top + i), nullptr, w, x, i});
  }
  src->Unlock();
  return canvas.Unlock();
}

template <class Pixel, class RowFn>
ResultCode ForMaskedBlitRows(Canvas& canvas, int x, int y, Surface* src, const plat::Rect* srcRect,
                             Surface* mask, int maskX, int maskY, RowFn rowFn) {
  if (!src || !mask) return ResultNullArgument;
  plat::Rect r;
  Canvas::ResolveSourceRect(&r, srcRect, src);
  canvas.ClipMaskedBlit(&x, &y, src, &r, mask, &maskX, &maskY);
  if (const ResultCode outcome = ClipOutcome(r); outcome != kDraw) return outcome;
  auto* out = static_cast<Pixel*>(canvas.Lock());
  if (!out) return canvas.GetLastError();
  auto* in = static_cast<const Pixel*>(src->Lock());
  if (!in) {
    canvas.Unlock();
    return src->GetLastError();
  }
  auto* weights = static_cast<const Pixel*>(mask->Lock());
  if (!weights) {
    src->Unlock();
    canvas.Unlock();
    return mask->GetLastError();
  }
  if (!FormatFits<Pixel>(src) || !FormatFits<Pixel>(mask)) {
    mask->Unlock();
    src->Unlock();
    canvas.Unlock();
    return ResultBadPixelFormat;
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  for (int i = 0; i < h; ++i) {
    rowFn(Span<Pixel>{RowOf(out, &canvas, x, y + i), RowOf(in, src, r.left, r.top + i),
                      RowOf(weights, mask, maskX, maskY + i), w, x, i});
  }
  mask->Unlock();
  src->Unlock();
  return canvas.Unlock();
}

// The dissolve step's pixels of every row: rows r0, r0 + 4, ... and columns
// c0, c0 + 4, ... of the clipped rectangle. Copies whole pixels.
template <class Pixel>
ResultCode DissolveStep(Canvas& canvas, int x, int y, Surface* src, const plat::Rect* srcRect, int step) {
  if (step < 0 || step >= kDissolveSteps) return ResultBadArgument;
  const int r0 = DissolveRowTable[step], c0 = DissolveColumnTable[step];
  return ForBlitRows<Pixel>(canvas, x, y, src, srcRect, [r0, c0](const Span<Pixel> s) {
    if ((s.row & 3) != r0) return;
    for (int j = c0; j < s.width; j += 4) s.dst[j] = s.src[j];
  });
}

// Steps outside 0..15 draw nothing, so only the part of the range inside
// them is run (a range of billions of steps costs sixteen at most).
template <class Pixel>
ResultCode DissolveRange(Canvas& canvas, int x, int y, Surface* src, const plat::Rect* srcRect, int from,
                         int to) {
  if (from > to) return ResultBadArgument;
  if (!src) return ResultNullArgument;
  const int first = from < 0 ? 0 : from;
  const int end = to > kDissolveSteps ? kDissolveSteps : to;
  for (int step = first; step < end; ++step) DissolveStep<Pixel>(canvas, x, y, src, srcRect, step);
  return ResultOk;
}

// Checkerboard copies: in row i of the clipped rectangle, the canvas columns
// X with X + i even. keep(p) says whether source pixel p is drawn at all.
template <class Pixel, class Keep>
ResultCode CheckerCopy(Canvas& canvas, int x, int y, Surface* src, const plat::Rect* srcRect, Keep keep) {
  return ForBlitRows<Pixel>(canvas, x, y, src, srcRect, [keep](const Span<Pixel> s) {
    for (int j = (s.destX + s.row) & 1; j < s.width; j += 2) {
      const Pixel p = s.src[j];
      if (keep(p)) s.dst[j] = p;
    }
  });
}

}  // namespace blit_frame
