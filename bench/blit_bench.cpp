// The blits that compose the game screen every frame pass, over the full
// 1024 x 768 picture: a plain copy (backgrounds), a keyed copy (sprites and
// interface parts keyed on magenta) and a level crossfade; the masked blend
// (message text) and the 16-bit crossfade for comparison.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "graphics/display.h"

namespace {

// Times single full-picture blits from one in-memory surface to a canvas. Each benchmark builds
// its own Screen, gives up if that failed, fills its inputs before the timed loop, then repeats
// one blit and hands the iteration count to Report. The template argument of Screen selects the
// pixel format, so the fill function and the byte count passed to Report must match it.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

template <class DisplayClass>
class Screen {
 public:
  // The && chain tests the three pointers before any Create call, so a null surface is never
  // dereferenced and ok_ stays false on any failure.
  Screen() {
    dest_ = display_.CreateCanvas(SurfaceKindMemory);
    src_ = display_.CreateSurface(SurfaceKindMemory);
    mask_ = display_.CreateSurface(SurfaceKindMemory);
    ok_ = dest_ && src_ && mask_ && dest_->Create(kWidth, kHeight) == ResultOk &&
          src_->Create(kWidth, kHeight) == ResultOk && mask_->Create(kWidth, kHeight) == ResultOk;
  }
  bool ok() const { return ok_; }
  Canvas* dest() { return dest_; }
  Surface* src() { return src_; }
  Surface* mask() { return mask_; }

 private:
  DisplayClass display_;
  Canvas* dest_ = nullptr;
  Surface* src_ = nullptr;
  Surface* mask_ = nullptr;
  bool ok_ = false;
};

// A picture with about a quarter of its pixels magenta, in runs, as a sprite
// sheet's transparent surround would be; the rest varied.
void FillPicture32(Surface* s) {
  // Pitch is used as a count of pixels, not bytes, since it indexes a typed pointer.
  auto* p = static_cast<uint32_t*>(s->Lock());
  const size_t pitch = static_cast<size_t>(s->GetPitch());
  for (size_t y = 0; y < static_cast<size_t>(kHeight); ++y)
    for (size_t x = 0; x < static_cast<size_t>(kWidth); ++x)
      p[y * pitch + x] =
          ((x / 16 + y / 16) % 4 == 0) ? 0x00FF00FFu : static_cast<uint32_t>((x * 7 + y * 13) & 0xFFFFFF);
  s->Unlock();
}
void FillPicture16(Surface* s) {
  auto* p = static_cast<uint16_t*>(s->Lock());
  const size_t pitch = static_cast<size_t>(s->GetPitch());
  for (size_t y = 0; y < static_cast<size_t>(kHeight); ++y)
    for (size_t x = 0; x < static_cast<size_t>(kWidth); ++x)
      p[y * pitch + x] = static_cast<uint16_t>((x * 7 + y * 13) & 0x7FFF);
  s->Unlock();
}

void Report(benchmark::State& state, int bytesPerPixel) {
  // The cast comes first so that the whole product is 64-bit; at 786432 pixels a pass, a 32-bit
  // int would overflow after 2730 passes.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * bytesPerPixel);
}

void BM_Blt1024x768(benchmark::State& state) {
  Screen<GdiDisplay32> screen;
  // This must come before the fill, which locks the surface without a null check.
  if (!screen.ok()) return state.SkipWithError("no surfaces");
  FillPicture32(screen.src());
  for (auto _ : state) {
    benchmark::DoNotOptimize(screen.dest()->Blt(0, 0, screen.src(), nullptr));
    benchmark::ClobberMemory();
  }
  Report(state, 4);
}
BENCHMARK(BM_Blt1024x768);

void BM_BltKeyed1024x768(benchmark::State& state) {
  Screen<GdiDisplay32> screen;
  if (!screen.ok()) return state.SkipWithError("no surfaces");
  FillPicture32(screen.src());
  for (auto _ : state) {
    // Pixels that match the key count in the reported throughput too.
    benchmark::DoNotOptimize(screen.dest()->BltKeyed(0, 0, screen.src(), nullptr, 0x00FF00FFu));
    benchmark::ClobberMemory();
  }
  Report(state, 4);
}
BENCHMARK(BM_BltKeyed1024x768);

void BM_BltAlphaLevel1024x768(benchmark::State& state) {
  Screen<GdiDisplay32> screen;
  if (!screen.ok()) return state.SkipWithError("no surfaces");
  FillPicture32(screen.src());
  // The blend reads the destination as well, so it needs defined contents before the first pass.
  FillPicture32(screen.dest());
  int level = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(screen.dest()->BltAlphaLevel(0, 0, screen.src(), nullptr, level));
    // Steps through 0, 7, ... 252, then 259 & 0xFF = 3; as 7 is odd, all 256 levels occur before
    // one repeats, so no single level decides the timing.
    level = (level + 7) & 0xFF;
    benchmark::ClobberMemory();
  }
  Report(state, 4);
}
BENCHMARK(BM_BltAlphaLevel1024x768);

// An alpha colour with different channels takes the per-channel path.
void BM_BltAlphaPerChannel1024x768(benchmark::State& state) {
  Screen<GdiDisplay32> screen;
  if (!screen.ok()) return state.SkipWithError("no surfaces");
  FillPicture32(screen.src());
  FillPicture32(screen.dest());
  for (auto _ : state) {
    benchmark::DoNotOptimize(screen.dest()->BltAlpha(0, 0, screen.src(), nullptr, 0x00402080u));
    benchmark::ClobberMemory();
  }
  Report(state, 4);
}
BENCHMARK(BM_BltAlphaPerChannel1024x768);

void BM_BltMasked1024x768(benchmark::State& state) {
  Screen<GdiDisplay32> screen;
  if (!screen.ok()) return state.SkipWithError("no surfaces");
  FillPicture32(screen.src());
  FillPicture32(screen.mask());
  for (auto _ : state) {
    benchmark::DoNotOptimize(screen.dest()->BltMasked(0, 0, screen.src(), nullptr, screen.mask(), 0, 0));
    benchmark::ClobberMemory();
  }
  Report(state, 4);
}
BENCHMARK(BM_BltMasked1024x768);

void BM_BltAlphaLevel16_1024x768(benchmark::State& state) {
  Screen<GdiDisplay16> screen;
  if (!screen.ok()) return state.SkipWithError("no surfaces");
  FillPicture16(screen.src());
  FillPicture16(screen.dest());
  int level = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(screen.dest()->BltAlphaLevel(0, 0, screen.src(), nullptr, level));
    level = (level + 7) & 0xFF;
    benchmark::ClobberMemory();
  }
  // With two bytes a pixel, compare this with the 32-bit crossfade by items per second, not bytes.
  Report(state, 2);
}
BENCHMARK(BM_BltAlphaLevel16_1024x768);

}  // namespace
