// The rectangle operations every frame pass runs over the full 1024 x 768
// picture: a fill (clearing a canvas) and a multiply (darkening the scene
// behind a menu).

#include <benchmark/benchmark.h>

#include "graphics/display.h"

namespace {

class FullScreen {
 public:
  FullScreen() {
    canvas_ = display_.CreateCanvas(SurfaceKindMemory);
    if (canvas_) canvas_->Create(1024, 768);
  }
  Canvas* canvas() { return canvas_; }

 private:
  GdiDisplay32 display_;
  Canvas* canvas_ = nullptr;
};

void BM_FillRect1024x768(benchmark::State& state) {
  FullScreen screen;
  Canvas* c = screen.canvas();
  ColourRef colour = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->FillRect(colour++, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 768 * 4);
}
BENCHMARK(BM_FillRect1024x768);

void BM_MultiplyColour1024x768(benchmark::State& state) {
  FullScreen screen;
  Canvas* c = screen.canvas();
  c->FillRect(0x00C08040u, nullptr);
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->MultiplyColour(0x00FFFFFFu, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 768 * 4);
}
BENCHMARK(BM_MultiplyColour1024x768);

}  // namespace
