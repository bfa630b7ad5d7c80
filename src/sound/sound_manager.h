// The sound device with its 100 channels. Until the sound library lands this
// is a silent device: it never initialises, so the engine runs without sound
// exactly as it does when no sound device can be opened.
#pragma once

#include <cstdint>

class SoundManager {
 public:
  virtual ~SoundManager() = default;
  int Init(const char* /*packPath*/) { return 0; }
  bool IsReady() const { return false; }
};
