// The input state: one current input code that each input message replaces,
// and the hit areas. This holds the code and the calls the window procedure
// makes; the repeat filter and the hit areas arrive with the interpreter's
// input handling, behind the same names.
#pragma once

#include <cstdint>

enum InputCode : int {
  InputNone = 0,
  InputLeftClick = 1,
  InputRightClick = 2,
  InputMiddleClick = 4,
  InputWheelUp = 275,
  InputWheelDown = 276,
  InputLeftDrag = 277,
};

class InputState {
 public:
  virtual ~InputState() = default;
  // Any release ends the current code; the flags in wparam are not a key.
  void ReleaseKey(uintptr_t /*keyOrFlags*/) { code = InputNone; }
  void ClearInput() { code = InputNone; }
  int CreateHitMask() { return 1; }
  void ReleaseHitMask() {}

  int code = InputNone;
};

extern InputState gInputState;
