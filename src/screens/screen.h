// The abstract screen. The frame pass runs the current screen's Run again
// and again while it returns nonzero; screens switch only through
// Application::SetCurrentScreen. The virtual operations keep their order:
// other parts of the engine call them through the screen table.
#pragma once

#include "text/text_typesetter.h"

class Canvas;

class Screen {
 public:
  Screen() = default;
  virtual ~Screen() = default;
  virtual void Reset() = 0;
  virtual void ReleaseResources() = 0;
  virtual int Run() = 0;
  virtual int GetMode() { return -1; }
  virtual void SetMode(int /*mode*/) {}
  virtual void SetState(int /*state*/) {}
  virtual void SetReturnScreen(int /*id*/) {}
  virtual void ClearHover() {}
  virtual int GetHoverId() { return -1; }
  virtual void SetTextWait(int /*wait*/) {}
  virtual void SetShownEntry(int /*entry*/) {}
  virtual void SetLoadMode(int /*load*/) {}
  virtual void SetSubmenuMode(int mode) { submenuMode = mode; }

  // Loads p_submenu into submenuCanvas. Until the submenu bar lands there is
  // no bar picture to load, and the screens draw without it.
  int LoadSubmenuImage() { return 0; }

  Canvas* submenuCanvas = nullptr;
  int submenuMode = 1;
  TextTypesetter typesetter;

  // State shared by the concrete screens' common bodies.
  int state = 0;
  int hoverId = -1;
  int pointerId = -1;
  int previousId = -1;
  int returnScreen = 0;
};
