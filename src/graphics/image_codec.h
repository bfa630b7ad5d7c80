// Picture codecs: turn picture files into surface pixels and back.
//
// ImageCodec is the interface every codec offers, plus the lookup tables the
// pixel conversions share: the RGB555 expansion tables and the tables behind
// the ordered dither that reduces 8-bit channels to 5 or 6 bits. Codecs are
// short-lived objects on the caller's stack (one load or one save), so each
// table is built on first use and paid for at most once per codec.
//
// All file access goes through memory files: a file is read whole, decoded
// from memory, and a picture is encoded into memory and written whole.
// Everything read is untrusted; a damaged picture ends the call with a
// nonzero ResultCode and never reads or writes outside its buffers.
//
// Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/result_code.h"
#include "graphics/surface.h"

class MemoryFile;
class String;

class ImageCodec {
 public:
  ImageCodec() = default;
  ImageCodec(const ImageCodec&) = delete;
  ImageCodec& operator=(const ImageCodec&) = delete;
  virtual ~ImageCodec();

  // Decodes stream into a caller buffer of destHeight rows, destPitch pixels
  // apart, in format.
  virtual ResultCode Decode(void* dest, PixelFormat format, int destPitch, int destHeight,
                            MemoryFile* stream) = 0;
  virtual ResultCode DecodeFile(void* dest, PixelFormat format, int destPitch, int destHeight,
                                const char* path) = 0;
  // Gives s the picture's size and pixels in the format of the display
  // that made s.
  virtual ResultCode LoadFromStream(Surface* s, MemoryFile* stream) = 0;
  virtual ResultCode LoadFromFile(Surface* s, const char* path) = 0;
  // Encodes s into stream; the stream's position ends at the end of the
  // encoded bytes.
  virtual ResultCode SaveToStream(MemoryFile* stream, Surface* s) = 0;
  // The codec's extension is appended when the file name has none.
  virtual ResultCode SaveToFile(const char* path, Surface* s) = 0;
  // Either pointer may be null.
  virtual ResultCode ReadSize(int* width, int* height, MemoryFile* stream) = 0;
  virtual ResultCode ReadSizeFile(int* width, int* height, const char* path) = 0;
  // RGB555 to 0x00RRGGBB (or 0xFFRRGGBB), width × height pixels, both rows
  // width pixels apart. ResultOutOfMemory when the table cannot be had.
  virtual ResultCode Expand555(uint32_t* dest, const uint16_t* src, int width, int height);
  virtual ResultCode Expand555Opaque(uint32_t* dest, const uint16_t* src, int width, int height);

  static constexpr size_t kExpansionEntries = 32768;

 protected:
  // Each builds its table(s) once; false when an allocation fails.
  bool BuildExpansion();
  bool BuildExpansionOpaque();
  bool BuildDitherTables();

  // The ordered dither of one 8-bit channel value at column j, row i; the
  // dither tables must have been built. Never above 31 (or 63).
  uint32_t Dither5(uint8_t v, int j, int i) const;
  uint32_t Dither6(uint8_t v, int j, int i) const;
  // A pixel from the blue, green and red bytes at bgr[0..2], each channel
  // dithered at column j, row i; the dither tables must have been built.
  uint16_t Dithered555(const uint8_t* bgr, int j, int i) const;
  uint16_t Dithered565(const uint8_t* bgr, int j, int i) const;

  // out := path, with ext (".bmp") appended when the part after the last
  // '\' or '/' holds no '.'; the separator scan steps over Shift-JIS trail
  // bytes. ResultNullArgument for a null or empty path, ResultOutOfMemory
  // when the string cannot grow.
  static ResultCode PathWithExtension(String* out, const char* path, const char* ext);

  // Entry r << 10 | g << 5 | b: the 0x00RRGGBB pixel, each channel widened
  // as v << 3 | v >> 2; the opaque table has the top byte 0xFF.
  std::unique_ptr<uint32_t[]> expansion_;
  std::unique_ptr<uint32_t[]> expansionOpaque_;
  // Entry v: floor(31v / 255), floor(63v / 255), floor(248v / 255) and
  // floor(252v / 255); the last two minus 8 (or 4) times the first two are
  // the dropped remainders in eighths (quarters) of a step.
  std::unique_ptr<uint16_t[]> quantise5_;
  std::unique_ptr<uint16_t[]> quantise6_;
  std::unique_ptr<uint16_t[]> eighths5_;
  std::unique_ptr<uint16_t[]> quarters6_;
};
