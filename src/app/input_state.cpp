#include "app/input_state.h"

#include <climits>

#include "app/globals.h"
#include "graphics/canvas.h"
#include "graphics/display.h"

namespace {

uint32_t Clock() { return plat::Get().Now(); }

bool MainWindowActive() {
  return plat::IsInstalled() && plat::Get().IsActive(gApplication.mainWindow);
}

// The mask covers the game picture and nothing beyond it.
constexpr int kMaskWidth = 1024;
constexpr int kMaskHeight = 768;

}  // namespace

// ---------------------------------------------------------- KeyRepeatTimer

void KeyRepeatTimer::Start(int k, uint32_t durationMs) {
  start = Clock();
  elapsed = 0;
  duration = durationMs;
  key = k;
}

void KeyRepeatTimer::Update() {
  // Unsigned difference first, so a clock that wraps still gives the time
  // since the start.
  if (Running()) elapsed = static_cast<int>(Clock() - start);
}

int KeyRepeatTimer::Check(int k) {
  if (!Running() || key != k) {
    start = 0;
    return 0;
  }
  if (elapsed >= 0 && static_cast<uint32_t>(elapsed) < duration) return 1;
  start = 0;
  return 2;
}

void KeyRepeatTimer::Stop(int k) {
  if (key == k) start = 0;
}

// -------------------------------------------------------------- InputState

void InputState::Update() {
  repeat.Update();
  if (code == InputNone) return;
  switch (repeat.Check(code)) {
    case 0: repeat.Start(code, kRepeatDelay); break;
    case 1:
      if (code != kCtrlKey) code = InputNone;
      break;
    default: repeat.Start(code, kRepeatInterval); break;
  }
}

int InputState::GetInput() const { return MainWindowActive() ? code : InputNone; }

int InputState::HasInput() const { return MainWindowActive() && code != InputNone ? 1 : 0; }

void InputState::ClearInput() {
  repeat.Stop(code);
  code = InputNone;
}

void InputState::ReleaseKey(uintptr_t keyOrFlags) {
  // A value no int holds is no key that could be timed.
  if (keyOrFlags <= static_cast<uintptr_t>(INT_MAX)) repeat.Stop(static_cast<int>(keyOrFlags));
  code = InputNone;
}

int InputState::SetHitArea(int id, int x, int y, int width, int height) {
  if (id < 0 || id >= kHitAreaCount) return 0;
  areas[id] = HitArea{x, y, width, height, 1, 0};
  return 1;
}

void InputState::DisableAllHitAreas() {
  for (HitArea& a : areas) a.enabled = 0;
}

int InputState::HitTest(plat::WindowHandle window) {
  plat::Get().GetCursorPos(window, &cursorX_, &cursorY_);
  for (int id = 0; id < kHitAreaCount; ++id) {
    const HitArea& a = areas[id];
    // Compared as differences so that an area near INT_MAX cannot overflow.
    if (a.enabled == 1 && cursorX_ >= a.x && cursorY_ >= a.y &&
        static_cast<long long>(cursorX_) - a.x < a.width &&
        static_cast<long long>(cursorY_) - a.y < a.height) {
      return id;
    }
  }
  return HitTestMask(window);
}

int InputState::HasCursorMoved(plat::WindowHandle window) const {
  int x = 0;
  int y = 0;
  plat::Get().GetCursorPos(window, &x, &y);
  return x != cursorX_ || y != cursorY_ ? 1 : 0;
}

int InputState::GetNthEnabledArea(int n) const {
  if (n < 0) return -1;
  for (int id = 0; id < kHitAreaCount; ++id) {
    if (areas[id].enabled != 1) continue;
    if (n-- == 0) return id;
  }
  return -1;
}

int InputState::CreateHitMask() {
  ReleaseHitMask();
  maskEnabled_ = 0;
  Display* display = gApplication.display;
  if (!display) return 0;
  Canvas* made = display->CreateCanvas(SurfaceKindMemory);
  if (made && made->GetDisplayId() != display->GetId()) {
    // The display hands back a canvas it could not register; it would never
    // take it back, so it is not kept.
    delete made;
    made = nullptr;
  }
  mask_ = made;
  return mask_ ? 1 : 0;
}

void InputState::ReleaseHitMask() {
  // The canvas is only ever given back to the display that registered it;
  // a display already gone deleted it with its registry.
  if (mask_ && gApplication.display) gApplication.display->DestroySurface(mask_);
  mask_ = nullptr;
  maskEnabled_ = 0;
}

int InputState::HitTestMask(plat::WindowHandle window) {
  if (!maskEnabled_ || !mask_) return -1;
  plat::Get().GetCursorPos(window, &cursorX_, &cursorY_);
  const int x = cursorX_;
  const int y = cursorY_;
  if (x < 0 || y < 0 || x >= kMaskWidth || y >= kMaskHeight) return -1;
  const PixelFormat format = mask_->GetFormat();
  if ((format != PixelFormatXrgb32 && format != PixelFormatXrgb32Alt) || x >= mask_->GetWidth() || y >= mask_->GetHeight()) return -1;
  const auto* pixels = static_cast<const uint32_t*>(mask_->Lock());
  if (!pixels) return -1;
  const int green = static_cast<int>((pixels[static_cast<size_t>(y) * mask_->GetPitch() + x] >> 8) & 0xFF);
  mask_->Unlock();
  return green != 0 ? green : -1;
}
