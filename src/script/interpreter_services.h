// What the interpreter asks of parts that land in later work: the anime
// layer's wait cursor, the running-scenario window's line fields, the flag
// window's change notice and the one-shot sound-effect channel. Each default
// below is a STAND-IN that answers as a game without that part would; the
// later parts (and the tests) put their own object in
// ScriptEngine::interpreterServices.
//
// The music fade of OpProgram 0 and 4 is not here: it is the same fade the
// end of the code uses, ScriptServices::FadeOutBgm, so both ways back to the
// title fade alike.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class InterpreterServices {
 public:
  virtual ~InterpreterServices() = default;

  // AnimeLayer::ForgetWaitCursor, at the start of every step. STAND-IN: the
  // anime layer draws no wait cursor yet, so there is nothing to forget.
  virtual void ForgetWaitCursor() {}

  // One line field of the running-scenario window (the dialog's control
  // `controlId` gets `text`). STAND-IN: the debug windows are not built yet.
  virtual void SetScenarioLine(plat::WindowHandle /*window*/, int /*controlId*/, const char* /*text*/) {}

  // FlagWindow::OnFlagChanged(tag, index), after a script write of a flag
  // while the flag window is open. STAND-IN: no flag window yet.
  virtual void OnFlagChanged(uint8_t /*tag*/, int /*index*/) {}

  // Application::IsSePlaying: 1 while the one-shot sound-effect channel
  // plays. STAND-IN: no sound effects play yet, so 0.
  virtual int IsSePlaying() { return 0; }
};

// The engine's default: one object for the whole run, never destroyed (the
// global engine outlives every other global and may still call it).
InterpreterServices* DefaultInterpreterServices();
