// Shared set-up of the graphics tests: an installed headless platform with a
// main window, and small helpers to put chosen pixels into surfaces and read
// them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/display.h"
#include "platform/headless/headless_platform.h"

namespace gfx_test {

inline intptr_t IgnoreMessages(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

class HeadlessGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto platform = std::make_unique<plat::HeadlessPlatform>();
    platform_ = platform.get();
    plat::Install(std::move(platform));
    window_ = platform_->CreateMainWindow("gfx", &IgnoreMessages);
  }
  void TearDown() override { plat::Uninstall(); }

  DisplayDesc Desc(int width, int height, int bits) const {
    DisplayDesc desc;
    desc.width = width;
    desc.height = height;
    desc.bits = bits;
    desc.window = window_;
    return desc;
  }

  plat::HeadlessPlatform* platform_ = nullptr;
  plat::WindowHandle window_ = plat::kNoWindow;
};

// Pixel (x, y) of a 32-bit surface.
inline uint32_t& At32(Surface* s, int x, int y) {
  auto* p = static_cast<uint32_t*>(s->Lock());
  return p[static_cast<size_t>(y) * static_cast<size_t>(s->GetPitch()) + static_cast<size_t>(x)];
}
inline uint16_t& At16(Surface* s, int x, int y) {
  auto* p = static_cast<uint16_t*>(s->Lock());
  return p[static_cast<size_t>(y) * static_cast<size_t>(s->GetPitch()) + static_cast<size_t>(x)];
}

// Rows of pixels, top row first, into a 32-bit surface of that size.
inline void Put32(Surface* s, const std::vector<std::vector<uint32_t>>& rows) {
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) At32(s, static_cast<int>(x), static_cast<int>(y)) = rows[y][x];
}
inline std::vector<std::vector<uint32_t>> Get32(Surface* s) {
  std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(s->GetHeight()));
  for (int y = 0; y < s->GetHeight(); ++y)
    for (int x = 0; x < s->GetWidth(); ++x) rows[static_cast<size_t>(y)].push_back(At32(s, x, y));
  return rows;
}

inline constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

}  // namespace gfx_test
