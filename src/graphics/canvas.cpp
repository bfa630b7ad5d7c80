#include "graphics/canvas.h"

#include <algorithm>

void* Canvas::Lock() {
  lastError_ = ResultNotSupported;
  return nullptr;
}
int Canvas::GetByteSize() { return 0; }
int Canvas::GetColourBits() { return 0; }

// A format that has no such operation draws nothing and reports success, as
// callers never treat these results as failures.
ResultCode Canvas::Sepia(const plat::Rect*) { return ResultOk; }
ResultCode Canvas::RotateInto(Canvas*, float, int) { return ResultOk; }
ResultCode Canvas::BltDodge(int, int, Surface*, const plat::Rect*) { return ResultOk; }
ResultCode Canvas::BltDodgeKeyed(int, int, Surface*, const plat::Rect*, ColourRef) { return ResultOk; }
ResultCode Canvas::DodgeColour(int, int, ColourRef, const plat::Rect*) { return ResultOk; }
ResultCode Canvas::BltMaskedDodge(int, int, Surface*, const plat::Rect*, Surface*, int, int) { return ResultOk; }
ResultCode Canvas::BltMaskedOverlayGrey(int, int, Surface*, const plat::Rect*, Surface*, int, int) {
  return ResultOk;
}

void Canvas::ClipToSurface(plat::Rect* r) const {
  r->left = std::max(r->left, 0);
  r->top = std::max(r->top, 0);
  r->right = std::min(r->right, width_);
  r->bottom = std::min(r->bottom, height_);
}

void Canvas::ResolveRect(plat::Rect* out, const plat::Rect* rect) const {
  if (rect) {
    *out = *rect;
    ClipToSurface(out);
  } else {
    *out = plat::Rect{0, 0, width_, height_};
  }
}

void Canvas::ResolveSourceRect(plat::Rect* out, const plat::Rect* srcRect, const Surface* src) {
  if (srcRect) {
    *out = *srcRect;
  } else {
    *out = plat::Rect{0, 0, src ? src->GetWidth() : 0, src ? src->GetHeight() : 0};
  }
}

// The clipping steps run in a fixed order (destination edges first, then the
// source's), and the blits rely on that order for where a clipped picture
// lands. Coordinates come from callers that may pass anything, so the sums
// are formed in 64 bits and brought back into int range.
namespace {
int Narrow(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

void Canvas::ClipBlit(int* x, int* y, const Surface* src, plat::Rect* rect) const {
  const int64_t w = width_, h = height_;
  const int64_t sw = src ? src->GetWidth() : 0, sh = src ? src->GetHeight() : 0;
  int64_t dx = *x, dy = *y;
  int64_t l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
  if (dy < 0) { t -= dy; dy = 0; }
  if (dy + (b - t) > h) b = t + (h - dy);
  if (dx < 0) { l -= dx; dx = 0; }
  if (dx + (r - l) > w) r = l + (w - dx);
  if (t < 0) { dy -= t; t = 0; }
  if (b > sh) b = sh;
  if (l < 0) { dx -= l; l = 0; }
  if (r > sw) r = sw;
  *x = Narrow(dx);
  *y = Narrow(dy);
  *rect = plat::Rect{Narrow(l), Narrow(t), Narrow(r), Narrow(b)};
}

void Canvas::ClipMaskedBlit(int* x, int* y, const Surface* src, plat::Rect* rect, const Surface* mask, int* maskX,
                            int* maskY) const {
  const int64_t w = width_, h = height_;
  const int64_t sw = src ? src->GetWidth() : 0, sh = src ? src->GetHeight() : 0;
  const int64_t mw = mask ? mask->GetWidth() : 0, mh = mask ? mask->GetHeight() : 0;
  int64_t dx = *x, dy = *y, mx = *maskX, my = *maskY;
  int64_t l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
  if (dy < 0) { t -= dy; my -= dy; dy = 0; }
  if (dy + (b - t) > h) b = t + (h - dy);
  if (dx < 0) { l -= dx; mx -= dx; dx = 0; }
  if (dx + (r - l) > w) r = l + (w - dx);
  if (t < 0) { dy -= t; my -= t; t = 0; }
  if (b > sh) b = sh;
  if (l < 0) { dx -= l; mx -= l; l = 0; }
  if (r > sw) r = sw;
  if (my < 0) { t -= my; dy -= my; my = 0; }
  if (my + (b - t) > mh) b = t + (mh - my);
  if (mx < 0) { l -= mx; dx -= mx; mx = 0; }
  if (mx + (r - l) > mw) r = l + (mw - mx);
  *x = Narrow(dx);
  *y = Narrow(dy);
  *maskX = Narrow(mx);
  *maskY = Narrow(my);
  *rect = plat::Rect{Narrow(l), Narrow(t), Narrow(r), Narrow(b)};
}
