// Screens 0 to 13 until each one lands: the logo shows a black picture for a
// moment and moves on to the demo title, which shows its own plain picture
// and waits. They keep the frame pass, the screen switch and the window
// working end to end.
#pragma once

#include <cstdint>

#include "screens/screen.h"

// Makes the screen for an id 0..13; null for any other id.
Screen* CreateScreen(int id);

class PlaceholderScreen : public Screen {
 public:
  PlaceholderScreen(int id, uint32_t colour) : id_(id), colour_(colour) {}
  ~PlaceholderScreen() override { ReleaseResources(); }
  void Reset() override { state = 0; }
  void ReleaseResources() override {}
  int Run() override;
  int Id() const { return id_; }
  int RunCount() const { return runs_; }

 protected:
  int id_;
  uint32_t colour_;
  int runs_ = 0;
};

class PlaceholderLogoScreen : public PlaceholderScreen {
 public:
  static constexpr uint32_t kShowMs = 1000;
  PlaceholderLogoScreen() : PlaceholderScreen(0, 0x000000) {}
  int Run() override;

 private:
  uint32_t deadline_ = 0;
};
