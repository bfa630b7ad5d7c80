// The input state: the bridge between the window procedure and the screens.
// The window procedure writes one current input code per input message (no
// queue: a new message replaces the code). Once per input step a screen runs
// Update (the key-repeat filter), asks GetInput, and hit-tests the cursor
// against the 1000 rectangles its current view registered.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class Canvas;

// The code the window procedure writes: these values, or the virtual-key
// code of a pressed key (13 Enter, 17 Ctrl, 27 Escape, ...).
enum InputCode : int {
  InputNone = 0,
  InputLeftClick = 1,
  InputRightClick = 2,
  InputMiddleClick = 4,
  InputWheelUp = 275,    // wheel turned away from the user
  InputWheelDown = 276,  // wheel turned toward the user
  InputLeftDrag = 277,   // moved with the left button down
};

// Times one code. start 0 means idle (the clock never reads 0).
class KeyRepeatTimer {
 public:
  virtual ~KeyRepeatTimer() = default;

  void Start(int key, uint32_t durationMs);
  // While running: elapsed := clock - start.
  void Update();
  // Running and timing key: 1 while elapsed < duration; once it reaches the
  // duration the timer goes idle and 2 is returned. Idle or timing another
  // key: the timer goes idle and 0 is returned.
  int Check(int key);
  // Idle when key is the timed key; otherwise nothing.
  void Stop(int key);

  bool Running() const { return start != 0; }

  uint32_t start = 0;
  int elapsed = 0;
  uint32_t duration = 0;
  int key = 0;
};

struct HitArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int enabled = 0;  // 1 = on
  int extra = 0;    // written 0, not read
};

class InputState {
 public:
  static constexpr int kHitAreaCount = 1000;  // hit ids 0..999
  // A key reported once is held back this long, then passes every
  // kRepeatInterval; Ctrl passes on every step, as it acts while held.
  static constexpr uint32_t kRepeatDelay = 400;
  static constexpr uint32_t kRepeatInterval = 150;
  static constexpr int kCtrlKey = 17;

  InputState() = default;
  virtual ~InputState() = default;
  InputState(const InputState&) = delete;
  InputState& operator=(const InputState&) = delete;

  // Once per input step: advances the repeat timer, then filters a nonzero
  // code for key repeat (the code may become 0).
  void Update();
  // The code while the main window is the active window, else 0.
  int GetInput() const;
  // 1 when the main window is active and there is a code.
  int HasInput() const;
  // 1 when the code equals c, whether or not the window is active.
  int IsInput(int c) const { return code == c ? 1 : 0; }
  // Stops the code's repeat timer and clears the code.
  void ClearInput();
  // A key-up stops that key's timer. The button-up messages pass their mouse
  // flags here, which are no key: the click's timer keeps running, so a
  // second click soon after the first is held back like a repeat.
  void ReleaseKey(uintptr_t keyOrFlags);

  // 1 when id lies in 0..999 and the area was set (and enabled), else 0.
  int SetHitArea(int id, int x, int y, int width, int height);
  // A screen calls this before registering the areas of its current view;
  // areas otherwise stay enabled from one screen to the next.
  void DisableAllHitAreas();
  // Keeps the cursor's client position, then gives the lowest enabled id
  // whose area contains it (x <= cx < x + width, y <= cy < y + height); the
  // mask lookup when none does; -1 when that gives nothing either.
  int HitTest(plat::WindowHandle window);
  // 1 when the cursor's client position differs from the one HitTest kept.
  int HasCursorMoved(plat::WindowHandle window) const;
  // The id of the (n + 1)-th enabled area in id order; -1 for n < 0 or when
  // there are fewer.
  int GetNthEnabledArea(int n) const;

  // The mask is a canvas from the application's display, made at start-up
  // and never sized or enabled, so hit tests are decided by the areas
  // alone. CreateHitMask: 1 when the display gave a canvas, else 0.
  int CreateHitMask();
  void ReleaseHitMask();
  // -1 while the mask is disabled.
  int HitTestMask(plat::WindowHandle window);

  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  bool HasHitMask() const { return mask_ != nullptr; }

  KeyRepeatTimer repeat;
  int code = InputNone;
  HitArea areas[kHitAreaCount];

 private:
  int cursorX_ = 0;
  int cursorY_ = 0;
  Canvas* mask_ = nullptr;
  uint8_t maskEnabled_ = 0;
};

extern InputState gInputState;
