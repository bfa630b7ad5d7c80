// Shared set-up of the graphics tests: an installed headless platform with a
// main window, displays and canvases of either format made on it, the table
// of every blit for the argument checks, and small helpers to put chosen
// pixels (or file bytes) in and read them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/memory_file.h"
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

// Pixel (x, y) of a surface whose pixels are Pixel.
template <class Pixel>
Pixel& At(Surface* s, int x, int y) {
  auto* p = static_cast<Pixel*>(s->Lock());
  return p[static_cast<size_t>(y) * static_cast<size_t>(s->GetPitch()) + static_cast<size_t>(x)];
}
inline uint32_t& At32(Surface* s, int x, int y) { return At<uint32_t>(s, x, y); }
inline uint16_t& At16(Surface* s, int x, int y) { return At<uint16_t>(s, x, y); }

// Rows of pixels, top row first, into a surface of that size, and back.
template <class Pixel>
void Put(Surface* s, const std::vector<std::vector<Pixel>>& rows) {
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      At<Pixel>(s, static_cast<int>(x), static_cast<int>(y)) = rows[y][x];
}
template <class Pixel>
std::vector<std::vector<Pixel>> Get(Surface* s) {
  std::vector<std::vector<Pixel>> rows(static_cast<size_t>(s->GetHeight()));
  for (int y = 0; y < s->GetHeight(); ++y)
    for (int x = 0; x < s->GetWidth(); ++x) rows[static_cast<size_t>(y)].push_back(At<Pixel>(s, x, y));
  return rows;
}
template <class Pixel>
void FillWith(Surface* s, Pixel value) {
  for (int y = 0; y < s->GetHeight(); ++y)
    for (int x = 0; x < s->GetWidth(); ++x) At<Pixel>(s, x, y) = value;
}
inline void Put32(Surface* s, const std::vector<std::vector<uint32_t>>& rows) { Put<uint32_t>(s, rows); }
inline std::vector<std::vector<uint32_t>> Get32(Surface* s) { return Get<uint32_t>(s); }

inline constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// One display of the given type on the headless window, 16 x 16 with bits
// per pixel, and canvases and surfaces of its format made on it with every
// pixel set to a fill.
template <class DisplayType, class Pixel, int kBits>
class CanvasFixture : public HeadlessGraphicsTest {
 protected:
  using Rows = std::vector<std::vector<Pixel>>;

  void SetUp() override {
    HeadlessGraphicsTest::SetUp();
    display_ = std::make_unique<DisplayType>();
    const DisplayDesc desc = Desc(16, 16, kBits);
    ASSERT_EQ(display_->Initialize(&desc), ResultOk);
  }
  void TearDown() override {
    display_.reset();
    HeadlessGraphicsTest::TearDown();
  }

  Canvas* MakeCanvas(int width, int height, Pixel fill, SurfaceKind kind = SurfaceKindMemory) {
    Canvas* c = display_->CreateCanvas(kind);
    EXPECT_EQ(c->Create(width, height), ResultOk);
    FillWith<Pixel>(c, fill);
    return c;
  }
  Surface* MakeSurface(int width, int height, Pixel fill = 0, SurfaceKind kind = SurfaceKindMemory) {
    Surface* s = display_->CreateSurface(kind);
    EXPECT_EQ(s->Create(width, height), ResultOk);
    FillWith<Pixel>(s, fill);
    return s;
  }
  Surface* MakeSurface(const Rows& rows) {
    Surface* s = MakeSurface(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    Put<Pixel>(s, rows);
    return s;
  }

  std::unique_ptr<DisplayType> display_;
};

// Every blit with fixed arguments apart from the source and the mask, for
// the checks that each refuses what it cannot draw from.
struct BlitOp {
  using Blit = std::function<ResultCode(Canvas*, Surface*, Surface*)>;
  const char* name;
  Blit blit;
  bool masked;
  bool passesErrorsOn;  // the dissolve range ignores its steps' results
  bool has16BitForm;    // the others draw nothing on 16 bits and check nothing
};
// Blits onto (0, 0) of the whole source (and the mask from (0, 0)), for the
// tables of cases that run one operation each.
inline BlitOp::Blit PlainBlit(ResultCode (Canvas::*op)(int, int, Surface*, const plat::Rect*)) {
  return [op](Canvas* d, Surface* s, Surface*) { return (d->*op)(0, 0, s, nullptr); };
}
inline BlitOp::Blit MaskedBlit(ResultCode (Canvas::*op)(int, int, Surface*, const plat::Rect*, Surface*, int,
                                                        int)) {
  return [op](Canvas* d, Surface* s, Surface* m) { return (d->*op)(0, 0, s, nullptr, m, 0, 0); };
}
inline BlitOp::Blit AlphaBlit(ColourRef a) {
  return [a](Canvas* d, Surface* s, Surface*) { return d->BltAlpha(0, 0, s, nullptr, a); };
}
inline BlitOp::Blit LevelBlit(int l) {
  return [l](Canvas* d, Surface* s, Surface*) { return d->BltAlphaLevel(0, 0, s, nullptr, l); };
}

inline std::vector<BlitOp> AllBlitOps(ColourRef key) {
  return {
      {"Blt", [](Canvas* d, Surface* s, Surface*) { return d->Blt(0, 0, s, nullptr); }, false, true, true},
      {"BltKeyed", [key](Canvas* d, Surface* s, Surface*) { return d->BltKeyed(0, 0, s, nullptr, key); },
       false, true, true},
      {"BltKeyedChecker",
       [key](Canvas* d, Surface* s, Surface*) { return d->BltKeyedChecker(0, 0, s, nullptr, key); }, false,
       true, true},
      {"BltKeyedAlpha",
       [key](Canvas* d, Surface* s, Surface*) { return d->BltKeyedAlpha(0, 0, s, nullptr, key, 0x808080); },
       false, true, true},
      {"BltChecker", [](Canvas* d, Surface* s, Surface*) { return d->BltChecker(0, 0, s, nullptr); }, false,
       true, true},
      {"BltDissolveRange",
       [](Canvas* d, Surface* s, Surface*) { return d->BltDissolveRange(0, 0, s, nullptr, 0, 16); }, false,
       false, true},
      {"BltDissolve", [](Canvas* d, Surface* s, Surface*) { return d->BltDissolve(0, 0, s, nullptr, 3); },
       false, true, true},
      {"BltAdd", [](Canvas* d, Surface* s, Surface*) { return d->BltAdd(0, 0, s, nullptr); }, false, true,
       true},
      {"BltSubtract", [](Canvas* d, Surface* s, Surface*) { return d->BltSubtract(0, 0, s, nullptr); }, false,
       true, true},
      {"BltMultiply", [](Canvas* d, Surface* s, Surface*) { return d->BltMultiply(0, 0, s, nullptr); }, false,
       true, true},
      {"BltAlphaLevel", [](Canvas* d, Surface* s, Surface*) { return d->BltAlphaLevel(0, 0, s, nullptr, 9); },
       false, true, true},
      {"BltAlpha", [](Canvas* d, Surface* s, Surface*) { return d->BltAlpha(0, 0, s, nullptr, 0x102030); },
       false, true, true},
      {"BltHalf", [](Canvas* d, Surface* s, Surface*) { return d->BltHalf(0, 0, s, nullptr); }, false, true,
       true},
      {"BltDodge", [](Canvas* d, Surface* s, Surface*) { return d->BltDodge(0, 0, s, nullptr); }, false, true,
       false},
      {"BltDodgeKeyed",
       [key](Canvas* d, Surface* s, Surface*) { return d->BltDodgeKeyed(0, 0, s, nullptr, key); }, false,
       true, false},
      {"BltMasked", [](Canvas* d, Surface* s, Surface* m) { return d->BltMasked(0, 0, s, nullptr, m, 0, 0); },
       true, true, true},
      {"BltMaskedOpacity",
       [](Canvas* d, Surface* s, Surface* m) { return d->BltMaskedOpacity(0, 0, s, nullptr, m, 0, 0, 0.5f); },
       true, true, false},
      {"BltMaskedThenMultiply",
       [](Canvas* d, Surface* s, Surface* m) { return d->BltMaskedThenMultiply(0, 0, s, nullptr, m, 0, 0); },
       true, true, false},
      {"BltMaskedMultiply",
       [](Canvas* d, Surface* s, Surface* m) { return d->BltMaskedMultiply(0, 0, s, nullptr, m, 0, 0); },
       true, true, true},
      {"BltMaskLevel",
       [](Canvas* d, Surface* s, Surface* m) { return d->BltMaskLevel(0, 0, s, nullptr, m, 0, 0, 0); }, true,
       true, true},
      {"BltMaskedDodge",
       [](Canvas* d, Surface* s, Surface* m) { return d->BltMaskedDodge(0, 0, s, nullptr, m, 0, 0); }, true,
       true, true},
      {"BltMaskedOverlayGrey",
       [](Canvas* d, Surface* s, Surface* m) { return d->BltMaskedOverlayGrey(0, 0, s, nullptr, m, 0, 0); },
       true, true, false},
  };
}

// The codec tests' displays: one of each format, 32 x 32.
class CodecFixture : public HeadlessGraphicsTest {
 protected:
  void SetUp() override {
    HeadlessGraphicsTest::SetUp();
    const DisplayDesc desc = Desc(32, 32, 32);
    ASSERT_EQ(display32_.Initialize(&desc), ResultOk);
    const DisplayDesc desc16 = Desc(32, 32, 16);
    ASSERT_EQ(display16_.Initialize(&desc16), ResultOk);
  }

  GdiDisplay32 display32_;
  GdiDisplay16 display16_;
};

// bytes as the whole of a memory file, read from the start.
inline void FillStream(MemoryFile* m, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(m->Allocate(static_cast<int>(bytes.size())), ResultOk);
  std::memcpy(m->GetData(), bytes.data(), bytes.size());
  ASSERT_EQ(m->Seek(0), ResultOk);
}

}  // namespace gfx_test
