// The engine's picture container (".qim", magic "QIMG"): a PNG stream with
// its fixed and derivable parts left out. Nearly every picture of the game
// is one. QimCodec rebuilds the whole PNG in memory and decodes it with
// libpng, straight into a 32-bit surface or, on a 16-bit display, through a
// 32-bit temporary and the ordered dither. A file without the magic goes to
// the BMP reader of the base class, so one LoadFromFile serves both kinds.
//
// Container of N bytes (PNG fields big-endian):
//   0   "QIMG"
//   4   the 13 data bytes of IHDR (width, height, depth 8, colour type 6,
//       compression 0, filter 0, interlace 0)
//   17  the CRC of IHDR
//   21  the data length of the first IDAT chunk
//   25  the PNG stream from that chunk's data up to, not including, IEND
//   N-1 one byte that is not part of the stream; readers ignore it
// Left out, and put back by the reader: the signature, IHDR's length and
// type, the first IDAT's type and the whole IEND chunk, so the rebuilt
// stream is N + 27 bytes.
//
// Pixels: 8-bit RGBA, not interlaced, whose channels hold blue, green, red
// and the pixel's top byte, so a 32-bit surface's memory is the PNG's rows
// as they are. Pictures drawn with colour-keyed blits hold 0 in the top
// byte, since those blits compare all 32 bits.
//
// Every libpng error (a damaged stream, a CRC mismatch, an unsupported
// image) ends the call with a nonzero result; a container that fails to
// load leaves the surface released rather than half decoded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/bmp_codec.h"

// libpng's own struct tags, so this header does not pull png.h into every
// user of the codec.
struct png_struct_def;
struct png_info_def;

class QimCodec : public BmpCodec {
 public:
  static constexpr int kMagicBytes = 4;
  // Magic, IHDR data and CRC, first IDAT length, trailing byte.
  static constexpr int kMinContainerBytes = 26;
  // Signature, IHDR length and type, IDAT type, the IEND chunk.
  static constexpr int kRebuiltExtraBytes = 27;

  QimCodec() = default;
  ~QimCodec() override;

  // ResultNullArgument for nulls; the stream's own errors; then, for a
  // container: ResultBadHeader for one shorter than its fixed header or any
  // error libpng raises, ResultBadBitDepth for anything but 8-bit RGBA,
  // ResultNotSupported for an interlaced picture, ResultPngInit when libpng
  // cannot be set up, ResultBadPixelFormat for a surface the decoder cannot
  // fill (only 2, 3, 5 and 6 are). Other files: BmpCodec::LoadFromStream.
  ResultCode LoadFromStream(Surface* s, MemoryFile* stream) override;
  ResultCode LoadFromFile(Surface* s, const char* path) override;
  // A PNG stream (not yet a container) of a 32-bit surface; the stream
  // grows as needed and its position ends at the end of the PNG.
  // ResultNotRegistered without pixels, ResultBadPixelFormat for a 16-bit
  // surface, ResultIoFailed when libpng fails or the stream cannot grow.
  ResultCode SaveToStream(MemoryFile* stream, Surface* s) override;
  // The container of s; ".qim" is appended when the file name has none.
  ResultCode SaveToFile(const char* path, Surface* s) override;
  // A container's size from its header; any other file as a BMP.
  ResultCode ReadSize(int* width, int* height, MemoryFile* stream) override;

  // 32-bit pixels (bytes blue, green, red, top) through the ordered dither:
  // min(destHeight, srcHeight) rows of min(destWidth, srcWidth) pixels;
  // destination rows destWidth pixels apart (the surface's pitch), source
  // rows srcWidth pixels apart. ResultOutOfMemory when the tables cannot be
  // had.
  virtual ResultCode Convert32To555(uint16_t* dest, int destWidth, int destHeight, const uint8_t* src,
                                    int srcWidth, int srcHeight);
  virtual ResultCode Convert32To565(uint16_t* dest, int destWidth, int destHeight, const uint8_t* src,
                                    int srcWidth, int srcHeight);

  // The PNG stream of width × height 32-bit pixels (rows pitch pixels
  // apart) into stream, which is replaced and grows as needed. The body of
  // SaveToStream, open to tools that hold pixels without a surface.
  // ResultBadArgument for a size outside 1..kMaxSurfaceSide or a pitch
  // below width.
  ResultCode EncodePixels(MemoryFile* stream, const uint32_t* pixels, int width, int height, int pitch);

  // The PNG stream a container of size bytes stands for, into png
  // (replaced; its position 0). ResultNullArgument for nulls,
  // ResultBadHeader without the magic or below kMinContainerBytes,
  // ResultEntryTooLarge when the stream would not fit a memory file.
  static ResultCode RebuildPng(const uint8_t* file, size_t size, MemoryFile* png);
  // The container of a PNG stream of size bytes, into container (replaced;
  // its position at the end). The stream must be what our writer makes:
  // the signature, IHDR, the first IDAT straight behind it, and the
  // standard IEND chunk at the end; anything else is ResultBadHeader.
  static ResultCode ContainerFromPng(const uint8_t* png, size_t size, MemoryFile* container);

 private:
  // Destroys whichever libpng structures exist; the read and the write
  // structures are never alive together.
  void DestroyReader();
  void DestroyWriter();

  ResultCode DecodeContainer(Surface* s, MemoryFile* png);
  // The body of both 32-to-16-bit conversions; pack(bytes, j, i) makes the
  // pixel of column j, row i.
  template <class Pack>
  ResultCode DitherRows(uint16_t* dest, int destWidth, int destHeight, const uint8_t* src, int srcWidth,
                        int srcHeight, Pack pack);

  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
};
