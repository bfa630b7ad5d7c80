// Loading a full-screen 1024 x 768 picture from its container, beside
// libpng decoding the very PNG the container stands for. The difference is
// what the container costs: the rebuilt copy of the stream and the
// surface's own allocation. It should stay within a few per cent.

#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/memory_file.h"
#include "graphics/display.h"
#include "graphics/qim_codec.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A picture with the texture of game art: smooth shading with some grain,
// so it compresses the way painted backgrounds do.
struct Picture {
  MemoryFile png;
  MemoryFile container;
  bool ok = false;

  Picture() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t grain = (seed >> 28) & 7;
        const uint32_t r = (static_cast<uint32_t>(x) * 255 / kWidth + grain) & 0xFF;
        const uint32_t g = (static_cast<uint32_t>(y) * 255 / kHeight + grain) & 0xFF;
        const uint32_t b = (static_cast<uint32_t>(x + y) * 127 / (kWidth + kHeight) + 64) & 0xFF;
        pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = r << 16 | g << 8 | b;
      }
    }
    QimCodec codec;
    ok = codec.EncodePixels(&png, pixels.data(), kWidth, kHeight, kWidth) == ResultOk &&
         QimCodec::ContainerFromPng(png.GetData(), static_cast<size_t>(png.GetPosition()), &container) == ResultOk;
  }
};

Picture& TestPicture() {
  static Picture picture;
  return picture;
}

struct Source {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void ReadSource(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (length > src->size - src->at) png_error(png, "short");
  std::memcpy(out, src->data + src->at, length);
  src->at += length;
}

// libpng alone, into a freshly allocated buffer as large as the surface.
bool DecodeDirect(const uint8_t* data, size_t size, uint8_t* pixels, png_bytep* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  Source src{data, size, 0};
  png_set_read_fn(png, &src, ReadSource);
  png_read_info(png, info);
  for (int y = 0; y < kHeight; ++y) rows[y] = pixels + static_cast<size_t>(y) * kWidth * 4;
  png_read_image(png, rows);
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void BM_PngDirect1024x768(benchmark::State& state) {
  Picture& picture = TestPicture();
  if (!picture.ok) {
    state.SkipWithError("could not encode the picture");
    return;
  }
  std::vector<png_bytep> rows(kHeight);
  for (auto _ : state) {
    auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(kWidth) * kHeight, 4));
    benchmark::DoNotOptimize(DecodeDirect(picture.png.GetData(), static_cast<size_t>(picture.png.GetPosition()),
                                          pixels, rows.data()));
    benchmark::ClobberMemory();
    std::free(pixels);
  }
  state.counters["png_bytes"] = picture.png.GetPosition();
}
BENCHMARK(BM_PngDirect1024x768)->Unit(benchmark::kMillisecond);

void BM_QimLoad1024x768(benchmark::State& state) {
  Picture& picture = TestPicture();
  if (!picture.ok) {
    state.SkipWithError("could not encode the picture");
    return;
  }
  GdiDisplay32 display;
  Surface* s = display.CreateSurface(SurfaceKindMemory);
  for (auto _ : state) {
    QimCodec codec;
    benchmark::DoNotOptimize(codec.LoadFromStream(s, &picture.container));
    benchmark::ClobberMemory();
  }
  if (s->GetWidth() != kWidth) state.SkipWithError("the container did not load");
  state.counters["container_bytes"] = picture.container.GetSize();
}
BENCHMARK(BM_QimLoad1024x768)->Unit(benchmark::kMillisecond);

}  // namespace
