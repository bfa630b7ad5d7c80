// The display: the one object through which the engine draws into its
// window. It owns the primary canvas (the back buffer every screen composes
// into) and a registry of every surface and canvas it made; it is their only
// factory, the only way to release them, and the only way to put pixels on
// the screen (Present, through the platform).
//
// GdiDisplay32 keeps a 0x00RRGGBB back buffer and presents it as it is.
// GdiDisplay16 keeps an RGB555 one; on a desktop deeper than 16 bits it
// widens every presented rectangle through a 32768-entry table into a
// 32-bit buffer of its own first.
//
// Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/result_code.h"
#include "graphics/canvas.h"
#include "graphics/surface.h"
#include "platform/platform.h"

// The size value a caller stamps into DisplayDesc and the display checks.
inline constexpr uint32_t kDisplayDescSize = 28;

// Copied whole into the display by Initialize. Fixed-width fields only, so
// the record keeps its 28 bytes whatever the compiler.
struct DisplayDesc {
  uint32_t size = kDisplayDescSize;
  uint32_t reserved0 = 0;
  uint32_t reserved1 = 0;
  int32_t width = 0;   // back-buffer width in pixels
  int32_t height = 0;  // back-buffer height in pixels
  int32_t bits = 0;    // requested depth; only GdiDisplay16 reads it
  plat::WindowHandle window = plat::kNoWindow;
};
static_assert(sizeof(plat::WindowHandle) == 4);
static_assert(sizeof(DisplayDesc) == kDisplayDescSize);
static_assert(offsetof(DisplayDesc, size) == 0);
static_assert(offsetof(DisplayDesc, reserved0) == 4);
static_assert(offsetof(DisplayDesc, reserved1) == 8);
static_assert(offsetof(DisplayDesc, width) == 12);
static_assert(offsetof(DisplayDesc, height) == 16);
static_assert(offsetof(DisplayDesc, bits) == 20);
static_assert(offsetof(DisplayDesc, window) == 24);

class Display {
 public:
  Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Releases and deletes every registered surface.
  virtual ~Display();
  virtual ResultCode Initialize(const DisplayDesc* desc) = 0;
  virtual ResultCode Shutdown() = 0;
  virtual const DisplayDesc* GetDesc() const = 0;
  virtual PixelFormat GetFormat() const;
  // kind 0: memory surface; 1 or 2: DIB surface; other kinds, or a failed
  // allocation or registration: null. The new surface has no pixels yet.
  virtual Surface* CreateSurface(SurfaceKind kind) = 0;
  // As CreateSurface, but a canvas that could not be registered is returned
  // all the same (its Create then fails with 20).
  virtual Canvas* CreateCanvas(SurfaceKind kind) = 0;
  // 25 when s is not registered here (or there is no registry), 4 for null.
  virtual ResultCode DestroySurface(Surface* s);
  virtual ResultCode DestroyAllSurfaces();
  virtual Canvas* GetPrimary();
  // rect null: the whole back buffer. A rectangle is passed on as given;
  // the platform clips it.
  virtual ResultCode Present(const plat::Rect* rect) = 0;
  virtual ResultCode PresentAll();

  ResultCode RegisterSurface(Surface* s);
  ResultCode GrowRegistry();

  int GetId() const { return id_; }
  // Registered surfaces and canvases (the primary included).
  int SurfaceCount() const { return registryCount_; }
  int RegistryCapacity() const { return registryCapacity_; }
  // Entry i of the registry, null when free or out of range.
  Surface* RegistryEntry(int i) const {
    return registry_ && i >= 0 && i < registryCapacity_ ? registry_[i] : nullptr;
  }

 protected:
  // Makes the class for kind and registers it; the shared body of the
  // create operations of both displays.
  template <class MemoryClass, class DibClass, class Result>
  Result* MakeRegistered(SurfaceKind kind, bool keepUnregistered);
  // The stored desc's window, 0 before Initialize: what the window DC was.
  bool HasWindow() const { return window_ != plat::kNoWindow; }
  // Presents frame (rect, or the whole desc size when null) in the window.
  void PresentFrame(const plat::FrameView& frame, const plat::Rect* rect);
  // Clears the stored desc and forgets the window.
  void ClearDesc();

  int id_;
  Canvas* primary_ = nullptr;
  PixelFormat format_ = PixelFormatNone;
  int registryCount_ = 0;
  int registryCapacity_ = 0;
  Surface** registry_ = nullptr;
  DisplayDesc desc_{};
  plat::WindowHandle window_ = plat::kNoWindow;
};

class GdiDisplay32 : public Display {
 public:
  GdiDisplay32();
  ~GdiDisplay32() override;

  ResultCode Initialize(const DisplayDesc* desc) override;
  ResultCode Shutdown() override;
  const DisplayDesc* GetDesc() const override;
  Surface* CreateSurface(SurfaceKind kind) override;
  Canvas* CreateCanvas(SurfaceKind kind) override;
  ResultCode Present(const plat::Rect* rect) override;
  virtual ResultCode OnPaint(const plat::Rect* paintRect);
};

class GdiDisplay16 : public Display {
 public:
  GdiDisplay16();
  ~GdiDisplay16() override;

  ResultCode Initialize(const DisplayDesc* desc) override;
  ResultCode Shutdown() override;
  const DisplayDesc* GetDesc() const override;
  Surface* CreateSurface(SurfaceKind kind) override;
  Canvas* CreateCanvas(SurfaceKind kind) override;
  ResultCode Present(const plat::Rect* rect) override;
  // Follows a desktop switched between 16 and 32 bits, then presents.
  virtual ResultCode OnPaint(const plat::Rect* paintRect);

  // Reads the desktop depth from the platform: 15 or 16 bits present
  // directly (mode 16); deeper desktops need the conversion buffer (mode 32),
  // and without a complete buffer the display stays in mode 16.
  ResultCode CheckDesktopDepth();
  // The 32-bit buffer and the expansion table, made whole or not at all.
  ResultCode CreateConversionBuffer();
  ResultCode FreeConversionBuffer();

  int DesktopDepthMode() const { return depthMode_; }
  // Entry v (RGB555) of the expansion table as 0x00RRGGBB; null when the
  // table does not exist.
  const uint32_t* ExpansionTable() const { return table_; }
  const uint32_t* ConversionPixels() const { return conversion_; }

  static constexpr size_t kTableEntries = 32768;

 private:
  int depthMode_ = 0;
  uint32_t* conversion_ = nullptr;
  size_t conversionCount_ = 0;
  uint32_t* table_ = nullptr;
};
