// BMP files: 16- and 24-bit uncompressed bottom-up pictures read into
// whatever format the display uses; 24-bit pictures written (the save
// thumbnails). BmpCodec is also the base of the picture-container codec,
// which hands every file without its own magic to the reader here.
//
// What is read: a 14-byte file header ("BM", the pixel offset at 10) and a
// 40-byte info header (width at 18, height at 22, bit count at 28,
// compression at 30), little-endian. Refused: anything but "BM" (30); a bit
// count other than 16 or 24, a compression other than 0, a width or height
// of 0 or below (top-down rows) or above kMaxSurfaceSide (31); a pixel area
// that does not lie inside the file (ResultBadHeader). 16-bit pixels are
// RGB555; bit 15 is ignored.
//
// Rows: a stored row is normally padded to a multiple of four bytes. Files
// written without that padding exist too, so the pixel area is taken with
// the padded stride when the file is long enough for it, else with the
// unpadded one (2 or 3 bytes × width), else refused. Written files use the
// padded stride; the 800-wide thumbnails have none to add either way.
#pragma once

#include <cstdint>

#include "graphics/image_codec.h"

class BmpCodec : public ImageCodec {
 public:
  static constexpr int kFileHeaderBytes = 14;
  static constexpr int kInfoHeaderBytes = 40;
  static constexpr int kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;

  BmpCodec() = default;
  ~BmpCodec() override;

  // ResultNullArgument for a null dest or stream; ResultBadArgument for a
  // format outside 1..6 or a destination without rows or columns.
  ResultCode Decode(void* dest, PixelFormat format, int destPitch, int destHeight, MemoryFile* stream) override;
  ResultCode DecodeFile(void* dest, PixelFormat format, int destPitch, int destHeight, const char* path) override;
  // ResultNullArgument for nulls or a surface without a display. A load
  // that fails after Surface::Create leaves the surface created but
  // unfilled.
  ResultCode LoadFromStream(Surface* s, MemoryFile* stream) override;
  ResultCode LoadFromFile(Surface* s, const char* path) override;
  // A 24-bit bottom-up file with padded rows. ResultNotRegistered for a
  // surface without pixels, ResultBadPixelFormat for a format outside 2..6.
  ResultCode SaveToStream(MemoryFile* stream, Surface* s) override;
  // Appends ".bmp" when the file name has no extension.
  ResultCode SaveToFile(const char* path, Surface* s) override;
  // Reads and checks the two headers from the stream's current position.
  ResultCode ReadSize(int* width, int* height, MemoryFile* stream) override;
  ResultCode ReadSizeFile(int* width, int* height, const char* path) override;

  // The converters: rows is the stored pixel area, height rows srcStride
  // bytes apart, bottom row first (the caller has checked it lies inside
  // its buffer). They fill min(destHeight, height) rows of min(destPitch,
  // width) pixels, destination rows destPitch pixels apart, destination row
  // r from the picture's row r. ResultBadArgument when srcStride is shorter
  // than a row; ResultOutOfMemory when a table cannot be had.
  //
  // ConvertPixels picks the converter by bit count and target format (2
  // RGB555, 3 RGB565, 5 or 6 32-bit); ResultBadBitDepth for any other pair.
  virtual ResultCode ConvertPixels(PixelFormat format, void* dest, int destPitch, int destHeight, int bitCount,
                                   const void* rows, int srcStride, int width, int height);
  virtual ResultCode Bmp16To555(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                                int width, int height);
  virtual ResultCode Bmp16To565(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                                int width, int height);
  virtual ResultCode Bmp16To32(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                               int width, int height);
  // 24-bit pictures reach 16-bit targets through the ordered dither.
  virtual ResultCode Bmp24To555(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                                int width, int height);
  virtual ResultCode Bmp24To565(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                                int width, int height);
  virtual ResultCode Bmp24To32(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                               int width, int height);

  // Bytes between stored rows: the 4-byte padded stride.
  static size_t PaddedStride(int bitCount, int width);
};
