// Numbered transitions between pictures. Stands in until the transition
// engine lands: set-up and release have nothing to do yet (the real release
// does nothing either; its work canvas goes with the display).
#pragma once

class TransitionEngine {
 public:
  virtual ~TransitionEngine() = default;
  int Init() { return 1; }
  void Release() {}
};

extern TransitionEngine gTransitionEngine;
