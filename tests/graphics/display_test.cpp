// The display: initialisation, the factory and registry, and presenting
// through the platform, for both back-buffer depths.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "graphics/display.h"
#include "graphics_fixture.h"

namespace {

using gfx_test::At16;
using gfx_test::At32;

// Checks how a display starts up, creates and registers surfaces, destroys them and sends its back
// buffer to the platform. The fixture supplies a window, a platform whose shown pixels and desktop
// depth can be read or set, and Desc to build a description. Initialize must succeed before
// anything can be presented, and it registers the primary canvas, which counts as a surface like
// the rest. The display owns what is in its registry and deletes it on destruction. The 16-bit
// display has two modes: on a deep desktop it converts pixels through a table and a 32-bit buffer,
// otherwise it works without them.
class DisplayTest : public gfx_test::HeadlessGraphicsTest {};

// A surface that records what the display does to it.
class RecordingSurface : public Surface {
 public:
  // The counters stay with the caller, while the surface itself is meant to be handed over to a
  // display.
  RecordingSurface(int* released, int* deleted) : released_(released), deleted_(deleted) {}
  ~RecordingSurface() override { ++*deleted_; }
  // A call from the base class destructor would not reach this override, so the count rises only
  // when Release is called on the complete object. The base Release still runs, so the normal
  // clean-up is kept.
  ResultCode Release() override {
    ++*released_;
    return Surface::Release();
  }
  void* Lock() override { return nullptr; }
  int GetByteSize() override { return 0; }
  int GetColourBits() override { return 24; }

 private:
  // Both counters are written while the display is being destroyed, so they must be declared
  // before it and outlive it.
  int* released_;
  int* deleted_;
};

TEST_F(DisplayTest, IdsCountUpAndRegisteredSurfacesCarryTheirDisplaysId) {
  GdiDisplay32 first;
  GdiDisplay16 second;
  // Only a lower bound is checked because the ids run on across displays, and earlier tests may
  // have used some. The next line relies on no display being made between the two.
  EXPECT_GE(first.GetId(), 1);
  EXPECT_EQ(second.GetId(), first.GetId() + 1);
  EXPECT_EQ(first.CreateSurface(SurfaceKindMemory)->GetDisplayId(), first.GetId());
  EXPECT_EQ(second.CreateSurface(SurfaceKindMemory)->GetDisplayId(), second.GetId());
}

TEST_F(DisplayTest, InitializeChecksTheDescAndMakesAPresentablePrimary) {
  struct Case {
    bool sixteen;
    int bits;
    PixelFormat format;
  };
  // The 16-bit display keeps RGB555 whatever depth is asked for: its
  // canvases can hold nothing else.
  const Case cases[] = {{false, 24, PixelFormatXrgb32},
                        {false, 16, PixelFormatXrgb32},
                        {true, 16, PixelFormatRgb555},
                        {true, 15, PixelFormatRgb555},
                        {true, 24, PixelFormatRgb555}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.sixteen ? "16-bit display" : "32-bit display") << " bits " << c.bits);
    std::unique_ptr<Display> display;
    if (c.sixteen) {
      display = std::make_unique<GdiDisplay16>();
    } else {
      display = std::make_unique<GdiDisplay32>();
    }
    EXPECT_EQ(display->Initialize(nullptr), ResultNullArgument);
    DisplayDesc desc = Desc(10, 6, c.bits);
    // Initialize compares this field with kDisplayDescSize before doing anything else that shows:
    // after the refusal there is no primary and no registered surface, and the same display can
    // still be initialised.
    desc.size = 27;
    EXPECT_EQ(display->Initialize(&desc), ResultNotReady);
    EXPECT_EQ(display->GetPrimary(), nullptr);
    EXPECT_EQ(display->SurfaceCount(), 0);

    desc.size = kDisplayDescSize;
    ASSERT_EQ(display->Initialize(&desc), ResultOk);
    // Changing the caller's description afterwards must not change the width of 10 the display
    // reports.
    desc.width = 99;  // the display keeps its own copy
    EXPECT_EQ(display->GetDesc()->width, 10);
    EXPECT_EQ(display->GetDesc()->window, window_);
    EXPECT_EQ(display->GetFormat(), c.format);
    Canvas* primary = display->GetPrimary();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->GetFormat(), c.format);
    EXPECT_EQ(primary->GetFlags(), SurfaceFlagsDib);
    EXPECT_EQ(primary->GetWidth(), 10);
    // The pitch counts pixels, not bytes, since ten 32-bit pixels alone take 40 bytes. Rows of 10
    // are padded to 16 at both depths, so code that steps from row to row must use the pitch and
    // not the width.
    EXPECT_EQ(primary->GetPitch(), 16);
    EXPECT_NE(primary->GetPresentDC(), nullptr);
    // The primary takes the first registry entry, so it is released along with all other surfaces.
    EXPECT_EQ(display->RegistryEntry(0), primary);
    EXPECT_EQ(display->SurfaceCount(), 1);
  }
}

TEST_F(DisplayTest, KindsPickTheStoreAndUnknownKindsMakeNothing) {
  struct Case {
    SurfaceKind kind;
    bool made;
    SurfaceFlags flags;
  };
  // The two DIB kinds give the same flags. The values -1 and 3 match none of the named kinds, and
  // both factories answer them with null.
  const Case cases[] = {{SurfaceKindMemory, true, SurfaceFlagsHeap}, {SurfaceKindDib, true, SurfaceFlagsDib},
                        {SurfaceKindDibAlt, true, SurfaceFlagsDib},  {-1, false, 0},
                        {3, false, 0}};
  GdiDisplay32 d32;
  GdiDisplay16 d16;
  const DisplayDesc desc = Desc(4, 4, 24);
  ASSERT_EQ(d32.Initialize(&desc), ResultOk);
  ASSERT_EQ(d16.Initialize(&desc), ResultOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The casts are needed because a braced list can only be looped over when its elements share
    // one type.
    for (Display* d : {static_cast<Display*>(&d32), static_cast<Display*>(&d16)}) {
      const PixelFormat format = d == &d32 ? PixelFormatXrgb32 : PixelFormatRgb555;
      // The count already includes the primary and the surfaces of earlier cases, so only the
      // difference is checked.
      const int before = d->SurfaceCount();
      Surface* surface = d->CreateSurface(c.kind);
      Canvas* canvas = d->CreateCanvas(c.kind);
      EXPECT_EQ(surface != nullptr, c.made);
      EXPECT_EQ(canvas != nullptr, c.made);
      if (!c.made) {
        // A refused kind must not use up a registry entry.
        EXPECT_EQ(d->SurfaceCount(), before);
        continue;
      }
      EXPECT_EQ(d->SurfaceCount(), before + 2);
      for (Surface* s : {surface, static_cast<Surface*>(canvas)}) {
        EXPECT_EQ(s->GetFlags(), SurfaceFlagsNone);  // no pixels until Create
        ASSERT_EQ(s->Create(3, 2), ResultOk);
        EXPECT_EQ(s->GetFlags(), c.flags);
        EXPECT_EQ(s->GetFormat(), format);
        // Only the colour bits count: 15 for RGB555, though its pixels take 16, and 24 for the
        // 32-bit format.
        EXPECT_EQ(s->GetColourBits(), format == PixelFormatRgb555 ? 15 : 24);
      }
      // Only a DIB can be presented from; a canvas on the heap has no device context even after
      // Create.
      EXPECT_EQ(canvas->GetPresentDC() != nullptr, c.kind != SurfaceKindMemory);
    }
  }
}

TEST_F(DisplayTest, RegistryGrowsByTenKeepsItsEntriesAndReusesTheFirstFreeOne) {
  GdiDisplay32 display;
  // One more than the registry's first 30 entries, so the last surface forces it to grow.
  Surface* made[31];
  for (int i = 0; i < 30; ++i) made[i] = display.CreateSurface(SurfaceKindMemory);
  EXPECT_EQ(display.RegistryCapacity(), 30);
  made[30] = display.CreateSurface(SurfaceKindMemory);
  EXPECT_EQ(display.RegistryCapacity(), 40);
  EXPECT_EQ(display.SurfaceCount(), 31);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(display.RegistryEntry(i), made[i]) << i;

  // 7 is freed before 3, yet the next surface goes into 3: the search takes the lowest free index,
  // not the one freed last or first. Entry 7 stays null and the other entries do not move up.
  ASSERT_EQ(display.DestroySurface(made[7]), ResultOk);
  ASSERT_EQ(display.DestroySurface(made[3]), ResultOk);
  EXPECT_EQ(display.SurfaceCount(), 29);
  EXPECT_EQ(display.RegistryEntry(3), nullptr);
  Surface* next = display.CreateSurface(SurfaceKindMemory);
  EXPECT_EQ(display.RegistryEntry(3), next);
  EXPECT_EQ(display.RegistryEntry(7), nullptr);
}

TEST_F(DisplayTest, DestroyRefusesWhatIsNotRegisteredHere) {
  GdiDisplay32 display;
  GdiDisplay32 other;
  Surface* foreign = other.CreateSurface(SurfaceKindMemory);
  EXPECT_EQ(display.DestroySurface(foreign), ResultNotRegistered);  // no registry yet
  Surface* own = display.CreateSurface(SurfaceKindMemory);
  // A null pointer has a result of its own, the same one RegisterSurface gives for null.
  EXPECT_EQ(display.DestroySurface(nullptr), ResultOutOfMemory);
  EXPECT_EQ(display.DestroySurface(foreign), ResultNotRegistered);
  EXPECT_EQ(display.SurfaceCount(), 1);
  // The refused surface is left alone and still belongs to the other display.
  EXPECT_EQ(other.SurfaceCount(), 1);
  EXPECT_EQ(display.DestroySurface(own), ResultOk);
  EXPECT_EQ(display.SurfaceCount(), 0);
}

TEST_F(DisplayTest, DestroyingTheDisplayReleasesAndDeletesEverySurfaceOnce) {
  int released = 0, deleted = 0;
  {
    GdiDisplay16 display;
    const DisplayDesc desc = Desc(4, 4, 16);
    ASSERT_EQ(display.Initialize(&desc), ResultOk);
    // Ownership passes to the display with the raw pointer, so the test must not delete these
    // surfaces.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(display.RegisterSurface(new RecordingSurface(&released, &deleted)), 0);
    EXPECT_EQ(display.RegisterSurface(nullptr), ResultOutOfMemory);
    // Three recording surfaces and the primary; the null above took no entry.
    EXPECT_EQ(display.SurfaceCount(), 4);
  }
  // Checked after the inner scope, once the display's destructor has run. The primary does not
  // touch these counters, so exactly 3 means one Release and one deletion for each recording
  // surface.
  EXPECT_EQ(released, 3);
  EXPECT_EQ(deleted, 3);
}

TEST_F(DisplayTest, DestroyAllLeavesNoRegistryAndTheNextRegistrationStartsAFreshOne) {
  GdiDisplay32 display;
  EXPECT_EQ(display.DestroyAllSurfaces(), ResultNotRegistered);
  // 35 surfaces make the registry grow past its first 30 entries, so the grown array is covered
  // too.
  for (int i = 0; i < 35; ++i) display.CreateCanvas(SurfaceKindMemory);
  EXPECT_EQ(display.DestroyAllSurfaces(), ResultOk);
  EXPECT_EQ(display.SurfaceCount(), 0);
  // A capacity of 0 shows that the array itself is gone, not just emptied. The next registration
  // starts at 30 again and not at the earlier 40.
  EXPECT_EQ(display.RegistryCapacity(), 0);
  Canvas* c = display.CreateCanvas(SurfaceKindMemory);
  EXPECT_EQ(display.RegistryCapacity(), 30);
  EXPECT_EQ(display.SurfaceCount(), 1);
  EXPECT_EQ(display.RegistryEntry(0), c);
}

TEST_F(DisplayTest, ShutdownDropsEverythingAndPresentThenHasNoWindow) {
  for (bool sixteen : {false, true}) {
    std::unique_ptr<Display> display;
    if (sixteen) {
      display = std::make_unique<GdiDisplay16>();
    } else {
      display = std::make_unique<GdiDisplay32>();
    }
    const DisplayDesc desc = Desc(4, 4, 16);
    ASSERT_EQ(display->Initialize(&desc), ResultOk);
    display->CreateCanvas(SurfaceKindMemory);
    // Shutdown removes the primary and the extra canvas and clears the stored description, whose
    // size then reads 0. Without a window PresentAll has nothing to draw to and returns
    // ResultNoDc.
    EXPECT_EQ(display->Shutdown(), ResultOk);
    EXPECT_EQ(display->GetPrimary(), nullptr);
    EXPECT_EQ(display->SurfaceCount(), 0);
    EXPECT_EQ(display->GetDesc()->size, 0u);
    EXPECT_EQ(display->PresentAll(), ResultNoDc);
    // Deleting after a shut-down frees nothing twice (the sanitizer build
    // would see it).
  }
}

// ---------------------------------------------------------------- present

TEST_F(DisplayTest, Present32SendsTheBackBufferOrTheCallersRectangle) {
  GdiDisplay32 display;
  EXPECT_EQ(display.PresentAll(), ResultNoDc);  // not initialised: no window
  const DisplayDesc desc = Desc(6, 4, 24);
  ASSERT_EQ(display.Initialize(&desc), ResultOk);
  Canvas* primary = display.GetPrimary();
  // Each pixel gets its own colour, such as Rgb(50, 60, 7) at (5, 3). The top byte 0xAB must not
  // show in what the platform reports.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) At32(primary, x, y) = 0xAB000000u | gfx_test::Rgb(10 * x, 20 * y, 7);

  ASSERT_EQ(display.PresentAll(), ResultOk);
  EXPECT_EQ(platform_->PresentCount(), 1u);
  EXPECT_EQ(platform_->Pixel(0, 0), gfx_test::Rgb(0, 0, 7));
  EXPECT_EQ(platform_->Pixel(5, 3), gfx_test::Rgb(50, 60, 7));
  EXPECT_EQ(platform_->Pixel(6, 0), 0u);

  // A rectangle reaching outside the back buffer is passed on as given; the
  // platform shows only the part that exists.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) At32(primary, x, y) = 0x00FFFFFF;
  // Only columns 4 and 5 of rows 0 and 1 exist in this rectangle. They turn white, while (3, 0)
  // and (5, 2) still show the first frame although the back buffer is white everywhere by now.
  const plat::Rect rect{4, -3, 100, 2};
  ASSERT_EQ(display.Present(&rect), ResultOk);
  EXPECT_EQ(platform_->PresentCount(), 2u);
  EXPECT_EQ(platform_->Pixel(4, 0), 0x00FFFFFFu);
  EXPECT_EQ(platform_->Pixel(5, 1), 0x00FFFFFFu);
  EXPECT_EQ(platform_->Pixel(3, 0), gfx_test::Rgb(30, 0, 7));
  EXPECT_EQ(platform_->Pixel(5, 2), gfx_test::Rgb(50, 40, 7));

  // A back buffer without pixels has nothing to present.
  primary->Release();
  EXPECT_EQ(display.PresentAll(), ResultNoDc);
  // The refused call never reached the platform, so its count is unchanged.
  EXPECT_EQ(platform_->PresentCount(), 2u);
}

TEST_F(DisplayTest, Display16FollowsTheDesktopDepth) {
  struct Case {
    int desktopBits;
    int mode;
  };
  // Desktops of 24 and 32 bits use mode 32; those of 16, 15 and 8 bits use mode 16.
  const Case cases[] = {{32, 32}, {24, 32}, {16, 16}, {15, 16}, {8, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktopBits);
    // Must come before Initialize, which reads the depth to choose the mode.
    platform_->SetDesktopDepth(c.desktopBits);
    GdiDisplay16 display;
    const DisplayDesc desc = Desc(4, 4, 16);
    ASSERT_EQ(display.Initialize(&desc), ResultOk);
    EXPECT_EQ(display.DesktopDepthMode(), c.mode);
    // The table and the buffer exist exactly in mode 32, so code for mode 16 must not touch
    // either.
    EXPECT_EQ(display.ExpansionTable() != nullptr, c.mode == 32);
    EXPECT_EQ(display.ConversionPixels() != nullptr, c.mode == 32);
  }
}

TEST_F(DisplayTest, ExpansionTableWidensEachChannelSo31Becomes255) {
  GdiDisplay16 display;
  const DisplayDesc desc = Desc(4, 4, 16);
  ASSERT_EQ(display.Initialize(&desc), ResultOk);
  const uint32_t* table = display.ExpansionTable();
  // ASSERT stops the test here, as a null table would be read below.
  ASSERT_NE(table, nullptr);
  struct Case {
    uint32_t rgb555, xrgb;
  };
  // v << 3 | v >> 2: 1 -> 8, 16 -> 132, 31 -> 255.
  const Case cases[] = {{0x0000, 0x000000}, {0x7FFF, 0xFFFFFF}, {0x0421, 0x080808},
                        {0x4000, 0x840000}, {0x0200, 0x008400}, {0x0010, 0x000084},
                        {0x7C00, 0xFF0000}, {0x001F, 0x0000FF}};
  // The RGB555 pixel itself is the index: 0x0421 holds 1 in each channel and gives 0x080808, and
  // 0x4000 is red 16, which gives 132 = 0x84.
  for (const Case& c : cases) EXPECT_EQ(table[c.rgb555], c.xrgb) << std::hex << c.rgb555;
}

TEST_F(DisplayTest, BothModesOfThe16BitDisplayShowTheSameColours) {
  // 0x4210 is 16 in each channel, shown as 0x84. 0xFFFF must look like 0x7FFF, so the unused bit
  // 15 has to be ignored before the table is indexed.
  const uint16_t chosen[4] = {0x7FFF, 0x4210, 0x0421, 0xFFFF};  // the last with bit 15 set
  const uint32_t shown[4] = {0xFFFFFF, 0x848484, 0x080808, 0xFFFFFF};
  // At depth 32 the display converts the pixels itself; at 16 it has no table, yet the screen must
  // show the same colours.
  for (int depth : {32, 16}) {
    SCOPED_TRACE(depth);
    platform_->SetDesktopDepth(depth);
    GdiDisplay16 display;
    const DisplayDesc desc = Desc(4, 1, 16);
    ASSERT_EQ(display.Initialize(&desc), ResultOk);
    for (int x = 0; x < 4; ++x) At16(display.GetPrimary(), x, 0) = chosen[x];
    ASSERT_EQ(display.PresentAll(), ResultOk);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(platform_->Pixel(x, 0), shown[x]) << x;
  }
}

TEST_F(DisplayTest, Mode32ConvertsOnlyThePartOfTheRectangleInsideTheBackBuffer) {
  GdiDisplay16 display;
  const DisplayDesc desc = Desc(4, 4, 16);
  ASSERT_EQ(display.Initialize(&desc), ResultOk);
  ASSERT_EQ(display.DesktopDepthMode(), 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) At16(display.GetPrimary(), x, y) = 0x7FFF;
  // Clipped to columns 0 and 1 of rows 0 to 2. The remaining pixels of the conversion buffer are
  // still 0, which also shows that it starts out cleared.
  const plat::Rect rect{-5, -5, 2, 3};
  ASSERT_EQ(display.Present(&rect), ResultOk);
  const uint32_t* converted = display.ConversionPixels();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(converted[y * 4 + x], x < 2 && y < 3 ? 0xFFFFFFu : 0u) << x << "," << y;
  EXPECT_EQ(platform_->Pixel(1, 2), 0xFFFFFFu);
  EXPECT_EQ(platform_->Pixel(2, 2), 0u);
  // Nothing is left after clipping, and this counts as success, not as an error.
  const plat::Rect outside{10, 10, 20, 20};
  EXPECT_EQ(display.Present(&outside), ResultOk);
}

TEST_F(DisplayTest, PaintFollowsADesktopSwitchedWhileRunning) {
  GdiDisplay16 display;
  const DisplayDesc desc = Desc(4, 4, 16);
  ASSERT_EQ(display.Initialize(&desc), ResultOk);
  ASSERT_EQ(display.DesktopDepthMode(), 32);
  // The depth changes after Initialize chose mode 32, so the display has to check it again while
  // painting.
  platform_->SetDesktopDepth(16);
  // Painting first adjusts the mode and then presents: going to 16 bits and back works without a
  // new Initialize, and both paints reach the platform, hence the count of 2.
  EXPECT_EQ(display.OnPaint(nullptr), ResultOk);
  EXPECT_EQ(display.DesktopDepthMode(), 16);
  platform_->SetDesktopDepth(32);
  EXPECT_EQ(display.OnPaint(nullptr), ResultOk);
  EXPECT_EQ(display.DesktopDepthMode(), 32);
  EXPECT_EQ(platform_->PresentCount(), 2u);
}

TEST_F(DisplayTest, Display16WithoutACompleteConversionBufferStaysInMode16) {
  GdiDisplay16 display;
  // No window yet: nothing to build the buffer for.
  EXPECT_EQ(display.CreateConversionBuffer(), ResultNotReady);
  // A back buffer of no size cannot have a conversion buffer either; the
  // display must not end up in mode 32 without its table.
  const DisplayDesc desc = Desc(0, 4, 16);
  // The failure to build the buffer comes back from Initialize itself. The mode then stays 16 and
  // both pointers stay null, keeping mode, table and buffer in step.
  EXPECT_EQ(display.Initialize(&desc), ResultOutOfMemory);
  EXPECT_EQ(display.DesktopDepthMode(), 16);
  EXPECT_EQ(display.ExpansionTable(), nullptr);
  EXPECT_EQ(display.ConversionPixels(), nullptr);
  // Freeing twice is harmless.
  EXPECT_EQ(display.FreeConversionBuffer(), ResultOk);
  EXPECT_EQ(display.FreeConversionBuffer(), ResultOk);
}

}  // namespace
