// Canvases: surfaces that carry the drawing operations. Canvas is the
// interface (its operations keep their established order); Canvas32 draws on
// 0x00RRGGBB pixels, Canvas16 on RGB555 ones. The concrete canvases add the
// pixel store as a second base.
//
// Shared conventions:
// - Colours are colour references: red in the low byte, green in the second,
//   blue in the third; the top byte is ignored.
// - Rectangles are left, top, right, bottom with right and bottom exclusive,
//   in the canvas's pixels; a null rectangle means the whole canvas (or, for
//   a blit's source rectangle, the whole source).
// - Every operation locks what it touches and returns a ResultCode; a failed
//   lock returns that surface's last error and draws nothing.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "platform/platform.h"

using ColourRef = uint32_t;

// A colour reference as a 0x00RRGGBB pixel.
inline constexpr uint32_t ColourToXrgb(ColourRef c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

class Canvas : public Surface {
 public:
  explicit Canvas(Display* display = nullptr) : Surface(display) {}

  // The abstract canvas has no pixels of its own: Lock fails with 7.
  void* Lock() override;
  int GetByteSize() override;
  int GetColourBits() override;

  // The store the display presents from: DIB canvases answer with theirs,
  // memory canvases with null.
  virtual DeviceContext GetPresentDC() = 0;
  virtual void Noop() = 0;

  // Rectangle operations.
  virtual ResultCode FillRect(ColourRef colour, const plat::Rect* rect) = 0;
  virtual ResultCode FrameRect(ColourRef colour, const plat::Rect* rect) = 0;
  virtual ResultCode AddColour(ColourRef colour, const plat::Rect* rect) = 0;
  virtual ResultCode SubtractColour(ColourRef colour, const plat::Rect* rect) = 0;
  virtual ResultCode ScreenColour(ColourRef colour, const plat::Rect* rect) = 0;
  virtual ResultCode MultiplyColour(ColourRef colour, const plat::Rect* rect) = 0;
  virtual ResultCode GreyAverage(const plat::Rect* rect) = 0;
  virtual ResultCode GreyLuma(const plat::Rect* rect) = 0;
  virtual ResultCode Mosaic(int block, const plat::Rect* rect, int step, int originX, int originY) = 0;
  // This canvas receives the blur of src (which may be this canvas).
  virtual ResultCode BlurFrom(int radius, Surface* src, const plat::Rect* rect, int step) = 0;
  virtual ResultCode Sepia(const plat::Rect* rect);
  // This canvas is the source; angle in radians; reserved is ignored.
  virtual ResultCode RotateInto(Canvas* dest, float angle, int reserved);

  // Blits: the source rectangle's top-left pixel lands at (x, y) of this
  // canvas; mask pixel (maskX, maskY) goes with it.
  virtual ResultCode Blt(int x, int y, Surface* src, const plat::Rect* srcRect) = 0;
  virtual ResultCode BltKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) = 0;
  virtual ResultCode BltKeyedChecker(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) = 0;
  virtual ResultCode BltKeyedAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key,
                                   ColourRef alpha) = 0;
  virtual ResultCode BltChecker(int x, int y, Surface* src, const plat::Rect* srcRect) = 0;
  virtual ResultCode BltDissolveRange(int x, int y, Surface* src, const plat::Rect* srcRect, int from, int to) = 0;
  virtual ResultCode BltDissolve(int x, int y, Surface* src, const plat::Rect* srcRect, int step) = 0;
  virtual ResultCode BltAdd(int x, int y, Surface* src, const plat::Rect* srcRect) = 0;
  virtual ResultCode BltSubtract(int x, int y, Surface* src, const plat::Rect* srcRect) = 0;
  virtual ResultCode BltMultiply(int x, int y, Surface* src, const plat::Rect* srcRect) = 0;
  virtual ResultCode BltAlphaLevel(int x, int y, Surface* src, const plat::Rect* srcRect, int level) = 0;
  virtual ResultCode BltAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef alpha) = 0;
  virtual ResultCode BltHalf(int x, int y, Surface* src, const plat::Rect* srcRect) = 0;
  virtual ResultCode BltMasked(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                               int maskY) = 0;
  virtual ResultCode BltMaskedOpacity(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                      int maskX, int maskY, float opacity) = 0;
  virtual ResultCode BltMaskedThenMultiply(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                           int maskX, int maskY) = 0;
  virtual ResultCode BltMaskedMultiply(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                       int maskX, int maskY) = 0;
  virtual ResultCode BltMaskLevel(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                                  int maskY, int level) = 0;
  virtual ResultCode BltDodge(int x, int y, Surface* src, const plat::Rect* srcRect);
  virtual ResultCode BltDodgeKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key);
  virtual ResultCode DodgeColour(int x, int y, ColourRef colour, const plat::Rect* sizeRect);
  virtual ResultCode BltMaskedDodge(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                                    int maskY);
  virtual ResultCode BltMaskedOverlayGrey(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask,
                                          int maskX, int maskY);

  // Clamps r in place to this canvas (left and top at least 0, right and
  // bottom at most width and height); an empty result is left as it is.
  void ClipToSurface(plat::Rect* r) const;
  // rect, or the whole canvas when null, clipped.
  void ResolveRect(plat::Rect* out, const plat::Rect* rect) const;
  // srcRect as given, or the whole of src when null.
  static void ResolveSourceRect(plat::Rect* out, const plat::Rect* srcRect, const Surface* src);
  // Clips a blit of rect of src to (x, y) against this canvas and src; the
  // rectangle may come out empty or inverted.
  void ClipBlit(int* x, int* y, const Surface* src, plat::Rect* rect) const;
  // As ClipBlit, keeping the mask position moving with the source rectangle
  // and clipping to the mask as well.
  void ClipMaskedBlit(int* x, int* y, const Surface* src, plat::Rect* rect, const Surface* mask, int* maskX,
                      int* maskY) const;
};

// 32-bit 0x00RRGGBB drawing. Computed pixels get a top byte of 0; copies
// carry the source's top byte along.
class Canvas32 : public Canvas {
 public:
  explicit Canvas32(Display* display = nullptr) : Canvas(display) {}

  void Noop() override {}

  ResultCode FillRect(ColourRef colour, const plat::Rect* rect) override;
  ResultCode FrameRect(ColourRef colour, const plat::Rect* rect) override;
  ResultCode AddColour(ColourRef colour, const plat::Rect* rect) override;
  ResultCode SubtractColour(ColourRef colour, const plat::Rect* rect) override;
  ResultCode ScreenColour(ColourRef colour, const plat::Rect* rect) override;
  ResultCode MultiplyColour(ColourRef colour, const plat::Rect* rect) override;
  ResultCode GreyAverage(const plat::Rect* rect) override;
  ResultCode GreyLuma(const plat::Rect* rect) override;
  ResultCode Mosaic(int block, const plat::Rect* rect, int step, int originX, int originY) override;
  ResultCode BlurFrom(int radius, Surface* src, const plat::Rect* rect, int step) override;
  ResultCode Sepia(const plat::Rect* rect) override;
  ResultCode RotateInto(Canvas* dest, float angle, int reserved) override;

  ResultCode Blt(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) override;
  ResultCode BltKeyedChecker(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) override;
  ResultCode BltKeyedAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key,
                           ColourRef alpha) override;
  ResultCode BltChecker(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltDissolveRange(int x, int y, Surface* src, const plat::Rect* srcRect, int from, int to) override;
  ResultCode BltDissolve(int x, int y, Surface* src, const plat::Rect* srcRect, int step) override;
  ResultCode BltAdd(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltSubtract(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltMultiply(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltAlphaLevel(int x, int y, Surface* src, const plat::Rect* srcRect, int level) override;
  ResultCode BltAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef alpha) override;
  ResultCode BltHalf(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltMasked(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                       int maskY) override;
  ResultCode BltMaskedOpacity(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                              int maskY, float opacity) override;
  ResultCode BltMaskedThenMultiply(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                                   int maskY) override;
  ResultCode BltMaskedMultiply(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                               int maskY) override;
  ResultCode BltMaskLevel(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                          int maskY, int level) override;
  ResultCode BltDodge(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltDodgeKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) override;
  ResultCode DodgeColour(int x, int y, ColourRef colour, const plat::Rect* sizeRect) override;
  ResultCode BltMaskedDodge(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                            int maskY) override;
  ResultCode BltMaskedOverlayGrey(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                                  int maskY) override;
};

// 16-bit RGB555 drawing through 5-bit blend tables shared by the process;
// the first construction builds them.
class Canvas16 : public Canvas {
 public:
  explicit Canvas16(Display* display = nullptr);

  void Noop() override {}

  ResultCode FillRect(ColourRef colour, const plat::Rect* rect) override;
  ResultCode FrameRect(ColourRef colour, const plat::Rect* rect) override;
  ResultCode AddColour(ColourRef colour, const plat::Rect* rect) override;
  ResultCode SubtractColour(ColourRef colour, const plat::Rect* rect) override;
  ResultCode ScreenColour(ColourRef colour, const plat::Rect* rect) override;
  ResultCode MultiplyColour(ColourRef colour, const plat::Rect* rect) override;
  ResultCode GreyAverage(const plat::Rect* rect) override;
  ResultCode GreyLuma(const plat::Rect* rect) override;
  ResultCode Mosaic(int block, const plat::Rect* rect, int step, int originX, int originY) override;
  ResultCode BlurFrom(int radius, Surface* src, const plat::Rect* rect, int step) override;
  ResultCode Sepia(const plat::Rect* rect) override;
  ResultCode RotateInto(Canvas* dest, float angle, int reserved) override;

  ResultCode Blt(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) override;
  ResultCode BltKeyedChecker(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) override;
  ResultCode BltKeyedAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key,
                           ColourRef alpha) override;
  ResultCode BltChecker(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltDissolveRange(int x, int y, Surface* src, const plat::Rect* srcRect, int from, int to) override;
  ResultCode BltDissolve(int x, int y, Surface* src, const plat::Rect* srcRect, int step) override;
  ResultCode BltAdd(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltSubtract(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltMultiply(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltAlphaLevel(int x, int y, Surface* src, const plat::Rect* srcRect, int level) override;
  ResultCode BltAlpha(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef alpha) override;
  ResultCode BltHalf(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltMasked(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                       int maskY) override;
  ResultCode BltMaskedOpacity(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                              int maskY, float opacity) override;
  ResultCode BltMaskedThenMultiply(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                                   int maskY) override;
  ResultCode BltMaskedMultiply(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                               int maskY) override;
  ResultCode BltMaskLevel(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                          int maskY, int level) override;
  ResultCode BltDodge(int x, int y, Surface* src, const plat::Rect* srcRect) override;
  ResultCode BltDodgeKeyed(int x, int y, Surface* src, const plat::Rect* srcRect, ColourRef key) override;
  ResultCode DodgeColour(int x, int y, ColourRef colour, const plat::Rect* sizeRect) override;
  ResultCode BltMaskedDodge(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                            int maskY) override;
  ResultCode BltMaskedOverlayGrey(int x, int y, Surface* src, const plat::Rect* srcRect, Surface* mask, int maskX,
                                  int maskY) override;
};

class MemoryCanvas16 final : public MemoryStored<Canvas16, PixelFormatRgb555> {
 public:
  using MemoryStored::MemoryStored;
  DeviceContext GetPresentDC() override { return nullptr; }
};
class DibCanvas16 final : public DibStored<Canvas16, PixelFormatRgb555> {
 public:
  using DibStored::DibStored;
  DeviceContext GetPresentDC() override { return DibSection::GetDC(); }
};
class MemoryCanvas32 final : public MemoryStored<Canvas32, PixelFormatXrgb32> {
 public:
  using MemoryStored::MemoryStored;
  DeviceContext GetPresentDC() override { return nullptr; }
};
class DibCanvas32 final : public DibStored<Canvas32, PixelFormatXrgb32> {
 public:
  using DibStored::DibStored;
  DeviceContext GetPresentDC() override { return DibSection::GetDC(); }
};
