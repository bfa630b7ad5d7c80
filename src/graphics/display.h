// The display: the window's back buffer, the factory and registry of every
// surface and canvas, and the only way to put pixels on the screen.
//
// This is the small working core the application needs today: a 16- or
// 32-bit primary canvas, memory canvases with a fill and a copy, and Present
// through the platform. The full surface classes and the drawing operations
// replace it when the canvas library lands; the names and calls stay.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct DisplayDesc {
  int32_t size = 28;  // stamped by the caller, checked by the display
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  plat::WindowHandle window = plat::kNoWindow;
};

class Surface {
 public:
  virtual ~Surface() = default;
  virtual int Create(int width, int height);
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBits() const { return bits_; }
  int GetPitch() const { return pitch_; }
  uint8_t* GetPixels() { return pixels_.empty() ? nullptr : pixels_.data(); }
  const uint8_t* GetPixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }

 protected:
  friend class Display;
  explicit Surface(int bits) : bits_(bits) {}
  int width_ = 0, height_ = 0, pitch_ = 0, bits_ = 32;
  bool registered_ = false;
  std::vector<uint8_t> pixels_;
};

class Canvas : public Surface {
 public:
  // colour is a colour reference: red in the low byte, top byte ignored.
  virtual int FillRect(int x, int y, int width, int height, uint32_t colour);
  // Copies (sx, sy, width, height) of source to (dx, dy), clipped to both.
  virtual int Blt(int dx, int dy, const Canvas* source, int sx, int sy, int width, int height);

 protected:
  friend class Display;
  explicit Canvas(int bits) : Surface(bits) {}
};

class Display {
 public:
  virtual ~Display();
  virtual int Initialize(const DisplayDesc* desc);
  const DisplayDesc* GetDesc() const { return &desc_; }
  Canvas* CreateCanvas(int kind);
  int DestroySurface(Surface* surface);
  Canvas* GetPrimary() { return primary_; }
  int Present(const plat::Rect* rect);
  int PresentAll() { return Present(nullptr); }
  int SurfaceCount() const;

 protected:
  explicit Display(int bits) : bits_(bits) {}
  int bits_;
  DisplayDesc desc_{};
  Canvas* primary_ = nullptr;
  std::vector<Surface*> registry_;
};

class GdiDisplay16 : public Display {
 public:
  GdiDisplay16() : Display(16) {}
};

class GdiDisplay32 : public Display {
 public:
  GdiDisplay32() : Display(32) {}
};
