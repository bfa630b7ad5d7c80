// The timed overlays over the game picture. Stands in until the anime layer
// lands; it counts the volume displays asked for, which the window
// procedure's hotkeys must show even at their limits.
#pragma once

class AnimeLayer {
 public:
  virtual ~AnimeLayer() = default;
  int Init() { return 1; }
  void Release() {}
  void ShowVolume() { ++volumeShown; }
  int volumeShown = 0;
};

extern AnimeLayer gAnimeLayer;
