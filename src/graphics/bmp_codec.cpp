/*
 * Turns uncompressed 16-bit and 24-bit BMP data into pixels of a chosen format, and writes
 * surfaces back out as 24-bit BMP. Reading goes in a fixed order: ReadHeaders fills a BmpLayout,
 * LocatePixels checks the pixel area and settles the stride, and ConvertPixels picks a converter
 * by stored depth and target format. The converters share the row loop in ConvertRows and differ
 * in the function applied to one pixel. The lookup tables belong to the codec object, and a
 * converter that needs one has it built before its loop starts. Throughout, a pitch counts pixels
 * and a stride counts bytes.
 */
#include "graphics/bmp_codec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "foundation/memory_file.h"
#include "foundation/string.h"
#include "graphics/display.h"

namespace {

constexpr int kBiRgb = 0;
constexpr int kPixelsPerMetre = 2834;  // 72 dots per inch

// Built byte by byte, so the address needs no alignment and the host's byte order does not matter:
// the bytes 0x34, 0x12 give 0x1234.
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

// What the headers say, checked against what this reader supports.
struct BmpLayout {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  size_t offset = 0;  // of the pixel area, from the start of the file
  // Stays 0 until LocatePixels has run, so a layout straight from ReadHeaders is good for the size
  // but not for reading pixels.
  size_t stride = 0;  // bytes between stored rows
};

// Reads both headers at the stream's cursor and checks the fields every
// reader depends on; the pixel area is checked by LocatePixels.
ResultCode ReadHeaders(MemoryFile* stream, BmpLayout* out) {
  uint8_t h[BmpCodec::kHeaderBytes];
  int got = 0;
  const ResultCode rc = stream->ReadBytes(h, sizeof h, &got);
  if (rc != ResultOk) return rc;
  // The count is tested first because h is uninitialised beyond the bytes read. A stream too short
  // for the signature counts as no BMP at all, while one that starts with "BM" but ends inside the
  // headers is a damaged BMP.
  if (got < 2 || h[0] != 'B' || h[1] != 'M') return ResultNotBmp;
  if (got < BmpCodec::kHeaderBytes) return ResultBadHeader;
  // Width and height are signed in the file, and the cast brings that back: a stored 0xFFFFFFFF
  // becomes -1 and is refused below instead of passing as a huge size.
  const int width = static_cast<int32_t>(Le32(h + 18));
  const int height = static_cast<int32_t>(Le32(h + 22));
  const int bitCount = static_cast<int>(Le16(h + 28));
  if (bitCount != 16 && bitCount != 24) return ResultBadBitDepth;
  // Bit fields, run lengths and top-down rows (a negative height) are
  // variants this reader does not know; refusing them beats misreading them.
  if (Le32(h + 30) != kBiRgb) return ResultBadBitDepth;
  // The size arithmetic further on relies on both sides being within 1..kMaxSurfaceSide. A bad
  // size gives the same result code as a bad depth, so callers cannot tell the two apart.
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return ResultBadBitDepth;
  // The layout is written only after every check has passed. The offset is copied as it stands in
  // the file, and LocatePixels has to judge it before it is used.
  out->width = width;
  out->height = height;
  out->bitCount = bitCount;
  out->offset = Le32(h + 10);
  return ResultOk;
}

// Picks the row stride the file has room for: padded rows as every BMP
// writer makes them, else the unpadded rows some old tools wrote.
ResultCode LocatePixels(size_t fileSize, BmpLayout* layout) {
  // An offset below kHeaderBytes would take header bytes for pixels. One beyond the end must be
  // refused before the subtraction below, which would otherwise wrap round to an enormous room.
  if (layout->offset < static_cast<size_t>(BmpCodec::kHeaderBytes) || layout->offset > fileSize)
    return ResultBadHeader;
  const size_t room = fileSize - layout->offset;
  const size_t rows = static_cast<size_t>(layout->height);
  // For 24 bits and width 3, a padded row is 12 bytes and a tight one 9. With two rows, 24 bytes
  // of room select the padded stride, 18 bytes the tight one, and 17 bytes are refused.
  const size_t padded = BmpCodec::PaddedStride(layout->bitCount, layout->width);
  const size_t tight = static_cast<size_t>(layout->width) * static_cast<size_t>(layout->bitCount / 8);
  // Sides are at most kMaxSurfaceSide, so neither product can overflow.
  if (padded * rows <= room) {
    layout->stride = padded;
  } else if (tight * rows <= room) {
    layout->stride = tight;
  } else {
    return ResultBadHeader;
  }
  return ResultOk;
}

// The checks every converter makes before touching a pixel.
ResultCode CheckConversion(const void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                           int width, int height, int srcBytes) {
  // Only the numbers can be checked here. The caller vouches that dest holds destHeight rows of
  // destPitch pixels and that rows holds height rows of srcStride bytes.
  if (dest == nullptr || rows == nullptr) return ResultNullArgument;
  if (destPitch < 1 || destHeight < 1 || width < 1 || height < 1 || width > kMaxSurfaceSide ||
      height > kMaxSurfaceSide)
    return ResultBadArgument;
  // The sign is tested before the cast, since a negative stride turned into size_t would be huge
  // and pass the comparison.
  if (srcStride < 0 || static_cast<size_t>(srcStride) < static_cast<size_t>(width) * static_cast<size_t>(srcBytes))
    return ResultBadArgument;
  return ResultOk;
}

// Destination row r takes the picture's row r, which is stored row
// height - 1 - r: the picture's top survives when the destination is short.
template <class Pixel, int kSrcBytes, class Convert>
ResultCode ConvertRows(void* dest, int destPitch, int destHeight, const void* rows, int srcStride, int width,
                       int height, Convert convert) {
  const ResultCode rc = CheckConversion(dest, destPitch, destHeight, rows, srcStride, width, height, kSrcBytes);
  if (rc != ResultOk) return rc;
  // The picture is cropped to the destination, never scaled. Where it is smaller, the remaining
  // destination pixels keep what they held.
  const int rowCount = std::min(destHeight, height);
  const int columns = std::min(destPitch, width);
  const auto* src = static_cast<const uint8_t*>(rows);
  auto* out = static_cast<Pixel*>(dest);
  for (int r = 0; r < rowCount; ++r) {
    // With height 10 and destHeight 4, the destination rows 0..3 take the stored rows 9, 8, 7 and
    // 6.
    const uint8_t* s = src + static_cast<size_t>(height - 1 - r) * static_cast<size_t>(srcStride);
    Pixel* d = out + static_cast<size_t>(r) * static_cast<size_t>(destPitch);
    // convert also gets the destination column and row, which the dithering converters use and the
    // others ignore.
    for (int j = 0; j < columns; ++j, s += kSrcBytes) d[j] = convert(s, j, r);
  }
  return ResultOk;
}

// Bit 15 of a stored RGB555 pixel means nothing; masking it keeps every
// value inside the 32768-entry expansion table.
uint32_t Stored555(const uint8_t* s) { return Le16(s) & 0x7FFF; }

// The top bits are repeated at the bottom so that the full range is reached: 31 becomes 248 | 7 =
// 255, 16 becomes 128 | 4 = 132, and 0 stays 0. v must be within 0..31, as higher bits would spill
// into the result or be lost in the cast.
uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// The same for six bits, v within 0..63: 63 becomes 252 | 3 = 255.
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace

BmpCodec::~BmpCodec() = default;

size_t BmpCodec::PaddedStride(int bitCount, int width) {
  if (bitCount <= 0 || width <= 0) return 0;
  // Rounds the row's bits up to whole 32-bit words, then counts bytes: 24 bits at width 3 give (72
  // + 31) / 32 = 3 words, or 12 bytes. The product is formed in size_t, so it is not limited to
  // the range of int.
  return (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32 * 4;
}

// ------------------------------------------------------------- converters

ResultCode BmpCodec::ConvertPixels(PixelFormat format, void* dest, int destPitch, int destHeight, int bitCount,
                                   const void* rows, int srcStride, int width, int height) {
  // Both 32-bit formats get the same pixel layout. A PixelFormatRgb24 target matches no branch and
  // ends in ResultBadBitDepth, although SaveToStream can write from such a surface.
  const bool wide = format == PixelFormatXrgb32 || format == PixelFormatXrgb32Alt;
  if (bitCount == 16) {
    if (format == PixelFormatRgb555) return Bmp16To555(dest, destPitch, destHeight, rows, srcStride, width, height);
    if (format == PixelFormatRgb565) return Bmp16To565(dest, destPitch, destHeight, rows, srcStride, width, height);
    if (wide) return Bmp16To32(dest, destPitch, destHeight, rows, srcStride, width, height);
  } else if (bitCount == 24) {
    if (format == PixelFormatRgb555) return Bmp24To555(dest, destPitch, destHeight, rows, srcStride, width, height);
    if (format == PixelFormatRgb565) return Bmp24To565(dest, destPitch, destHeight, rows, srcStride, width, height);
    if (wide) return Bmp24To32(dest, destPitch, destHeight, rows, srcStride, width, height);
  }
  return ResultBadBitDepth;
}

ResultCode BmpCodec::Bmp16To555(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                                int width, int height) {
  return ConvertRows<uint16_t, 2>(dest, destPitch, destHeight, rows, srcStride, width, height,
                                  [](const uint8_t* s, int, int) { return static_cast<uint16_t>(Stored555(s)); });
}

ResultCode BmpCodec::Bmp16To565(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                                int width, int height) {
  // Red and green move up a bit; green's new low bit repeats its top bit.
  return ConvertRows<uint16_t, 2>(dest, destPitch, destHeight, rows, srcStride, width, height,
                                  [](const uint8_t* s, int, int) {
                                    const uint32_t v = Stored555(s);
                                    // Traced for green 16 alone, v = 0x0200: the shift pair gives
                                    // 0x0400, the repeated top bit adds 0x20, and the result
                                    // 0x0420 holds green 33 of 63. White, 0x7FFF, becomes 0xFFFF.
                                    return static_cast<uint16_t>(((v >> 5) << 6) | ((v >> 4) & 0x20) | (v & 0x1F));
                                  });
}

ResultCode BmpCodec::Bmp16To32(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                               int width, int height) {
  // The table has to exist before its pointer is taken. The lambda only borrows that pointer;
  // expansion_ keeps ownership. As this comes before the argument checks in ConvertRows, a failed
  // build is reported even when the arguments are bad too.
  if (!BuildExpansion()) return ResultOutOfMemory;
  const uint32_t* table = expansion_.get();
  return ConvertRows<uint32_t, 2>(dest, destPitch, destHeight, rows, srcStride, width, height,
                                  [table](const uint8_t* s, int, int) { return table[Stored555(s)]; });
}

ResultCode BmpCodec::Bmp24To555(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                                int width, int height) {
  // The tables must be ready before the first pixel, because the per-pixel function has no way to
  // report a failure. The position passed on is counted from the picture's top left corner, not
  // from the stored row order.
  if (!BuildDitherTables()) return ResultOutOfMemory;
  return ConvertRows<uint16_t, 3>(dest, destPitch, destHeight, rows, srcStride, width, height,
                                  [this](const uint8_t* s, int j, int i) { return Dithered555(s, j, i); });
}

ResultCode BmpCodec::Bmp24To565(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                                int width, int height) {
  if (!BuildDitherTables()) return ResultOutOfMemory;
  return ConvertRows<uint16_t, 3>(dest, destPitch, destHeight, rows, srcStride, width, height,
                                  [this](const uint8_t* s, int j, int i) { return Dithered565(s, j, i); });
}

ResultCode BmpCodec::Bmp24To32(void* dest, int destPitch, int destHeight, const void* rows, int srcStride,
                               int width, int height) {
  return ConvertRows<uint32_t, 3>(dest, destPitch, destHeight, rows, srcStride, width, height,
                                  [](const uint8_t* s, int, int) {
                                    // Stored bytes run blue, green, red, so 0x10, 0x20, 0x30
                                    // become 0x00302010, with the top byte zero.
                                    return static_cast<uint32_t>(s[2]) << 16 | static_cast<uint32_t>(s[1]) << 8 | s[0];
                                  });
}

// ---------------------------------------------------------------- reading

ResultCode BmpCodec::Decode(void* dest, PixelFormat format, int destPitch, int destHeight, MemoryFile* stream) {
  if (dest == nullptr || stream == nullptr) return ResultNullArgument;
  // The range test relies on the order of the PixelFormat values, with PixelFormatNone below the
  // usable ones and PixelFormatXrgb32Alt as the highest.
  if (format <= PixelFormatNone || format > PixelFormatXrgb32Alt || destPitch < 1 || destHeight < 1)
    return ResultBadArgument;
  // ReadHeaders reads at the cursor while the pixel offset counts from the start of the data, so
  // both agree only after this rewind.
  ResultCode rc = stream->Seek(0);
  if (rc != ResultOk) return rc;
  BmpLayout layout;
  rc = ReadHeaders(stream, &layout);
  if (rc == ResultOk) rc = LocatePixels(static_cast<size_t>(stream->GetSize()), &layout);
  if (rc != ResultOk) return rc;
  // Pixels are converted straight out of the stream's own buffer. LocatePixels has already made
  // sure that height rows of this stride fit behind the offset.
  return ConvertPixels(format, dest, destPitch, destHeight, layout.bitCount, stream->GetData() + layout.offset,
                       static_cast<int>(layout.stride), layout.width, layout.height);
}

ResultCode BmpCodec::DecodeFile(void* dest, PixelFormat format, int destPitch, int destHeight, const char* path) {
  if (dest == nullptr || path == nullptr) return ResultNullArgument;
  MemoryFile file;
  const ResultCode rc = file.LoadFromFile(path, 0);
  if (rc != ResultOk) return rc;
  return Decode(dest, format, destPitch, destHeight, &file);
}

ResultCode BmpCodec::LoadFromStream(Surface* s, MemoryFile* stream) {
  if (s == nullptr || stream == nullptr) return ResultNullArgument;
  // The display's format, not the surface's: a fresh surface has none yet.
  const Display* display = s->GetDisplay();
  if (display == nullptr) return ResultNullArgument;
  const PixelFormat format = display->GetFormat();
  ResultCode rc = stream->Seek(0);
  if (rc != ResultOk) return rc;
  BmpLayout layout;
  rc = ReadHeaders(stream, &layout);
  if (rc == ResultOk) rc = LocatePixels(static_cast<size_t>(stream->GetSize()), &layout);
  if (rc != ResultOk) return rc;
  // The surface is created only once the headers and the pixel area have been accepted, so a
  // refused file never reaches Create. Pitch and height are asked for afterwards, as they belong
  // to the new pixels.
  rc = s->Create(layout.width, layout.height);
  if (rc != ResultOk) return rc;
  void* pixels = s->Lock();
  if (pixels == nullptr) return s->GetLastError();
  rc = ConvertPixels(format, pixels, s->GetPitch(), s->GetHeight(), layout.bitCount,
                     stream->GetData() + layout.offset, static_cast<int>(layout.stride), layout.width,
                     layout.height);
  // Unlocks whether or not the conversion worked. A conversion error takes precedence over an
  // unlock error, being the earlier one.
  const ResultCode unlocked = s->Unlock();
  return rc != ResultOk ? rc : unlocked;
}

ResultCode BmpCodec::LoadFromFile(Surface* s, const char* path) {
  if (s == nullptr || path == nullptr) return ResultNullArgument;
  MemoryFile file;
  const ResultCode rc = file.LoadFromFile(path, 0);
  if (rc != ResultOk) return rc;
  return LoadFromStream(s, &file);
}

ResultCode BmpCodec::ReadSize(int* width, int* height, MemoryFile* stream) {
  if (stream == nullptr) return ResultNullArgument;
  // Unlike Decode, this does not rewind: the headers must start at the cursor, which is left
  // behind them. The pixel area is not checked, so a size can be reported for a file that Decode
  // refuses. On failure the outputs are untouched, and either may be null.
  BmpLayout layout;
  const ResultCode rc = ReadHeaders(stream, &layout);
  if (rc != ResultOk) return rc;
  if (width != nullptr) *width = layout.width;
  if (height != nullptr) *height = layout.height;
  return ResultOk;
}

ResultCode BmpCodec::ReadSizeFile(int* width, int* height, const char* path) {
  if (path == nullptr) return ResultNullArgument;
  MemoryFile file;
  const ResultCode rc = file.LoadFromFile(path, 0);
  if (rc != ResultOk) return rc;
  return ReadSize(width, height, &file);
}

// ---------------------------------------------------------------- writing

ResultCode BmpCodec::SaveToStream(MemoryFile* stream, Surface* s) {
  if (stream == nullptr || s == nullptr) return ResultNullArgument;
  if (s->GetFlags() == SurfaceFlagsNone) return ResultNotRegistered;
  const PixelFormat format = s->GetFormat();
  if (format < PixelFormatRgb555 || format > PixelFormatXrgb32Alt) return ResultBadPixelFormat;
  const int width = s->GetWidth();
  const int height = s->GetHeight();
  const int pitch = s->GetPitch();
  // A pitch below the width would make the pixel loop read past the end of a row. The size limits
  // match those in ReadHeaders, so a picture written here can be read back.
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide || pitch < width)
    return ResultBadPixelFormat;
  const size_t stride = PaddedStride(24, width);
  const size_t total = static_cast<size_t>(kHeaderBytes) + stride * static_cast<size_t>(height);
  // Allocate takes an int, so the total has to fit one before the cast below.
  if (total > static_cast<size_t>(INT_MAX)) return ResultOutOfMemory;

  // Comes after the checks on the surface, so a refused surface leaves the stream's old contents
  // alone.
  stream->Free();
  ResultCode rc = stream->Allocate(static_cast<int>(total));
  if (rc == ResultOk) rc = stream->Seek(0);
  if (rc != ResultOk) return rc;

  // Zeroed because several fields are not set below: the reserved words, the image size, which may
  // be 0 for uncompressed data, and the palette counts.
  uint8_t h[kHeaderBytes] = {};
  h[0] = 'B';
  h[1] = 'M';
  PutLe32(h + 2, static_cast<uint32_t>(total));
  PutLe32(h + 10, kHeaderBytes);
  PutLe32(h + 14, kInfoHeaderBytes);
  PutLe32(h + 18, static_cast<uint32_t>(width));
  // A positive height declares bottom-up rows and has to agree with the order of the loop below.
  PutLe32(h + 22, static_cast<uint32_t>(height));
  PutLe16(h + 26, 1);
  PutLe16(h + 28, 24);
  PutLe32(h + 30, kBiRgb);
  PutLe32(h + 38, kPixelsPerMetre);
  PutLe32(h + 42, kPixelsPerMetre);
  rc = stream->WriteBytes(h, sizeof h, nullptr);
  if (rc != ResultOk) return rc;

  // The trailing () zeroes the row. The loop writes only 3 * width bytes, so the padding stays
  // zero in every row: at width 3 that is 9 bytes of pixels and 3 of zero. Allocating before the
  // lock means a failure here has nothing to unlock.
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[stride]());
  if (!row) return ResultOutOfMemory;
  const auto* pixels = static_cast<const uint8_t*>(s->Lock());
  if (pixels == nullptr) return s->GetLastError();
  // The source step follows the surface's pitch in its own format and has nothing to do with the
  // stride of the file.
  const size_t rowBytes = static_cast<size_t>(pitch) * static_cast<size_t>(BytesPerPixel(format));

  // Stored rows run bottom-up.
  for (int k = 0; k < height; ++k) {
    const uint8_t* src = pixels + static_cast<size_t>(height - 1 - k) * rowBytes;
    uint8_t* out = row.get();
    for (int x = 0; x < width; ++x, out += 3) {
      switch (format) {
        case PixelFormatRgb555: {
          // Green widens like red and blue, so white stays white.
          const uint32_t v = Le16(src + 2 * static_cast<size_t>(x));
          out[0] = Widen5(v & 31);
          out[1] = Widen5((v >> 5) & 31);
          out[2] = Widen5((v >> 10) & 31);
          break;
        }
        case PixelFormatRgb565: {
          const uint32_t v = Le16(src + 2 * static_cast<size_t>(x));
          out[0] = Widen5(v & 31);
          // Green has six bits in this format and needs its own widening; red therefore starts at
          // bit 11 instead of 10.
          out[1] = Widen6((v >> 5) & 63);
          out[2] = Widen5((v >> 11) & 31);
          break;
        }
        case PixelFormatRgb24:
          std::memcpy(out, src + 3 * static_cast<size_t>(x), 3);
          break;
        default:  // 32-bit: blue, green, red, and the top byte stays behind
          std::memcpy(out, src + 4 * static_cast<size_t>(x), 3);
          break;
      }
    }
    rc = stream->WriteBytes(row.get(), static_cast<uint32_t>(stride), nullptr);
    // Leaves the loop instead of returning, so that the surface is still unlocked.
    if (rc != ResultOk) break;
  }
  const ResultCode unlocked = s->Unlock();
  return rc != ResultOk ? rc : unlocked;
}

ResultCode BmpCodec::SaveToFile(const char* path, Surface* s) {
  if (path == nullptr || s == nullptr) return ResultNullArgument;
  MemoryFile file;
  // The picture is encoded in memory first, so a surface that cannot be saved never touches the
  // file on disk.
  ResultCode rc = SaveToStream(&file, s);
  if (rc != ResultOk) return rc;
  String name;
  rc = PathWithExtension(&name, path, ".bmp");
  if (rc != ResultOk) return rc;
  // After the last row the cursor stands at the end of what was written, so the position serves as
  // the number of bytes to save.
  return file.SaveToFile(name.GetText(), file.GetPosition());
}
