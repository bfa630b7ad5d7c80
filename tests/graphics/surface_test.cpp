// Surfaces and their pixel stores: sizes, pitches, re-creation, failure.

#include <gtest/gtest.h>

#include "graphics/display.h"
#include "graphics_fixture.h"

namespace {

using gfx_test::At32;

// Gives each test an initialised 8 by 8 display to register surfaces with. Tests that need an
// uninitialised one build their own GdiDisplay32.
class SurfaceTest : public gfx_test::HeadlessGraphicsTest {
 protected:
  void SetUp() override {
    HeadlessGraphicsTest::SetUp();
    const DisplayDesc desc = Desc(8, 8, 24);
    ASSERT_EQ(display_.Initialize(&desc), ResultOk);
  }
  // Checks the one state shared by a released surface and a surface whose Create failed. The order
  // of the last two checks matters: it is the refused Lock that leaves ResultNoPixels as the last
  // error.
  void ExpectReleased(Surface* s) {
    EXPECT_EQ(s->GetFlags(), SurfaceFlagsNone);
    EXPECT_EQ(s->GetFormat(), PixelFormatNone);
    EXPECT_EQ(s->GetWidth(), 0);
    EXPECT_EQ(s->GetHeight(), 0);
    EXPECT_EQ(s->GetPitch(), 0);
    EXPECT_EQ(s->Lock(), nullptr);
    EXPECT_EQ(s->GetLastError(), ResultNoPixels);
  }
  GdiDisplay32 display_;
};

TEST_F(SurfaceTest, CreateChecksSizesAndSetsPitchPerStore) {
  struct Case {
    SurfaceKind kind;
    int width, height;
    ResultCode result;
    int pitch;
    int byteSize;
  };
  // Pitch is counted in pixels, and byteSize is pitch times height times 4. A memory store has no
  // padding, while the DIB rows fit a pitch rounded up to a multiple of 8: width 100 gives 104, so
  // 104 * 10 * 4 = 4160, and width 1 gives 8, so 8 * 3 * 4 = 96. A side may be 1 to 16384. The
  // last row has sides whose product does not fit in 32 bits, so the sides must be judged before
  // they are multiplied.
  const Case cases[] = {
      {SurfaceKindMemory, 1, 1, ResultOk, 1, 4},
      {SurfaceKindMemory, 100, 10, ResultOk, 100, 4000},
      {SurfaceKindDib, 100, 10, ResultOk, 104, 4160},
      {SurfaceKindDibAlt, 1024, 2, ResultOk, 1024, 8192},
      {SurfaceKindDib, 1, 3, ResultOk, 8, 96},
      {SurfaceKindMemory, 16384, 1, ResultOk, 16384, 65536},
      {SurfaceKindMemory, 0, 5, ResultOutOfMemory, 0, 0},
      {SurfaceKindMemory, 5, 0, ResultOutOfMemory, 0, 0},
      {SurfaceKindDib, -1, 5, ResultOutOfMemory, 0, 0},
      {SurfaceKindMemory, 16385, 1, ResultOutOfMemory, 0, 0},
      {SurfaceKindDib, 1, 16385, ResultOutOfMemory, 0, 0},
      {SurfaceKindMemory, INT32_MIN, INT32_MAX, ResultOutOfMemory, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.width << " x " << c.height);
    Surface* s = display_.CreateSurface(c.kind);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Create(c.width, c.height), c.result);
    EXPECT_EQ(s->GetPitch(), c.pitch);
    EXPECT_EQ(s->GetByteSize(), c.byteSize);
    if (c.result == ResultOk) {
      EXPECT_EQ(s->GetWidth(), c.width);
      EXPECT_EQ(s->GetHeight(), c.height);
      EXPECT_EQ(s->GetFormat(), PixelFormatXrgb32);
      // Both DIB kinds report the same flag, so the flags alone do not tell them apart.
      EXPECT_EQ(s->GetFlags(), c.kind == SurfaceKindMemory ? SurfaceFlagsHeap : SurfaceFlagsDib);
      EXPECT_NE(s->Lock(), nullptr);
    } else {
      ExpectReleased(s);
    }
    EXPECT_EQ(display_.DestroySurface(s), ResultOk);
  }
}

TEST_F(SurfaceTest, NewPixelsAreZeroAndAStoreMeetsItsDeviceContext) {
  for (SurfaceKind kind : {SurfaceKindMemory, SurfaceKindDib}) {
    Surface* s = display_.CreateSurface(kind);
    ASSERT_EQ(s->Create(5, 3), ResultOk);
    // The inner loop runs to the pitch, not to the width of 5, so the padding at the end of a DIB
    // row must be zero as well.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < s->GetPitch(); ++x) EXPECT_EQ(At32(s, x, y), 0u) << kind;
    // Only a DIB store can take text, and the text device looks for bit 2.
    EXPECT_EQ(s->GetDC() != nullptr, kind != SurfaceKindMemory);
    EXPECT_EQ((s->GetFlags() & SurfaceFlagsHasDc) != 0, kind != SurfaceKindMemory);
  }
}

TEST_F(SurfaceTest, CreateAgainReplacesThePixelsAndAFailedOneLeavesTheSurfaceReleased) {
  for (SurfaceKind kind : {SurfaceKindMemory, SurfaceKindDib}) {
    SCOPED_TRACE(kind);
    Surface* s = display_.CreateSurface(kind);
    ASSERT_EQ(s->Create(4, 4), ResultOk);
    // Marks the last pixel of the 4 by 4 store, which lies outside the 2 by 3 one made next.
    At32(s, 3, 3) = 0x123456;
    ASSERT_EQ(s->Create(2, 3), ResultOk);
    EXPECT_EQ(s->GetWidth(), 2);
    EXPECT_EQ(s->GetHeight(), 3);
    // Column 1, row 2 is the last pixel of the new size. It reads zero because Create hands out
    // cleared pixels the second time too.
    EXPECT_EQ(At32(s, 1, 2), 0u);
    // A refused size does not keep the earlier 2 by 3 pixels. The surface ends up released but
    // still registered, so the Create after it works.
    EXPECT_EQ(s->Create(0, 3), ResultOutOfMemory);
    ExpectReleased(s);
    EXPECT_EQ(s->Create(1, 1), ResultOk);
  }
}

TEST_F(SurfaceTest, ReleaseKeepsTheRegistrationAndLockThenFailsWith26) {
  Surface* s = display_.CreateSurface(SurfaceKindMemory);
  ASSERT_EQ(s->Create(3, 3), ResultOk);
  EXPECT_EQ(s->Release(), ResultOk);
  ExpectReleased(s);
  // Release gives up the pixels but not the tie to the display, which is why Create can be called
  // again without going back to CreateSurface.
  EXPECT_EQ(s->GetDisplayId(), display_.GetId());
  EXPECT_EQ(s->GetDisplay(), &display_);
  EXPECT_EQ(s->Create(3, 3), ResultOk);
  EXPECT_NE(s->Lock(), nullptr);
}

TEST_F(SurfaceTest, CreateWithoutRegistrationOrWindowIsRefused) {
  // Built directly and not through CreateSurface, so it has no display id, and Create refuses it
  // even though the size is fine.
  MemorySurface32 byHand;
  EXPECT_EQ(byHand.GetDisplayId(), -1);
  EXPECT_EQ(byHand.Create(4, 4), ResultNotReady);
  EXPECT_EQ(byHand.Lock(), nullptr);

  // A DIB store belongs to a window: without one there is nothing to make
  // it against, while a memory store needs none.
  GdiDisplay32 uninitialised;
  Surface* dib = uninitialised.CreateSurface(SurfaceKindDib);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Create(4, 4), ResultGetDcFailed);
  Surface* memory = uninitialised.CreateSurface(SurfaceKindMemory);
  EXPECT_EQ(memory->Create(4, 4), ResultOk);
}

TEST_F(SurfaceTest, StoresRefuseBadFormatsAndSizes) {
  struct Case {
    PixelFormat format;
    int width, height;
    ResultCode result;
  };
  // Formats are checked as well as sizes: neither PixelFormatNone nor the unlisted value 7 gets a
  // store. Both store classes must give the same result for each row.
  const Case cases[] = {
      {PixelFormatIndexed8, 3, 3, ResultOk},      {PixelFormatRgb24, 3, 3, ResultOk},
      {PixelFormatXrgb32Alt, 3, 3, ResultOk},     {PixelFormatNone, 3, 3, ResultOutOfMemory},
      {7, 3, 3, ResultOutOfMemory},               {PixelFormatXrgb32, 0, 3, ResultOutOfMemory},
      {PixelFormatXrgb32, 3, 16385, ResultOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << " x " << c.height);
    PixelBuffer buffer;
    EXPECT_EQ(buffer.Allocate(c.format, c.width, c.height), c.result);
    EXPECT_EQ(buffer.GetBuffer() != nullptr, c.result == ResultOk);
    if (c.result == ResultOk) {
      // Rows in a PixelBuffer are packed: 3 by 3 takes exactly nine times the bytes per pixel. The
      // DIB below is only checked for having bits.
      EXPECT_EQ(buffer.GetBufferBytes(), static_cast<size_t>(BytesPerPixel(c.format) * c.width * c.height));
    }
    DibSection dib;
    EXPECT_EQ(dib.Create(window_, c.format, c.width, c.height), c.result);
    EXPECT_EQ(dib.GetBits() != nullptr, c.result == ResultOk);
  }
  // Used directly, the section reports ResultNoDc, whereas a DIB surface on a display without a
  // window reports ResultGetDcFailed.
  DibSection noWindow;
  EXPECT_EQ(noWindow.Create(plat::kNoWindow, PixelFormatXrgb32, 2, 2), ResultNoDc);
}

}  // namespace
