// qim_convert: turns an ordinary PNG into the engine's picture container.
//
//   qim_convert input.png output.qim
//
// The input may be any PNG libpng reads (palette, grey, 16-bit, interlaced,
// with or without alpha); it is decoded to 8-bit RGBA and re-encoded
// through the engine's own container writer, never repackaged: an ordinary
// PNG may carry chunks before its image data, which the container cannot
// hold. Each pixel becomes 0x00RRGGBB (the container keeps blue first, so
// red and blue trade places, and the top byte is 0, as keyed blits compare
// all 32 bits). Pixels that are more than half transparent become the key
// colour, exact magenta 0x00FF00FF.
//
// Exit status 0 on success, 1 on a usage error, 2 when the input cannot be
// read or decoded, 3 when the container cannot be written.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/memory_file.h"
#include "graphics/qim_codec.h"
#include "graphics/surface.h"

namespace {

constexpr uint32_t kKeyColour = 0x00FF00FFu;

struct Source {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void Quiet(png_structp, png_const_charp) {}
void Fail(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "qim_convert: %s\n", message);
  png_longjmp(png, 1);
}

void ReadSource(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (length > src->size - src->at) png_error(png, "the input ends early");
  std::memcpy(out, src->data + src->at, length);
  src->at += length;
}

struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
};

// Both libpng steps keep only trivially destructible locals: an error
// leaves them through longjmp.
bool ReadHeader(png_structp png, png_infop info, Source* src, Header* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, src, ReadSource);
  png_set_user_limits(png, kMaxSurfaceSide, kMaxSurfaceSide);
  png_read_info(png, info);
  // Whatever the input holds, the rows come out as 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  return png_get_rowbytes(png, info) == static_cast<size_t>(out->width) * 4;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

// RGBA rows into the container's pixels.
bool DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height) {
  Reader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (reader.png == nullptr) return false;
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return false;
  Source src{data, size, 0};
  Header header;
  if (!ReadHeader(reader.png, reader.info, &src, &header)) return false;
  const size_t w = header.width;
  const size_t h = header.height;
  std::vector<uint8_t> rgba(w * h * 4);
  std::vector<png_bytep> rows(h);
  for (size_t y = 0; y < h; ++y) rows[y] = rgba.data() + y * w * 4;
  if (!ReadRows(reader.png, reader.info, rows.data())) return false;

  pixels->resize(w * h);
  for (size_t k = 0; k < w * h; ++k) {
    const uint8_t* p = rgba.data() + 4 * k;
    (*pixels)[k] = p[3] < 128 ? kKeyColour
                              : static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qim_convert input.png output.qim\n");
    return 1;
  }
  MemoryFile input;
  ResultCode rc = input.LoadFromFile(argv[1], 0);
  if (rc != ResultOk) {
    std::fprintf(stderr, "qim_convert: cannot read %s (%s)\n", argv[1], ResultName(rc));
    return 2;
  }
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  if (!DecodePng(input.GetData(), static_cast<size_t>(input.GetSize()), &pixels, &width, &height)) {
    std::fprintf(stderr, "qim_convert: %s is not a PNG this tool can read\n", argv[1]);
    return 2;
  }

  QimCodec codec;
  MemoryFile png;
  MemoryFile container;
  rc = codec.EncodePixels(&png, pixels.data(), width, height, width);
  if (rc == ResultOk)
    rc = QimCodec::ContainerFromPng(png.GetData(), static_cast<size_t>(png.GetPosition()), &container);
  if (rc == ResultOk) rc = container.SaveToFile(argv[2], container.GetPosition());
  if (rc != ResultOk) {
    std::fprintf(stderr, "qim_convert: cannot write %s (%s)\n", argv[2], ResultName(rc));
    return 3;
  }
  return 0;
}
