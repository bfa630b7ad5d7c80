// Loads the input as a BMP file into a surface of either display, and into
// a caller buffer. Whatever the headers claim, nothing may be read outside
// the file or written outside the pixels, and a load that succeeds yields
// a surface of a size the reader allows.
#include <cstdint>
#include <cstring>

#include "foundation/memory_file.h"
#include "fuzz_display.h"
#include "graphics/bmp_codec.h"
#include "graphics/display.h"

using fuzz_display::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_display::Displays displays;
  if (size < 2 || size > (1u << 20)) return 0;
  // The first byte picks the display and the kind of surface.
  const uint8_t choice = data[0];
  Display* display = displays.Pick(choice);
  const SurfaceKind kind = (choice & 2) ? SurfaceKindDib : SurfaceKindMemory;

  MemoryFile file;
  Check(file.Allocate(static_cast<int>(size - 1)) == ResultOk);
  std::memcpy(file.GetData(), data + 1, size - 1);

  BmpCodec codec;
  Surface* s = display->CreateSurface(kind);
  Check(s != nullptr);
  if (codec.LoadFromStream(s, &file) == ResultOk) {
    Check(s->GetWidth() >= 1 && s->GetWidth() <= kMaxSurfaceSide);
    Check(s->GetHeight() >= 1 && s->GetHeight() <= kMaxSurfaceSide);
    Check(s->Lock() != nullptr);
  }
  display->DestroySurface(s);

  // A small caller buffer: the converters must stop at its edges.
  uint32_t buffer[8 * 8];
  codec.Decode(buffer, (choice & 4) ? PixelFormatRgb565 : PixelFormatXrgb32, 8, 8, &file);
  int width = 0, height = 0;
  file.Seek(0);
  if (codec.ReadSize(&width, &height, &file) == ResultOk)
    Check(width >= 1 && height >= 1 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide);
  return 0;
}
