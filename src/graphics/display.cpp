#include "graphics/display.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr int kMaxSide = 16384;
constexpr int kResultBadArgument = 2;
constexpr int kResultNullArgument = 3;
constexpr int kResultOutOfMemory = 4;
constexpr int kResultNoPrimary = 19;
constexpr int kResultNotReady = 20;
constexpr int kResultNoDc = 23;
constexpr int kResultNotRegistered = 25;
constexpr int kResultNoPixels = 26;
constexpr int kResultClippedAway = 29;

uint16_t ToRgb555(uint32_t colourRef) {
  uint32_t r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}
uint32_t ToXrgb(uint32_t colourRef) {
  uint32_t r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
  return (r << 16) | (g << 8) | b;
}
}  // namespace

int Surface::Create(int width, int height) {
  pixels_.clear();
  width_ = height_ = pitch_ = 0;
  if (!registered_) return kResultNotReady;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return kResultOutOfMemory;
  const size_t pitch = static_cast<size_t>(width) * (bits_ / 8);
  try {
    pixels_.assign(pitch * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return kResultOutOfMemory;
  }
  width_ = width;
  height_ = height;
  pitch_ = static_cast<int>(pitch);
  return 0;
}

int Canvas::FillRect(int x, int y, int width, int height, uint32_t colour) {
  if (pixels_.empty()) return kResultNoPixels;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, width_), y1 = std::min(y + height, height_);
  if (x0 >= x1 || y0 >= y1) return kResultClippedAway;
  for (int row = y0; row < y1; ++row) {
    uint8_t* line = pixels_.data() + static_cast<size_t>(row) * pitch_;
    if (bits_ == 16) {
      const uint16_t v = ToRgb555(colour);
      for (int col = x0; col < x1; ++col) std::memcpy(line + col * 2, &v, 2);
    } else {
      const uint32_t v = ToXrgb(colour);
      for (int col = x0; col < x1; ++col) std::memcpy(line + col * 4, &v, 4);
    }
  }
  return 0;
}

int Canvas::Blt(int dx, int dy, const Canvas* source, int sx, int sy, int width, int height) {
  if (!source) return kResultNullArgument;
  if (pixels_.empty() || source->pixels_.empty()) return kResultNoPixels;
  if (source->bits_ != bits_) return kResultBadArgument;
  if (sx < 0) { dx -= sx; width += sx; sx = 0; }
  if (sy < 0) { dy -= sy; height += sy; sy = 0; }
  if (dx < 0) { sx -= dx; width += dx; dx = 0; }
  if (dy < 0) { sy -= dy; height += dy; dy = 0; }
  width = std::min({width, width_ - dx, source->width_ - sx});
  height = std::min({height, height_ - dy, source->height_ - sy});
  if (width <= 0 || height <= 0) return kResultClippedAway;
  const int bpp = bits_ / 8;
  for (int row = 0; row < height; ++row) {
    std::memmove(pixels_.data() + static_cast<size_t>(dy + row) * pitch_ + static_cast<size_t>(dx) * bpp,
                 source->pixels_.data() + static_cast<size_t>(sy + row) * source->pitch_ +
                     static_cast<size_t>(sx) * bpp,
                 static_cast<size_t>(width) * bpp);
  }
  return 0;
}

Display::~Display() {
  for (Surface* s : registry_) delete s;
  registry_.clear();
  primary_ = nullptr;
}

int Display::Initialize(const DisplayDesc* desc) {
  if (!desc) return kResultNullArgument;
  if (desc->size != 28) return kResultNotReady;
  desc_ = *desc;
  if (!primary_) primary_ = CreateCanvas(1);
  if (!primary_) return kResultNoPrimary;
  return primary_->Create(desc_.width, desc_.height);
}

Canvas* Display::CreateCanvas(int kind) {
  if (kind < 0 || kind > 2) return nullptr;
  Canvas* canvas = new (std::nothrow) Canvas(bits_);
  if (!canvas) return nullptr;
  canvas->registered_ = true;
  registry_.push_back(canvas);
  return canvas;
}

int Display::DestroySurface(Surface* surface) {
  if (!surface) return kResultOutOfMemory;
  auto it = std::find(registry_.begin(), registry_.end(), surface);
  if (it == registry_.end()) return kResultNotRegistered;
  if (surface == primary_) primary_ = nullptr;
  delete surface;
  registry_.erase(it);
  return 0;
}

int Display::SurfaceCount() const { return static_cast<int>(registry_.size()); }

int Display::Present(const plat::Rect* rect) {
  if (!primary_ || !primary_->GetPixels() || desc_.window == plat::kNoWindow) return kResultNoDc;
  plat::FrameView frame;
  frame.pixels = primary_->GetPixels();
  frame.width = primary_->GetWidth();
  frame.height = primary_->GetHeight();
  frame.pitch = primary_->GetPitch();
  frame.bitsPerPixel = bits_;
  plat::Rect whole{0, 0, frame.width, frame.height};
  plat::Get().Present(desc_.window, frame, rect ? *rect : whole);
  return 0;
}
