/*
 * Gives surfaces their pixel memory, either a plain heap buffer or a display-bound store with
 * padded rows, and keeps the size, pitch, format and flags that describe it. Both creation paths
 * drop the old pixels first, allocate zeroed memory, and fill in the fields only once that has
 * succeeded, so a failed allocation leaves an empty surface. The flags double as the mark that
 * pixels exist, and locking depends on them.
 */
#include "graphics/surface.h"

#include <cstdlib>

#include "graphics/display.h"

namespace {

// width × height × bytes in size_t, false when it would not fit.
bool StoreBytes(PixelFormat format, int width, int height, size_t* out) {
  const int bytes = BytesPerPixel(format);
  if (bytes == 0 || width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return false;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t b = static_cast<size_t>(bytes);
  // Dividing keeps the test itself from overflowing. The check above guarantees that b and h are
  // nonzero, and w * b is computed only after the first half has shown it fits. A 640 × 480
  // picture at 2 bytes per pixel gives 614400.
  if (w > SIZE_MAX / b || w * b > SIZE_MAX / h) return false;
  *out = w * b * h;
  return true;
}

}  // namespace

int BytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormatIndexed8:
      return 1;
    case PixelFormatRgb555:
    case PixelFormatRgb565:
      return 2;
    case PixelFormatRgb24:
      return 3;
    case PixelFormatXrgb32:
    case PixelFormatXrgb32Alt:
      return 4;
    default:
      // Zero means a format that cannot be stored; the allocation paths test for it and refuse.
      return 0;
  }
}

// ---------------------------------------------------------------- Surface

Surface::~Surface() = default;

// Records the size only: no memory is allocated, and format, flags and pitch stay as they were.
ResultCode Surface::Create(int width, int height) {
  if (displayId_ == -1) return ResultNotReady;
  width_ = width;
  height_ = height;
  return ResultOk;
}

ResultCode Surface::Release() {
  ClearFields();
  return ResultOk;
}

ResultCode Surface::Unlock() { return ResultOk; }
DeviceContext Surface::GetDC() { return nullptr; }
ResultCode Surface::ReleaseDC() { return ResultOk; }
void Surface::ClearReservedFlag() { flags_ &= ~SurfaceFlagsReserved; }

// Clearing the flags makes LockPixels fail from here on, even if handed a non-null pointer. The
// last error is reset too, so an error to be reported must be read before this runs.
void Surface::ClearFields() {
  format_ = PixelFormatNone;
  flags_ = SurfaceFlagsNone;
  width_ = 0;
  pitch_ = 0;
  height_ = 0;
  lastError_ = ResultOk;
}

bool Surface::SizeAllowed(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide;
}

ResultCode Surface::CreateInBuffer(PixelBuffer* store, PixelFormat format, int width, int height) {
  // Tested before the release below, so this one failure leaves the existing pixels and fields
  // intact.
  if (displayId_ == -1) return ResultNotReady;
  // A second Create replaces the pixels; a failure must not leave the old
  // size describing a buffer that is gone.
  ReleaseBuffer(store);
  if (!SizeAllowed(width, height)) return ResultOutOfMemory;
  const ResultCode r = store->Allocate(format, width, height);
  if (r != ResultOk) {
    store->Free();
    return r;
  }
  format_ = format;
  flags_ = SurfaceFlagsHeap;
  width_ = width;
  height_ = height;
  pitch_ = width;
  return ResultOk;
}

ResultCode Surface::CreateInDib(DibSection* store, PixelFormat format, int width, int height) {
  if (displayId_ == -1) return ResultNotReady;
  ReleaseDib(store);
  const DisplayDesc* desc = display_ ? display_->GetDesc() : nullptr;
  const uint32_t window = desc ? desc->window : plat::kNoWindow;
  // The old store is already gone here, so a surface without a display window ends up empty.
  if (window == plat::kNoWindow) return ResultGetDcFailed;
  if (!SizeAllowed(width, height)) return ResultOutOfMemory;
  // Rows of a presentable store are kept a multiple of 8 pixels apart.
  const int pitch = (width + 7) & ~7;
  // The store is allocated with the padded width, while width_ keeps the visible one. A width of
  // 13 gives a pitch of 16, and 16 stays 16; row addresses must therefore step by pitch_.
  const ResultCode r = store->Create(window, format, pitch, height);
  if (r != ResultOk) {
    store->Destroy();
    return r;
  }
  format_ = format;
  flags_ = SurfaceFlagsDib;
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  return ResultOk;
}

ResultCode Surface::ReleaseBuffer(PixelBuffer* store) {
  ClearFields();
  store->Free();
  return ResultOk;
}

ResultCode Surface::ReleaseDib(DibSection* store) {
  store->Destroy();
  ClearFields();
  return ResultOk;
}

void* Surface::LockPixels(void* pixels) {
  if (!pixels || flags_ == SurfaceFlagsNone) {
    // Kept for callers that see the null pointer and then ask for the last error. A later
    // successful lock does not clear it.
    lastError_ = ResultNoPixels;
    return nullptr;
  }
  return pixels;
}

int Surface::ByteSize(int bytesPerPixel) const {
  // At most 16384 rows of 16392 four-byte pixels: below 2^31, so the int
  // result holds every size a surface can have.
  const size_t bytes = static_cast<size_t>(height_) * static_cast<size_t>(pitch_) * static_cast<size_t>(bytesPerPixel);
  return static_cast<int>(bytes);
}

// ------------------------------------------------------------ PixelBuffer

PixelBuffer::~PixelBuffer() { Free(); }

ResultCode PixelBuffer::Allocate(PixelFormat format, int width, int height) {
  size_t bytes = 0;
  // A refused size returns before Free, so the previous buffer survives; a failed calloc leaves
  // the store empty.
  if (!StoreBytes(format, width, height, &bytes)) return ResultOutOfMemory;
  Free();
  buffer_ = std::calloc(bytes, 1);
  if (!buffer_) return ResultOutOfMemory;
  bytes_ = bytes;
  return ResultOk;
}

ResultCode PixelBuffer::Free() {
  std::free(buffer_);
  buffer_ = nullptr;
  bytes_ = 0;
  return ResultOk;
}

void* PixelBuffer::GetBuffer() { return buffer_; }

// ------------------------------------------------------------- DibSection

DibSection::~DibSection() { Destroy(); }

ResultCode DibSection::Create(uint32_t reference, PixelFormat format, int width, int height) {
  // The reference is only checked for being nonzero; the memory comes from the heap and does not
  // depend on it.
  if (reference == 0) return ResultNoDc;
  size_t bytes = 0;
  if (BytesPerPixel(format) == 0) return ResultOutOfMemory;
  if (!StoreBytes(format, width, height, &bytes)) return ResultOutOfMemory;
  Destroy();
  bits_ = std::calloc(bytes, 1);
  if (!bits_) return ResultDibFailed;
  bytes_ = bytes;
  format_ = format;
  width_ = width;
  height_ = height;
  return ResultOk;
}

ResultCode DibSection::Destroy() {
  std::free(bits_);
  bits_ = nullptr;
  bytes_ = 0;
  format_ = PixelFormatNone;
  width_ = 0;
  height_ = 0;
  return ResultOk;
}

void* DibSection::GetBits() { return bits_; }

// The store itself serves as the device context, so the handle is valid only as long as this
// object and its bits exist.
DeviceContext DibSection::GetDC() { return bits_ ? this : nullptr; }
