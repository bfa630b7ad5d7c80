// The picture service: every picture of the game is loaded by name from the
// cg folder, and the save slots' thumbnails are shrunk from the screen here.
#include <cstdint>
#include <cstring>

#include "app/application.h"
#include "foundation/file.h"
#include "graphics/canvas.h"
#include "graphics/qim_codec.h"

namespace {

// 画像ファイル「
constexpr char kMissingPictureHead[] = "\x89\xe6\x91\x9c\x83\x74\x83\x40\x83\x43\x83\x8b\x81\x75";
// 」は存在しません。\r\n\r\n正常にインストールされていない可能性などがあるので、連絡おねがいします。
constexpr char kMissingPictureTail[] =
    "\x81\x76\x82\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81\x42\r\n\r\n"
    "\x90\xb3\x8f\xed\x82\xc9\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x8b\x82\xb3\x82\xea\x82\xc4"
    "\x82\xa2\x82\xc8\x82\xa2\x89\xc2\x94\x5c\x90\xab\x82\xc8\x82\xc7\x82\xaa\x82\xa0\x82\xe9\x82\xcc"
    "\x82\xc5\x81\x41\x98\x41\x97\x8d\x82\xa8\x82\xcb\x82\xaa\x82\xa2\x82\xb5\x82\xdc\x82\xb7\x81\x42";

void PictureFile(String* out, const String& folder, const char* name, const char* extension) {
  out->AssignString(folder);
  out->Append(name);
  out->Append(extension);
}

bool CanOpenForReading(const char* path) {
  File probe;
  return probe.OpenRead(path) == ResultOk;
}

struct Size {
  int width;
  int height;
};

// The quotients are formed in floating point and cut toward zero, as the
// slots' pictures have always been sized.
Size FitInto(int sw, int sh, int bw, int bh) {
  if (sw <= bw && sh <= bh) return {sw, sh};
  double w = sw;
  double h = sh;
  auto fitHeight = [&] {
    if (h > bh) {
      w = static_cast<int>(bh / h * w);
      h = bh;
    }
  };
  auto fitWidth = [&] {
    if (w > bw) {
      h = static_cast<int>(bw / w * h);
      w = bw;
    }
  };
  if (sh > sw) {
    fitHeight();
    fitWidth();
  } else {
    fitWidth();
    fitHeight();
  }
  // A sliver of a source (1000 x 1) would fit to no rows at all.
  return {w < 1 ? 1 : static_cast<int>(w), h < 1 ? 1 : static_cast<int>(h)};
}

bool Is32Bit(PixelFormat f) { return f == PixelFormatXrgb32 || f == PixelFormatXrgb32Alt; }

// Pixels as 0x00RRGGBB whatever the surface holds: a 16-bit surface is
// widened the way the display widens it for the screen.
uint32_t ReadPixel(const void* pixels, bool wide, size_t index) {
  if (wide) return static_cast<const uint32_t*>(pixels)[index] & 0x00FFFFFFu;
  const uint32_t p = static_cast<const uint16_t*>(pixels)[index];
  const uint32_t r = (p >> 10) & 31u, g = (p >> 5) & 31u, b = p & 31u;
  return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}

void WritePixel(void* pixels, bool wide, size_t index, uint32_t rgb) {
  if (wide) {
    static_cast<uint32_t*>(pixels)[index] = rgb;
    return;
  }
  const uint32_t r = (rgb >> 19) & 31u, g = (rgb >> 11) & 31u, b = (rgb >> 3) & 31u;
  static_cast<uint16_t*>(pixels)[index] = static_cast<uint16_t>(r << 10 | g << 5 | b);
}

}  // namespace

int Application::LoadImage(Canvas* dst, const char* name) {
  if (!dst || !name) return 0;
  dst->Release();
  if (IsNameInsideFolder(name)) {
    String path;
    // One codec per load, gone before the call returns. The container
    // reader takes BMP bytes too, so either file may hold either format.
    QimCodec codec;
    PictureFile(&path, cgFolder, name, ".qim");
    if (codec.LoadFromFile(dst, path.TextOrEmpty()) == ResultOk) return 1;
    dst->Release();
    PictureFile(&path, cgFolder, name, ".bmp");
    if (codec.LoadFromFile(dst, path.TextOrEmpty()) == ResultOk) return 1;
    // A half-decoded picture is no picture: the canvas stays empty.
    dst->Release();
  }
  String text(kMissingPictureHead, 0);
  text.Append(name);
  text.Append(kMissingPictureTail);
  plat::Get().MessageBox(plat::kNoWindow, text.TextOrEmpty(), windowTitle.TextOrEmpty(), plat::kMbIconWarning);
  return 0;
}

int Application::ImageExists(const char* name) {
  if (!IsNameInsideFolder(name)) return 0;
  String path;
  PictureFile(&path, cgFolder, name, ".bmp");
  if (CanOpenForReading(path.TextOrEmpty())) return 1;
  PictureFile(&path, cgFolder, name, ".qim");
  return CanOpenForReading(path.TextOrEmpty()) ? 1 : 0;
}

void Application::MakeThumbnail(Canvas* src, Canvas* dst, int maxWidth, int maxHeight) {
  if (!src || !dst || maxWidth < 1 || maxHeight < 1) return;
  const PixelFormat srcFormat = src->GetFormat();
  if (!Is32Bit(srcFormat) && srcFormat != PixelFormatRgb555) return;
  const int sw = src->GetWidth();
  const int sh = src->GetHeight();
  const void* srcPixels = src->Lock();
  if (!srcPixels || sw < 1 || sh < 1) return;

  const Size fit = FitInto(sw, sh, maxWidth, maxHeight);
  const int tw = (fit.width + 7) / 8 * 8;
  const int th = fit.height;
  if (dst->Create(tw, th) != ResultOk) return;
  void* dstPixels = dst->Lock();
  const PixelFormat dstFormat = dst->GetFormat();
  if (!dstPixels || (!Is32Bit(dstFormat) && dstFormat != PixelFormatRgb555)) return;
  const bool srcWide = Is32Bit(srcFormat);
  const bool dstWide = Is32Bit(dstFormat);

  // Held in single precision like the slots' pictures always were; the
  // products below are formed in double, so 1024 / 800 (1.2799999...) maps
  // column 25 to 31, not 32.
  const float rx = static_cast<float>(static_cast<double>(sw) / tw);
  const float ry = static_cast<float>(static_cast<double>(sh) / th);
  // A source smaller than the target would give empty blocks: take at least
  // the nearest pixel.
  const int bx = rx < 1.0f ? 1 : static_cast<int>(rx);
  const int by = ry < 1.0f ? 1 : static_cast<int>(ry);
  const uint64_t area = static_cast<uint64_t>(bx) * static_cast<uint64_t>(by);
  const size_t srcPitch = static_cast<size_t>(src->GetPitch());
  const size_t dstPitch = static_cast<size_t>(dst->GetPitch());
  const size_t srcEnd = srcPitch * static_cast<size_t>(sh);

  for (int y = 0; y < th; ++y) {
    const size_t row0 = static_cast<size_t>(static_cast<double>(y) * static_cast<double>(ry));
    for (int x = 0; x < tw; ++x) {
      const size_t col0 = static_cast<size_t>(static_cast<double>(x) * static_cast<double>(rx));
      uint64_t r = 0, g = 0, b = 0;
      for (int j = 0; j < by; ++j) {
        for (int i = 0; i < bx; ++i) {
          // A block running off a row's end goes on into the next row;
          // off the picture's end it counts as white.
          const size_t index = (row0 + static_cast<size_t>(j)) * srcPitch + col0 + static_cast<size_t>(i);
          const uint32_t p = index < srcEnd ? ReadPixel(srcPixels, srcWide, index) : 0x00FFFFFFu;
          r += (p >> 16) & 0xFFu;
          g += (p >> 8) & 0xFFu;
          b += p & 0xFFu;
        }
      }
      const uint32_t rgb = static_cast<uint32_t>((r / area) << 16 | (g / area) << 8 | (b / area));
      WritePixel(dstPixels, dstWide, static_cast<size_t>(y) * dstPitch + static_cast<size_t>(x), rgb);
    }
  }
}
