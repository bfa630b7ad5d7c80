/*
 * Keeps the table of surfaces a display has made and sends its back buffer to the window at 32 or
 * 16 bits per pixel. Both displays create through MakeRegistered, which builds the class for a
 * kind and enters it in the registry, and destroying goes through the same table. Initialize
 * copies the desc and makes the primary; Present then locks the primary, describes its pixels in a
 * FrameView and hands that to PresentFrame. The 16-bit display also owns a conversion buffer and
 * table, and depthMode_ decides whether Present uses them. Until Initialize has set a window and a
 * primary, Present returns ResultNoDc.
 */
#include "graphics/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Ids are handed out from 1 and stamped into every surface a display
// registers, so a surface made by hand (id -1) is told apart.
int gNextDisplayId = 1;

// The capacity runs 30, 40, 50 and so on. It grows only when every entry is taken and does not
// shrink until DestroyAllSurfaces frees the table.
constexpr int kFirstRegistrySize = 30;
constexpr int kRegistryGrowth = 10;
// Every registry entry is taken (only when growing it failed).
constexpr ResultCode kNoFreeEntry = 1;

// The desktop depth as the platform reports it; tests set it per case.
int DesktopBits() { return plat::IsInstalled() ? plat::Get().DesktopDepth() : 32; }

}  // namespace

// ---------------------------------------------------------------- Display

Display::Display() : id_(gNextDisplayId++) {}

// The call resolves to this class's own version, since the derived part is already gone here. If a
// derived destructor or Shutdown has emptied the registry before, it finds nothing to do.
Display::~Display() { DestroyAllSurfaces(); }

PixelFormat Display::GetFormat() const { return format_; }

Canvas* Display::GetPrimary() { return primary_; }

ResultCode Display::PresentAll() { return Present(nullptr); }

// Result is the base the caller wants back, Surface or Canvas. A kind outside the three leaves
// made null. keepUnregistered settles who owns an object that got no entry: it is deleted here, or
// it goes to the caller and DestroyAllSurfaces does not know of it.
template <class MemoryClass, class DibClass, class Result>
Result* Display::MakeRegistered(SurfaceKind kind, bool keepUnregistered) {
  Result* made = nullptr;
  if (kind == SurfaceKindMemory) {
    made = new (std::nothrow) MemoryClass(this);
  } else if (kind == SurfaceKindDib || kind == SurfaceKindDibAlt) {
    made = new (std::nothrow) DibClass(this);
  }
  if (!made) return nullptr;
  if (RegisterSurface(made) != ResultOk && !keepUnregistered) {
    delete made;
    return nullptr;
  }
  return made;
}

ResultCode Display::RegisterSurface(Surface* s) {
  if (!s) return ResultOutOfMemory;
  // The result of growing is not needed: if it failed, either there is still no registry or the
  // search below finds no free entry, and both end in kNoFreeEntry.
  if (!registry_ || registryCount_ == registryCapacity_) GrowRegistry();
  if (!registry_) return kNoFreeEntry;
  // The first hole is reused, so entries are not in order of creation: with entries 0 to 9 taken
  // and entry 3 destroyed, the next surface goes into 3, not 10.
  for (int i = 0; i < registryCapacity_; ++i) {
    if (registry_[i]) continue;
    registry_[i] = s;
    ++registryCount_;
    s->displayId_ = id_;
    return ResultOk;
  }
  return kNoFreeEntry;
}

ResultCode Display::GrowRegistry() {
  if (!registry_) {
    // The zeroed memory matters, because a null entry is what marks a free one.
    auto* fresh = static_cast<Surface**>(std::calloc(kFirstRegistrySize, sizeof(Surface*)));
    if (!fresh) return ResultOutOfMemory;
    registry_ = fresh;
    registryCount_ = 0;
    registryCapacity_ = kFirstRegistrySize;
    return ResultOk;
  }
  if (registryCapacity_ > INT32_MAX - kRegistryGrowth) return ResultOutOfMemory;
  const size_t grown = static_cast<size_t>(registryCapacity_) + kRegistryGrowth;
  auto* bigger = static_cast<Surface**>(std::calloc(grown, sizeof(Surface*)));
  if (!bigger) return ResultOutOfMemory;
  // Entries keep their index and the ten new ones stay null. The old table is freed only once the
  // new one is in hand, so a failed growth leaves the registrations as they were.
  std::memcpy(bigger, registry_, static_cast<size_t>(registryCapacity_) * sizeof(Surface*));
  std::free(registry_);
  registry_ = bigger;
  registryCapacity_ += kRegistryGrowth;
  return ResultOk;
}

ResultCode Display::DestroySurface(Surface* s) {
  if (!registry_) return ResultNotRegistered;
  if (!s) return ResultOutOfMemory;
  for (int i = 0; i < registryCapacity_; ++i) {
    // s is only compared until it is found, so a pointer that is not in the table is refused
    // without being dereferenced.
    if (registry_[i] != s) continue;
    // Without this, GetPrimary and Present would go on using the deleted canvas.
    if (s == primary_) primary_ = nullptr;
    delete s;
    registry_[i] = nullptr;
    --registryCount_;
    return ResultOk;
  }
  return ResultNotRegistered;
}

// Frees the table along with the surfaces, so a second call finds no registry and returns
// ResultNotRegistered.
ResultCode Display::DestroyAllSurfaces() {
  if (!registry_) return ResultNotRegistered;
  for (int i = 0; i < registryCapacity_; ++i) {
    Surface* s = registry_[i];
    if (!s) continue;
    s->Release();
    delete s;
    registry_[i] = nullptr;
  }
  std::free(registry_);
  registry_ = nullptr;
  registryCapacity_ = 0;
  // With the registry gone nothing is registered; the next registration
  // starts a fresh one with the count at 0.
  registryCount_ = 0;
  primary_ = nullptr;
  return ResultOk;
}

// Calls the platform unchecked; both Present methods test IsInstalled before they get here.
void Display::PresentFrame(const plat::FrameView& frame, const plat::Rect* rect) {
  const plat::Rect whole{0, 0, desc_.width, desc_.height};
  plat::Get().Present(window_, frame, rect ? *rect : whole);
}

void Display::ClearDesc() {
  // The size becomes 0 too, not the default 28, so a cleared desc would not pass the size check in
  // Initialize.
  desc_ = DisplayDesc{0, 0, 0, 0, 0, 0, plat::kNoWindow};
  window_ = plat::kNoWindow;
}

// ----------------------------------------------------------- GdiDisplay32

GdiDisplay32::GdiDisplay32() { ClearDesc(); }

// This class owns nothing beyond the registry, which the base destructor clears.
GdiDisplay32::~GdiDisplay32() = default;

ResultCode GdiDisplay32::Initialize(const DisplayDesc* desc) {
  if (!desc) return ResultNullArgument;
  if (desc->size != kDisplayDescSize) return ResultNotReady;
  std::memcpy(&desc_, desc, sizeof desc_);
  format_ = PixelFormatXrgb32;
  window_ = desc_.window;
  // A DIB canvas, because Present needs a primary that gives a present DC. CreateCanvas returns it
  // even when it got no registry entry, and that failure then shows up as the result of Create
  // below.
  primary_ = CreateCanvas(SurfaceKindDib);
  if (!primary_) return ResultNoPrimary;
  return primary_->Create(desc_.width, desc_.height);
}

ResultCode GdiDisplay32::Shutdown() {
  if (primary_) DestroySurface(primary_);
  primary_ = nullptr;
  // The result is dropped: without a registry it is ResultNotRegistered, yet shutting down an
  // empty display, or doing so twice, still succeeds.
  DestroyAllSurfaces();
  ClearDesc();
  return ResultOk;
}

const DisplayDesc* GdiDisplay32::GetDesc() const { return &desc_; }

Surface* GdiDisplay32::CreateSurface(SurfaceKind kind) {
  return MakeRegistered<MemorySurface32, DibSurface32, Surface>(kind, false);
}

Canvas* GdiDisplay32::CreateCanvas(SurfaceKind kind) {
  return MakeRegistered<MemoryCanvas32, DibCanvas32, Canvas>(kind, true);
}

ResultCode GdiDisplay32::Present(const plat::Rect* rect) {
  if (!HasWindow() || !plat::IsInstalled()) return ResultNoDc;
  // Only a presentable (DIB) primary with pixels can go to the window.
  if (!primary_ || !primary_->GetPresentDC()) return ResultNoDc;
  void* pixels = primary_->Lock();
  if (!pixels) return primary_->GetLastError();
  plat::FrameView frame;
  frame.pixels = pixels;
  frame.width = primary_->GetWidth();
  frame.height = primary_->GetHeight();
  // GetPitch counts pixels while the frame is described in bytes: 640 pixels make 2560.
  frame.pitch = primary_->GetPitch() * 4;
  frame.bitsPerPixel = 32;
  // The frame borrows the primary's own pixels, so it is handed over while the lock is held.
  PresentFrame(frame, rect);
  primary_->Unlock();
  return ResultOk;
}

ResultCode GdiDisplay32::OnPaint(const plat::Rect* paintRect) { return Present(paintRect); }

// ----------------------------------------------------------- GdiDisplay16

GdiDisplay16::GdiDisplay16() { ClearDesc(); }

GdiDisplay16::~GdiDisplay16() {
  // The buffer and the table are heap blocks of this class alone; the base destructor does not
  // know them.
  FreeConversionBuffer();
  DestroyAllSurfaces();
}

ResultCode GdiDisplay16::Initialize(const DisplayDesc* desc) {
  if (!desc) return ResultNullArgument;
  if (desc->size != kDisplayDescSize) return ResultNotReady;
  std::memcpy(&desc_, desc, sizeof desc_);
  // Every surface of this display is RGB555, whatever depth was asked for,
  // so the codecs must decode into that format too.
  format_ = PixelFormatRgb555;
  window_ = desc_.window;
  depthMode_ = 16;
  // This may build the conversion buffer, which takes its size from desc_ and refuses to work
  // without window_, so both are set before it.
  CheckDesktopDepth();
  primary_ = CreateCanvas(SurfaceKindDib);
  if (!primary_) return ResultNoPrimary;
  return primary_->Create(desc_.width, desc_.height);
}

ResultCode GdiDisplay16::Shutdown() {
  DestroyAllSurfaces();
  FreeConversionBuffer();
  primary_ = nullptr;
  ClearDesc();
  return ResultOk;
}

const DisplayDesc* GdiDisplay16::GetDesc() const { return &desc_; }

Surface* GdiDisplay16::CreateSurface(SurfaceKind kind) {
  return MakeRegistered<MemorySurface16, DibSurface16, Surface>(kind, false);
}

Canvas* GdiDisplay16::CreateCanvas(SurfaceKind kind) {
  return MakeRegistered<MemoryCanvas16, DibCanvas16, Canvas>(kind, true);
}

// A desktop of 24 or 32 bits tries for mode 32, 15 or 16 sets mode 16, and a lower depth such as 8
// leaves the mode alone. Going to mode 16 keeps the buffers, so a later switch back finds them
// ready. The result is ResultOk even when no buffer could be made.
ResultCode GdiDisplay16::CheckDesktopDepth() {
  const int bits = DesktopBits();
  const bool shallow = bits == 15 || bits == 16;
  if (shallow) {
    depthMode_ = 16;
  } else if (bits > 16 && depthMode_ != 32) {
    // Mode 32 presents through the table; without a complete buffer it
    // would have nothing to present through, so the display stays at 16 and
    // leaves the widening to the platform.
    if (CreateConversionBuffer() == ResultOk) depthMode_ = 32;
  }
  return ResultOk;
}

ResultCode GdiDisplay16::CreateConversionBuffer() {
  if (!HasWindow()) return ResultNotReady;
  if (conversion_ && table_) return ResultOk;
  // Checked before the sides are multiplied, since a negative one would turn into a huge size_t.
  if (desc_.width < 1 || desc_.height < 1 || desc_.width > kMaxSurfaceSide || desc_.height > kMaxSurfaceSide) {
    return ResultDibFailed;
  }
  const size_t count = static_cast<size_t>(desc_.width) * static_cast<size_t>(desc_.height);
  auto* conversion = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  if (!conversion) return ResultDibFailed;
  auto* table = static_cast<uint32_t*>(std::malloc(kTableEntries * sizeof(uint32_t)));
  if (!table) {
    std::free(conversion);
    return ResultOutOfMemory;
  }
  // Repeating the top bits stretches 0..31 over the full 0..255: 31 becomes 248 | 7 = 255 and 16
  // becomes 128 | 4 = 132. Entry 0x7C00, full red, is therefore 0x00FF0000.
  for (uint32_t v = 0; v < kTableEntries; ++v) {
    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    table[v] = ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
  }
  // The members are set only once both blocks exist, so a failure above leaves no half-made pair
  // behind.
  conversion_ = conversion;
  conversionCount_ = count;
  table_ = table;
  return ResultOk;
}

// Can be called twice, since freeing null does nothing. Mode 32 drops to 16 because nothing is
// left to widen through. The result only tells whether there is a window.
ResultCode GdiDisplay16::FreeConversionBuffer() {
  std::free(table_);
  table_ = nullptr;
  std::free(conversion_);
  conversion_ = nullptr;
  conversionCount_ = 0;
  if (depthMode_ == 32) depthMode_ = 16;
  return HasWindow() ? ResultOk : ResultNotReady;
}

ResultCode GdiDisplay16::Present(const plat::Rect* rect) {
  if (!HasWindow() || !plat::IsInstalled()) return ResultNoDc;
  if (!primary_ || !primary_->GetPresentDC()) return ResultNoDc;
  auto* pixels = static_cast<const uint16_t*>(primary_->Lock());
  if (!pixels) return primary_->GetLastError();
  plat::FrameView frame;
  if (depthMode_ == 32 && conversion_ && table_) {
    // Only the part of the rectangle inside both the back buffer and the
    // conversion buffer (both desc-sized, but checked apart) is widened.
    const int w = std::min<int>(desc_.width, primary_->GetWidth());
    const int h = std::min<int>(desc_.height, primary_->GetHeight());
    int left = 0, top = 0, right = w, bottom = h;
    // On a 640 by 480 buffer, a rectangle from (-10, 5) to (700, 500) becomes (0, 5) to (640,
    // 480). One that lies wholly outside ends with right <= left or bottom <= top, and the loops
    // do nothing.
    if (rect) {
      left = std::max(rect->left, 0);
      top = std::max(rect->top, 0);
      right = std::min(rect->right, w);
      bottom = std::min(rect->bottom, h);
    }
    const size_t pitch = static_cast<size_t>(primary_->GetPitch());
    const size_t rowOut = static_cast<size_t>(desc_.width);
    for (int y = top; y < bottom; ++y) {
      const uint16_t* in = pixels + static_cast<size_t>(y) * pitch;
      uint32_t* out = conversion_ + static_cast<size_t>(y) * rowOut;
      // Bit 15 carries no colour; masking it off keeps the index inside the 32768 entries.
      for (int x = left; x < right; ++x) out[x] = table_[in[x] & 0x7FFF];
    }
    // The frame describes the whole buffer although only the rectangle was refreshed. The rest
    // holds older conversions, and PresentFrame passes the same rectangle on.
    frame.pixels = conversion_;
    frame.width = desc_.width;
    frame.height = desc_.height;
    frame.pitch = desc_.width * 4;
    frame.bitsPerPixel = 32;
  } else {
    frame.pixels = pixels;
    frame.width = primary_->GetWidth();
    frame.height = primary_->GetHeight();
    frame.pitch = primary_->GetPitch() * 2;
    frame.bitsPerPixel = 16;
  }
  // A failed unlock ends the call before anything reaches the window.
  const ResultCode unlocked = primary_->Unlock();
  if (unlocked != ResultOk) return unlocked;
  PresentFrame(frame, rect);
  return ResultOk;
}

ResultCode GdiDisplay16::OnPaint(const plat::Rect* paintRect) {
  CheckDesktopDepth();
  return Present(paintRect);
}
