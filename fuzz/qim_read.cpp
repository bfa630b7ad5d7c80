// Loads the input as a picture container (the magic is put in front when
// the input lacks it, so every input reaches libpng) into a surface of
// either display; the first byte picks the display, the surface kind and
// whether the harness mends the CRCs. No input may stop the program, read or write out of
// bounds, or leak; a failed load leaves the surface without pixels, and a
// successful one a surface of the size the header names.
#include <cstdint>
#include <cstring>

#include <zlib.h>

#include "foundation/memory_file.h"
#include "fuzz_display.h"
#include "graphics/display.h"
#include "graphics/qim_codec.h"

namespace {

using fuzz_display::Check;

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

void PutBe32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// Mutations rarely keep a CRC right, and libpng stops at the first wrong
// one; when asked, the CRCs of IHDR and of the first IDAT are made to
// match so the fuzzer reaches the header checks and the inflater.
void FixCrcs(uint8_t* c, size_t n) {
  if (n < 25) return;
  uint8_t typed[17] = {'I', 'H', 'D', 'R'};
  std::memcpy(typed + 4, c + 4, 13);
  PutBe32(c + 17, static_cast<uint32_t>(crc32(0, typed, sizeof typed)));
  const size_t length = Be32(c + 21);
  if (length > n - 25 || n - 25 - length < 4) return;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
  crc = crc32(crc, c + 25, static_cast<uInt>(length));
  PutBe32(c + 25 + length, static_cast<uint32_t>(crc));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_display::Displays displays;
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  ++data;
  --size;
  const bool hasMagic = size >= 4 && std::memcmp(data, "QIMG", 4) == 0;
  const size_t extra = hasMagic ? 0 : 4;
  MemoryFile file;
  if (size + extra == 0) return 0;
  Check(file.Allocate(static_cast<int>(size + extra)) == ResultOk);
  std::memcpy(file.GetData(), "QIMG", extra);
  if (size > 0) std::memcpy(file.GetData() + extra, data, size);
  const uint8_t* container = file.GetData();
  const size_t n = size + extra;
  if (choice & 4) FixCrcs(file.GetData(), n);

  Display* display = displays.Pick(choice);
  const SurfaceKind kind = (choice & 2) ? SurfaceKindDib : SurfaceKindMemory;
  QimCodec codec;
  Surface* s = display->CreateSurface(kind);
  Check(s != nullptr);
  if (codec.LoadFromStream(s, &file) == ResultOk) {
    Check(n >= 12 && static_cast<uint32_t>(s->GetWidth()) == Be32(container + 4) &&
          static_cast<uint32_t>(s->GetHeight()) == Be32(container + 8));
    Check(s->Lock() != nullptr);
  } else {
    Check(s->GetFlags() == SurfaceFlagsNone);
  }
  display->DestroySurface(s);

  MemoryFile png;
  if (QimCodec::RebuildPng(container, n, &png) == ResultOk) Check(static_cast<size_t>(png.GetSize()) == n + 27);
  return 0;
}
