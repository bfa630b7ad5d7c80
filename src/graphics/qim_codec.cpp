/*
 * Reads and writes pictures stored as a PNG with its fixed parts left out, running libpng on
 * memory only. Loading goes from LoadFromStream through RebuildPng, which puts the left-out bytes
 * back, to DecodeContainer, which fills the surface; input without the magic goes to BmpCodec.
 * SaveToFile goes through SaveToStream, which makes a full PNG, and ContainerFromPng, which strips
 * it. Both directions share png_ and info_, so one call at a time uses them, and a scope object
 * destroys them on the way out. libpng errors are jumps, caught in ReadPngHeader, ReadPngRows and
 * WritePng.
 */
#include "graphics/qim_codec.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/memory_file.h"
#include "foundation/string.h"

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'I', 'M', 'G'};
constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint8_t kIhdrHead[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
constexpr uint8_t kIdatType[4] = {'I', 'D', 'A', 'T'};
constexpr uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// Where the pieces sit in a PNG stream our writer makes.
constexpr size_t kPngIhdrData = 16;    // 13 data bytes, then the CRC
// The 13 data bytes and 4 CRC bytes from offset 16 end at 33. The IDAT length and type take 4
// bytes each, which puts the data at 41.
constexpr size_t kPngIdatLength = 33;  // the first IDAT straight behind IHDR
constexpr size_t kPngIdatType = 37;
constexpr size_t kPngIdatData = 41;
// Signature, IHDR, an empty IDAT (length, type, CRC) and IEND.
constexpr size_t kMinPngBytes = kPngIdatData + 4 + sizeof kIend;
// The container keeps IHDR's data and CRC and the IDAT length in one run.
constexpr size_t kKeptHeadBytes = 21;
// The kept run is 13 data bytes, 4 CRC bytes and the 4-byte IDAT length, and the compressed stream
// follows it directly.
constexpr size_t kContainerStreamStart = QimCodec::kMagicBytes + kKeptHeadBytes;

// PNG numbers have the high byte first, so the bytes 0, 0, 2, 128 give 640 whatever the byte order
// of the machine.
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// libpng must neither print nor stop the program: a warning is dropped and
// an error jumps back into whichever step set up the jump.
void SilentWarning(png_structp, png_const_charp) {}
// An error handler of libpng must not return to it. The 1 is what setjmp yields when control comes
// back, which each step takes as failure.
void LeaveOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng leaves the callbacks through longjmp, so their locals stay
// trivially destructible.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemoryFile*>(png_get_io_ptr(png));
  if (length == 0) return;
  int got = 0;
  // libpng expects exactly length bytes, so a short read is an error too. The first test keeps the
  // cast to 32 bits from cutting the count.
  if (length > UINT32_MAX || source->ReadBytes(out, static_cast<uint32_t>(length), &got) != ResultOk ||
      static_cast<size_t>(got) != length)
    png_error(png, "read past the end of the picture");
}

// Makes room for length more bytes behind the cursor, keeping what was
// written. Runs to completion before libpng hears of a failure.
bool GrowFor(MemoryFile* stream, size_t length) {
  if (length <= static_cast<size_t>(stream->Remaining())) return true;
  const size_t used = static_cast<size_t>(stream->GetPosition());
  const size_t limit = static_cast<size_t>(INT_MAX);
  // Written as a subtraction so that used + length cannot pass INT_MAX in the next step.
  if (length > limit - used) return false;
  const size_t size = static_cast<size_t>(stream->GetSize());
  // Growing by half keeps the number of copies low while many small pieces arrive: with size 1000,
  // 900 bytes used and 300 to come, the new size is 1500, not 1200. Close to INT_MAX it stops at
  // the limit.
  const size_t grown = std::max(used + length, size > limit - size / 2 ? limit : size + size / 2);
  std::unique_ptr<uint8_t[]> kept;
  if (used > 0) {
    kept.reset(new (std::nothrow) uint8_t[used]);
    if (!kept) return false;
    std::memcpy(kept.get(), stream->GetData(), used);
  }
  // The bytes written so far are put back from the copy afterwards, so nothing here relies on
  // Allocate keeping them.
  if (stream->Allocate(static_cast<int>(grown)) != ResultOk) return false;
  int written = 0;
  if (used > 0 && (stream->WriteBytes(kept.get(), static_cast<uint32_t>(used), &written) != ResultOk ||
                   static_cast<size_t>(written) != used))
    return false;
  return true;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<MemoryFile*>(png_get_io_ptr(png));
  if (length == 0) return;
  if (length > UINT32_MAX || !GrowFor(sink, length)) png_error(png, "the picture stream cannot grow");
  int written = 0;
  if (sink->WriteBytes(data, static_cast<uint32_t>(length), &written) != ResultOk ||
      static_cast<size_t>(written) != length)
    png_error(png, "short write");
}

// Has to exist although memory needs no flushing: given null, libpng would use its default, which
// treats the I/O pointer as a FILE.
void FlushNothing(png_structp) {}

// Reading fills in all five fields. Writing sets only width and height, since WritePng fixes the
// rest itself.
struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour = 0;
  int interlace = 0;
};

// The libpng steps. Each sets its own jump target, and none of them owns
// anything: every object with a destructor lives in the caller, so a jump
// out of libpng skips no destructor.
ResultCode ReadPngHeader(png_structp png, png_infop info, MemoryFile* source, PngHeader* out) {
  // Each step needs its own setjmp: the target set by an earlier step belongs to a function that
  // has returned, and jumping there would be undefined.
  if (setjmp(png_jmpbuf(png))) return ResultBadHeader;
  png_set_read_fn(png, source, ReadFromMemory);
  // Makes libpng itself refuse larger pictures while it reads the header.
  png_set_user_limits(png, kMaxSurfaceSide, kMaxSurfaceSide);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out->width, &out->height, &out->depth, &out->colour, &out->interlace, nullptr,
               nullptr);
  return ResultOk;
}

// Needs a png on which ReadPngHeader has succeeded, and one row pointer for each row of the
// picture. png_read_end goes on to IEND, so an error raised behind the last row fails the call as
// well.
ResultCode ReadPngRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return ResultBadHeader;
  png_read_image(png, rows);
  png_read_end(png, info);
  return ResultOk;
}

ResultCode WritePng(png_structp png, png_infop info, MemoryFile* sink, png_bytepp rows, const PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return ResultIoFailed;
  png_set_write_fn(png, sink, WriteToMemory, FlushNothing);
  // Eight-bit RGBA without interlacing is the one layout DecodeContainer accepts, so the two must
  // change together.
  png_set_IHDR(png, info, header->width, header->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows go out byte for byte as the surface holds them, with no channel swap. The reader asks
  // for none either, so the bytes come back in the same order.
  png_write_image(png, rows);
  png_write_end(png, info);
  return ResultOk;
}

constexpr size_t kMaxInflateRatio = 1032;

bool Is32Bit(PixelFormat format) { return format == PixelFormatXrgb32 || format == PixelFormatXrgb32Alt; }

}  // namespace

QimCodec::~QimCodec() {
  // Every call destroys its libpng structures before it returns; nothing
  // is left for here.
}

void QimCodec::DestroyReader() {
  // info_ is still null when creating the info structure failed, and libpng then gets no info
  // pointer at all. Clearing both members makes a repeated call harmless.
  if (png_ != nullptr) png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

void QimCodec::DestroyWriter() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

// ------------------------------------------------------------- the format

ResultCode QimCodec::RebuildPng(const uint8_t* file, size_t size, MemoryFile* png) {
  if (file == nullptr || png == nullptr) return ResultNullArgument;
  // The minimum size comes first: the comparison reads the magic, and streamBytes below subtracts
  // the fixed parts from size.
  if (size < static_cast<size_t>(kMinContainerBytes) || std::memcmp(file, kMagic, sizeof kMagic) != 0)
    return ResultBadHeader;
  if (size > static_cast<size_t>(INT_MAX - kRebuiltExtraBytes)) return ResultEntryTooLarge;
  // The extra bytes must match the layout written below: 8 + 8 + 4 + 12 bytes are put in, less the
  // 4-byte magic and the one trailing byte that are dropped.
  const size_t total = size + kRebuiltExtraBytes;
  ResultCode rc = png->Allocate(static_cast<int>(total));
  if (rc != ResultOk) return rc;
  uint8_t* out = png->GetData();
  // The container's last byte is not part of the stream.
  const size_t streamBytes = size - kContainerStreamStart - 1;
  std::memcpy(out, kSignature, sizeof kSignature);
  std::memcpy(out + 8, kIhdrHead, sizeof kIhdrHead);
  // One copy fills offsets 16 to 36, which are the IHDR data, its CRC and the IDAT length, and
  // ends exactly where the IDAT type goes.
  std::memcpy(out + kPngIhdrData, file + kMagicBytes, kKeptHeadBytes);
  std::memcpy(out + kPngIdatType, kIdatType, sizeof kIdatType);
  // Copied without being parsed: it is the data and CRC of the first IDAT and whatever chunks
  // stand between that and IEND. libpng finds any damage in it later.
  std::memcpy(out + kPngIdatData, file + kContainerStreamStart, streamBytes);
  std::memcpy(out + kPngIdatData + streamBytes, kIend, sizeof kIend);
  // Leaves the cursor on the signature, where ReadFromMemory has to start.
  return png->Seek(0);
}

ResultCode QimCodec::ContainerFromPng(const uint8_t* png, size_t size, MemoryFile* container) {
  if (png == nullptr || container == nullptr) return ResultNullArgument;
  // With at least 57 bytes, the fixed offsets read below lie inside the buffer and the
  // subtractions from size cannot wrap.
  if (size < kMinPngBytes || size > static_cast<size_t>(INT_MAX)) return ResultBadHeader;
  // Only what the reader can put back may be left out: the chunk behind
  // IHDR must be the first IDAT, and the stream must end in the plain IEND.
  if (std::memcmp(png, kSignature, sizeof kSignature) != 0 || std::memcmp(png + 8, kIhdrHead, sizeof kIhdrHead) != 0 ||
      std::memcmp(png + kPngIdatType, kIdatType, sizeof kIdatType) != 0 ||
      std::memcmp(png + size - sizeof kIend, kIend, sizeof kIend) != 0)
    return ResultBadHeader;
  // The first IDAT must fit between the fixed parts: in a PNG of 1000 bytes it may claim at most
  // 943.
  if (Be32(png + kPngIdatLength) > size - kMinPngBytes) return ResultBadHeader;

  // For a PNG of 1000 bytes this is 1000 - 41 - 12 = 947, and the container comes to 25 + 947 + 1
  // = 973.
  const size_t streamBytes = size - kPngIdatData - sizeof kIend;
  const size_t total = kContainerStreamStart + streamBytes + 1;
  container->Free();
  ResultCode rc = container->Allocate(static_cast<int>(total));
  if (rc != ResultOk) return rc;
  // Written in order, so the position ends at the end.
  const uint8_t trailer = 0;
  int written = 0;
  int sum = 0;
  const struct {
    const void* bytes;
    size_t count;
  } pieces[] = {{kMagic, sizeof kMagic},
                {png + kPngIhdrData, kKeptHeadBytes},
                {png + kPngIdatData, streamBytes},
                {&trailer, 1}};
  for (const auto& piece : pieces) {
    rc = container->WriteBytes(piece.bytes, static_cast<uint32_t>(piece.count), &written);
    if (rc != ResultOk) return rc;
    // Adding up what was really written lets the comparison at the end catch a short write that
    // still returned ResultOk.
    sum += written;
  }
  return static_cast<size_t>(sum) == total ? ResultOk : ResultIoFailed;
}

// ---------------------------------------------------------------- reading

ResultCode QimCodec::LoadFromStream(Surface* s, MemoryFile* stream) {
  if (s == nullptr || stream == nullptr) return ResultNullArgument;
  // Loading looks at the stream from its start, wherever the cursor stood; ReadSize instead begins
  // at the cursor.
  ResultCode rc = stream->Seek(0);
  if (rc != ResultOk) return rc;
  uint8_t magic[kMagicBytes] = {};
  int got = 0;
  rc = stream->ReadBytes(magic, sizeof magic, &got);
  if (rc != ResultOk) return rc;
  if (got < kMagicBytes || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return BmpCodec::LoadFromStream(s, stream);
  MemoryFile png;
  // Works on the stream's whole buffer, not from the cursor, which the magic has already moved.
  rc = RebuildPng(stream->GetData(), static_cast<size_t>(stream->GetSize()), &png);
  if (rc == ResultOk) rc = DecodeContainer(s, &png);
  // Half a picture is worse than none: whatever went wrong, the caller is
  // left with a surface without pixels, never one with a damaged bottom.
  if (rc != ResultOk) s->Release();
  return rc;
}

ResultCode QimCodec::DecodeContainer(Surface* s, MemoryFile* png) {
  struct ReaderScope {
    QimCodec* codec;
    ~ReaderScope() { codec->DestroyReader(); }
  };
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LeaveOnError, SilentWarning);
  if (png_ == nullptr) return ResultPngInit;
  // Made only after png_ exists, so every return from here on, failed or not, destroys the reader.
  const ReaderScope scope{this};
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr) return ResultPngInit;

  PngHeader header;
  ResultCode rc = ReadPngHeader(png_, info_, png, &header);
  if (rc != ResultOk) return rc;
  // No transformation is asked for, so the rows must already be what a
  // surface holds.
  if (header.depth != 8 || header.colour != PNG_COLOR_TYPE_RGB_ALPHA) return ResultBadBitDepth;
  if (header.interlace != PNG_INTERLACE_NONE) return ResultNotSupported;
  // Checked before the casts to int and before the size arithmetic that follows.
  if (header.width < 1 || header.height < 1 || header.width > static_cast<png_uint_32>(kMaxSurfaceSide) ||
      header.height > static_cast<png_uint_32>(kMaxSurfaceSide))
    return ResultBadHeader;
  const int width = static_cast<int>(header.width);
  const int height = static_cast<int>(header.height);
  // Deflate never expands more than about 1032 to 1, so a small file that
  // claims a huge picture is damaged; refusing it here spares allocating
  // the surface only to fail on the first missing row.
  const size_t rowsBytes = static_cast<size_t>(height) * (static_cast<size_t>(width) * 4 + 1);
  // This is the container's size, a little more than its compressed stream, so the test below errs
  // towards accepting.
  const size_t streamBytes = static_cast<size_t>(png->GetSize()) - static_cast<size_t>(kRebuiltExtraBytes);
  // A 1000 by 1000 picture has 1000 * 4001 = 4001000 bytes of rows, each with its filter byte.
  // Divided by 1032 that is 3876, so a smaller container is refused.
  if (rowsBytes / kMaxInflateRatio > streamBytes) return ResultBadHeader;

  rc = s->Create(width, height);
  if (rc != ResultOk) return rc;
  const PixelFormat format = s->GetFormat();
  const int pitch = s->GetPitch();
  std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[static_cast<size_t>(height)]);
  if (!rows) rc = ResultOutOfMemory;

  if (rc == ResultOk && Is32Bit(format)) {
    // Straight into the surface's own rows.
    auto* pixels = static_cast<uint8_t*>(s->Lock());
    if (pixels == nullptr) {
      rc = s->GetLastError();
    } else {
      // The pitch is in pixels. Stepping by it, not by the width, puts each PNG row at the start
      // of a surface row.
      const size_t rowBytes = static_cast<size_t>(pitch) * 4;
      for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = pixels + static_cast<size_t>(y) * rowBytes;
      rc = ReadPngRows(png_, info_, rows.get());
      // The surface is unlocked even when reading failed, and the error from reading takes
      // precedence over one from unlocking.
      const ResultCode unlocked = s->Unlock();
      if (rc == ResultOk) rc = unlocked;
    }
  } else if (rc == ResultOk && (format == PixelFormatRgb555 || format == PixelFormatRgb565)) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Dithering needs the full 8-bit channels, so the whole picture is decoded here first and the
    // surface is locked only once that has worked.
    std::unique_ptr<uint8_t[]> temp(new (std::nothrow) uint8_t[rowBytes * static_cast<size_t>(height)]);
    if (!temp) {
      rc = ResultOutOfMemory;
    } else {
      for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = temp.get() + static_cast<size_t>(y) * rowBytes;
      rc = ReadPngRows(png_, info_, rows.get());
    }
    if (rc == ResultOk) {
      auto* pixels = static_cast<uint16_t*>(s->Lock());
      if (pixels == nullptr) {
        rc = s->GetLastError();
      } else {
        // The pitch is passed as the destination width. With a pitch of 644 and a width of 641,
        // rows start 644 pixels apart and 641 are written in each. The first three bytes of a
        // pixel are taken as blue, green and red; the fourth is not used.
        rc = format == PixelFormatRgb555 ? Convert32To555(pixels, pitch, height, temp.get(), width, height)
                                         : Convert32To565(pixels, pitch, height, temp.get(), width, height);
        const ResultCode unlocked = s->Unlock();
        if (rc == ResultOk) rc = unlocked;
      }
    }
  } else if (rc == ResultOk) {
    rc = ResultBadPixelFormat;
  }
  return rc;
}

ResultCode QimCodec::LoadFromFile(Surface* s, const char* path) {
  if (s == nullptr || path == nullptr) return ResultNullArgument;
  MemoryFile file;
  const ResultCode rc = file.LoadFromFile(path, 0);
  // A file that cannot be read leaves s untouched, while a container that fails to decode leaves
  // it released.
  if (rc != ResultOk) return rc;
  return LoadFromStream(s, &file);
}

ResultCode QimCodec::ReadSize(int* width, int* height, MemoryFile* stream) {
  if (stream == nullptr) return ResultNullArgument;
  // Enough for the magic and the first two fields of IHDR, width and height, so no PNG has to be
  // rebuilt to learn the size.
  uint8_t head[12] = {};
  int got = 0;
  const ResultCode rc = stream->ReadBytes(head, sizeof head, &got);
  if (rc != ResultOk) return rc;
  if (got < kMagicBytes || std::memcmp(head, kMagic, sizeof kMagic) != 0) {
    // Steps back by what was really read, so that BmpCodec sees the stream from where the caller
    // had it.
    if (got > 0) stream->SeekRelative(-got);
    return BmpCodec::ReadSize(width, height, stream);
  }
  if (got < static_cast<int>(sizeof head)) return ResultBadHeader;
  const uint32_t w = Be32(head + 4);
  const uint32_t h = Be32(head + 8);
  if (w < 1 || h < 1 || w > static_cast<uint32_t>(kMaxSurfaceSide) || h > static_cast<uint32_t>(kMaxSurfaceSide))
    return ResultBadHeader;
  if (width != nullptr) *width = static_cast<int>(w);
  if (height != nullptr) *height = static_cast<int>(h);
  return ResultOk;
}

// The loop behind both conversions; pack turns the four source bytes at column j, row i into one
// 16-bit pixel. Source rows are packed, destWidth is the distance between destination rows, and
// anything outside the area common to both sizes is left as it was.
template <class Pack>
ResultCode QimCodec::DitherRows(uint16_t* dest, int destWidth, int destHeight, const uint8_t* src, int srcWidth,
                                int srcHeight, Pack pack) {
  if (dest == nullptr || src == nullptr) return ResultNullArgument;
  if (destWidth < 1 || destHeight < 1 || srcWidth < 1 || srcHeight < 1) return ResultBadArgument;
  // Must succeed before pack is called, because the dither reads its tables without checking them.
  if (!BuildDitherTables()) return ResultOutOfMemory;
  const int rowCount = std::min(destHeight, srcHeight);
  const int columns = std::min(destWidth, srcWidth);
  for (int i = 0; i < rowCount; ++i) {
    const uint8_t* s = src + static_cast<size_t>(i) * static_cast<size_t>(srcWidth) * 4;
    uint16_t* d = dest + static_cast<size_t>(i) * static_cast<size_t>(destWidth);
    for (int j = 0; j < columns; ++j, s += 4) d[j] = pack(s, j, i);
  }
  return ResultOk;
}

ResultCode QimCodec::Convert32To555(uint16_t* dest, int destWidth, int destHeight, const uint8_t* src,
                                    int srcWidth, int srcHeight) {
  return DitherRows(dest, destWidth, destHeight, src, srcWidth, srcHeight,
                    [this](const uint8_t* s, int j, int i) { return Dithered555(s, j, i); });
}

// Differs from the 555 conversion only in green, which keeps 6 bits and so goes through Dither6.
ResultCode QimCodec::Convert32To565(uint16_t* dest, int destWidth, int destHeight, const uint8_t* src,
                                    int srcWidth, int srcHeight) {
  return DitherRows(dest, destWidth, destHeight, src, srcWidth, srcHeight,
                    [this](const uint8_t* s, int j, int i) { return Dithered565(s, j, i); });
}

// ---------------------------------------------------------------- writing

ResultCode QimCodec::EncodePixels(MemoryFile* stream, const uint32_t* pixels, int width, int height, int pitch) {
  struct WriterScope {
    QimCodec* codec;
    ~WriterScope() { codec->DestroyWriter(); }
  };
  if (stream == nullptr || pixels == nullptr) return ResultNullArgument;
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide || pitch < width)
    return ResultBadArgument;
  // Room for the raw pixels and a little; incompressible pictures grow it.
  const size_t guess = static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 54;
  stream->Free();
  // The buffer is usually larger than the finished PNG, so the cursor, not the size, tells where
  // the picture ends. For 640 by 480 the guess is 1228854 bytes.
  ResultCode rc = stream->Allocate(static_cast<int>(std::min(guess, static_cast<size_t>(INT_MAX))));
  if (rc == ResultOk) rc = stream->Seek(0);
  if (rc != ResultOk) return rc;

  std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[static_cast<size_t>(height)]);
  if (!rows) return ResultOutOfMemory;
  // libpng's row type is not const, but writing only reads the rows.
  auto* first = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels));
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] = first + static_cast<size_t>(y) * static_cast<size_t>(pitch) * 4;

  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, LeaveOnError, SilentWarning);
  if (png_ == nullptr) return ResultPngInit;
  // From here on each return destroys the writer, also when the info structure cannot be made.
  const WriterScope scope{this};
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr) return ResultPngInit;
  PngHeader header;
  header.width = static_cast<png_uint_32>(width);
  header.height = static_cast<png_uint_32>(height);
  return WritePng(png_, info_, stream, rows.get(), &header);
}

// Leaves a complete PNG in stream; the container form is made only by SaveToFile.
ResultCode QimCodec::SaveToStream(MemoryFile* stream, Surface* s) {
  if (stream == nullptr || s == nullptr) return ResultNullArgument;
  if (s->GetFlags() == SurfaceFlagsNone) return ResultNotRegistered;
  // The rows are handed to libpng as four bytes per pixel, so 16-bit surfaces are refused and not
  // widened.
  if (!Is32Bit(s->GetFormat())) return ResultBadPixelFormat;
  const auto* pixels = static_cast<const uint32_t*>(s->Lock());
  if (pixels == nullptr) return s->GetLastError();
  const ResultCode rc = EncodePixels(stream, pixels, s->GetWidth(), s->GetHeight(), s->GetPitch());
  // Unlocks whether or not encoding worked; an encoding error is the one reported.
  const ResultCode unlocked = s->Unlock();
  return rc != ResultOk ? rc : unlocked;
}

ResultCode QimCodec::SaveToFile(const char* path, Surface* s) {
  if (path == nullptr || s == nullptr) return ResultNullArgument;
  MemoryFile png;
  ResultCode rc = SaveToStream(&png, s);
  if (rc != ResultOk) return rc;
  MemoryFile container;
  // The length is taken from the cursor, since the buffer behind it may hold unused room. With
  // GetSize the check for IEND at the end would look in the wrong place.
  rc = ContainerFromPng(png.GetData(), static_cast<size_t>(png.GetPosition()), &container);
  if (rc != ResultOk) return rc;
  String name;
  rc = PathWithExtension(&name, path, ".qim");
  if (rc != ResultOk) return rc;
  // The file is written only after all other steps have succeeded. GetSize is right here, because
  // the container was allocated at its exact length.
  return container.SaveToFile(name.GetText(), container.GetSize());
}
