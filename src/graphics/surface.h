// Surfaces: rectangles of pixels in one of the display's formats, and the two
// pixel stores that hold them (plain heap memory, or a "DIB" store that the
// display can present and the platform's text device can draw into).
//
// Only the display makes surfaces (Display::CreateSurface / CreateCanvas),
// registers them and deletes them; Surface::Create gives them pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/result_code.h"

class Display;
class DibSection;
class PixelBuffer;

using PixelFormat = int;
inline constexpr PixelFormat PixelFormatNone = 0;
inline constexpr PixelFormat PixelFormatIndexed8 = 1;
inline constexpr PixelFormat PixelFormatRgb555 = 2;  // bit 15 zero, red 10-14, green 5-9, blue 0-4
inline constexpr PixelFormat PixelFormatRgb565 = 3;
inline constexpr PixelFormat PixelFormatRgb24 = 4;
inline constexpr PixelFormat PixelFormatXrgb32 = 5;  // 0x00RRGGBB
inline constexpr PixelFormat PixelFormatXrgb32Alt = 6;  // 32-bit, handled as 5

// Bytes per pixel of a format; 0 for a code outside 1..6.
int BytesPerPixel(PixelFormat format);

using SurfaceKind = int;
inline constexpr SurfaceKind SurfaceKindMemory = 0;
inline constexpr SurfaceKind SurfaceKindDib = 1;
inline constexpr SurfaceKind SurfaceKindDibAlt = 2;

using SurfaceFlags = int;
inline constexpr SurfaceFlags SurfaceFlagsNone = 0;
inline constexpr SurfaceFlags SurfaceFlagsHeap = 1;
inline constexpr SurfaceFlags SurfaceFlagsHasDc = 2;  // the text device tests this bit
inline constexpr SurfaceFlags SurfaceFlagsDib = 0x1002;
inline constexpr SurfaceFlags SurfaceFlagsReserved = 0x01000000;

// A surface side is at most this many pixels; larger requests are refused.
inline constexpr int kMaxSurfaceSide = 16384;

// What stood for the GDI device context of a DIB store: the store itself,
// which the display presents from and the text device draws into. Memory
// stores have none.
using DeviceContext = DibSection*;

class Surface {
 public:
  explicit Surface(Display* display = nullptr) : display_(display) {}
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  virtual ~Surface();
  // The abstract surface only records the size; the concrete classes make
  // the pixels. 20 when no display registered the surface.
  virtual ResultCode Create(int width, int height);
  virtual ResultCode Release();
  // The first pixel, rows GetPitch() pixels apart; null (with the reason in
  // GetLastError()) when there are no pixels.
  virtual void* Lock() = 0;
  virtual ResultCode Unlock();
  virtual DeviceContext GetDC();
  virtual ResultCode ReleaseDC();
  virtual int GetByteSize() = 0;
  virtual int GetColourBits() = 0;
  virtual void ClearReservedFlag();

  int GetDisplayId() const { return displayId_; }
  Display* GetDisplay() const { return display_; }
  PixelFormat GetFormat() const { return format_; }
  SurfaceFlags GetFlags() const { return flags_; }
  int GetWidth() const { return width_; }
  int GetPitch() const { return pitch_; }  // in pixels
  int GetHeight() const { return height_; }
  ResultCode GetLastError() const { return lastError_; }

 protected:
  friend class Display;

  // The fields every Release clears; the display id and display stay.
  void ClearFields();
  // Width and height within 1..kMaxSurfaceSide.
  static bool SizeAllowed(int width, int height);

  // The bodies the concrete classes share. A Create on a surface that has
  // pixels releases them first; a failed one leaves the surface released.
  ResultCode CreateInBuffer(PixelBuffer* store, PixelFormat format, int width, int height);
  ResultCode CreateInDib(DibSection* store, PixelFormat format, int width, int height);
  ResultCode ReleaseBuffer(PixelBuffer* store);
  ResultCode ReleaseDib(DibSection* store);
  // pixels, or null with 26 as the last error when there are none.
  void* LockPixels(void* pixels);
  int ByteSize(int bytesPerPixel) const;

  int displayId_ = -1;
  Display* display_ = nullptr;
  PixelFormat format_ = PixelFormatNone;
  SurfaceFlags flags_ = SurfaceFlagsNone;
  int width_ = 0;
  int pitch_ = 0;
  int height_ = 0;
  ResultCode lastError_ = ResultOk;
};

// Heap pixel store. New buffers are zero-filled.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  // 4 for a format outside 1..6, a size outside 1..kMaxSurfaceSide, or a
  // failed allocation (the old buffer is gone either way).
  virtual ResultCode Allocate(PixelFormat format, int width, int height);
  virtual ResultCode Free();
  virtual void* GetBuffer();
  virtual ~PixelBuffer();

  size_t GetBufferBytes() const { return bytes_; }

 private:
  void* buffer_ = nullptr;
  size_t bytes_ = 0;
};

// The presentable pixel store: zero-filled pixels the display can present
// without a copy and the text device can draw into.
class DibSection {
 public:
  DibSection() = default;
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  // reference is the window the store belongs to (0 = none: 23). 4 for a
  // format outside 1..6 or a bad size, 24 when the pixels cannot be made.
  virtual ResultCode Create(uint32_t reference, PixelFormat format, int width, int height);
  virtual ResultCode Destroy();
  virtual void* GetBits();
  virtual DeviceContext GetDC();
  virtual ~DibSection();

  PixelFormat GetStoreFormat() const { return format_; }
  int GetStoreWidth() const { return width_; }
  int GetStoreHeight() const { return height_; }
  size_t GetBitsBytes() const { return bytes_; }

 private:
  void* bits_ = nullptr;
  size_t bytes_ = 0;
  PixelFormat format_ = PixelFormatNone;
  int width_ = 0;
  int height_ = 0;
};

// The surface half of the concrete classes: a surface base (Surface, or one
// of the canvases) with a heap store or a DIB store as second base.
template <class SurfaceBase, PixelFormat kFormat>
class MemoryStored : public SurfaceBase, public PixelBuffer {
 public:
  explicit MemoryStored(Display* display = nullptr) : SurfaceBase(display) {}
  ~MemoryStored() override { PixelBuffer::Free(); }

  ResultCode Create(int width, int height) override {
    return this->CreateInBuffer(this, kFormat, width, height);
  }
  ResultCode Release() override { return this->ReleaseBuffer(this); }
  void* Lock() override { return this->LockPixels(PixelBuffer::GetBuffer()); }
  int GetByteSize() override { return this->ByteSize(BytesPerPixel(kFormat)); }
  int GetColourBits() override { return kFormat == PixelFormatRgb555 ? 15 : 24; }
};

template <class SurfaceBase, PixelFormat kFormat>
class DibStored : public SurfaceBase, public DibSection {
 public:
  explicit DibStored(Display* display = nullptr) : SurfaceBase(display) {}
  ~DibStored() override { DibSection::Destroy(); }

  ResultCode Create(int width, int height) override {
    return this->CreateInDib(this, kFormat, width, height);
  }
  ResultCode Release() override { return this->ReleaseDib(this); }
  void* Lock() override { return this->LockPixels(DibSection::GetBits()); }
  DeviceContext GetDC() override { return DibSection::GetDC(); }
  int GetByteSize() override { return this->ByteSize(BytesPerPixel(kFormat)); }
  int GetColourBits() override { return kFormat == PixelFormatRgb555 ? 15 : 24; }

 private:
  // The store's own Create shares the surface's name. Naming it here says the
  // hiding is meant; keeping it private leaves surface users the one Create,
  // while CreateInDib still reaches the store's through its DibSection base.
  using DibSection::Create;
};

class MemorySurface16 final : public MemoryStored<Surface, PixelFormatRgb555> {
 public:
  using MemoryStored::MemoryStored;
};
class DibSurface16 final : public DibStored<Surface, PixelFormatRgb555> {
 public:
  using DibStored::DibStored;
};
class MemorySurface32 final : public MemoryStored<Surface, PixelFormatXrgb32> {
 public:
  using MemoryStored::MemoryStored;
};
class DibSurface32 final : public DibStored<Surface, PixelFormatXrgb32> {
 public:
  using DibStored::DibStored;
};
