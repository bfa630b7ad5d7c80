// What the picture-reading fuzz targets share: a failed check stops the
// run where the fuzzer can see it, and a headless platform with one display
// of each format on its window, made on the first input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "graphics/display.h"
#include "platform/headless/headless_platform.h"

namespace fuzz_display {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline intptr_t IgnoreMessages(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

struct Displays {
  GdiDisplay32 d32;
  GdiDisplay16 d16;
  Displays() {
    auto platform = std::make_unique<plat::HeadlessPlatform>();
    const plat::WindowHandle window = platform->CreateMainWindow("fuzz", &IgnoreMessages);
    plat::Install(std::move(platform));
    DisplayDesc desc;
    desc.width = 16;
    desc.height = 16;
    desc.window = window;
    desc.bits = 32;
    Check(d32.Initialize(&desc) == ResultOk);
    desc.bits = 16;
    Check(d16.Initialize(&desc) == ResultOk);
  }
  // Bit 0 of a choice byte picks the 16-bit display.
  Display* Pick(uint8_t choice) { return (choice & 1) ? static_cast<Display*>(&d16) : &d32; }
};

}  // namespace fuzz_display
