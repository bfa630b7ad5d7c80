// The movie player's ten slots. Until movies land nothing ever opens, so a
// volume change has nothing to reach; the last value is kept for the tests of
// the window procedure.
#pragma once

class MoviePlayer {
 public:
  virtual ~MoviePlayer() = default;
  // slot -1 means every slot.
  void SetVolume(int slot, int volume) {
    lastSlot = slot;
    lastVolume = volume;
  }
  int lastSlot = 0;
  int lastVolume = 0;
};
