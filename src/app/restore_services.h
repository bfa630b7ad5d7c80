// What loading a saved game calls in the rest of the engine. The restore
// (SaveDataStore::RestoreFromSlot) only decides what happens in which
// order; each step is one call here, so the sequence can be checked against
// a recording fake, and the store does not depend on the music, stage,
// script and screen code directly.
#pragma once

#include <cstdint>

class RestoreServices {
 public:
  virtual ~RestoreServices() = default;

  // The message window forgets its backlog.
  virtual void ClearBacklog() = 0;
  // Music: stop (fade as given), then start a track; track 0 stops.
  virtual void StopBgm(int fade) = 0;
  virtual void PlayBgm(int track, int loop, int record) = 0;
  // The current screen.
  virtual int CurrentScreenId() = 0;
  virtual void SetScreenMode(int mode) = 0;
  virtual void SetShownEntry(int entry) = 0;
  virtual void ClearHover() = 0;
  // The stage rebuilds background, sprites and layers from the current record.
  virtual void RestoreStage() = 0;
  // Looping sound effect (channel 4) and the sound channels 5..25.
  virtual void PlaySe(const char* name, int loop) = 0;
  virtual void StopSe() = 0;
  virtual void StopLoopSe() = 0;
  virtual void PlayOnChannel(const char* name, int channel) = 0;
  virtual void StopChannel(int channel) = 0;
  // The anime layer drops its wait cursor.
  virtual void ForgetWaitCursor() = 0;
  // Movies.
  virtual void InitMovies() = 0;
  virtual void PlayMovie(const char* name, const int32_t rect[4], int slot) = 0;
  // The script goes on from an offset (already at or past the code start).
  virtual void JumpTo(int32_t offset) = 0;
  virtual void RunUntilWait(int arg) = 0;
  virtual void CloseSelectBox() = 0;
  // The flag window: whether it shows local flags (debug levels 1 and 6),
  // and its two pages.
  virtual bool FlagWindowShowsLocal() = 0;
  virtual void FillLocalPage() = 0;
  virtual void FillGlobalPage() = 0;
};

// Stands in until the music, stage, script, message window, anime layer,
// select box and flag window can be called: it reports the application's
// current screen and does nothing else, so a restore copies the record and
// leaves the running game as it is.
class StandInRestoreServices : public RestoreServices {
 public:
  void ClearBacklog() override {}
  void StopBgm(int) override {}
  void PlayBgm(int, int, int) override {}
  int CurrentScreenId() override;
  void SetScreenMode(int) override {}
  void SetShownEntry(int) override {}
  void ClearHover() override {}
  void RestoreStage() override {}
  void PlaySe(const char*, int) override {}
  void StopSe() override {}
  void StopLoopSe() override {}
  void PlayOnChannel(const char*, int) override {}
  void StopChannel(int) override {}
  void ForgetWaitCursor() override {}
  void InitMovies() override {}
  void PlayMovie(const char*, const int32_t[4], int) override {}
  void JumpTo(int32_t) override {}
  void RunUntilWait(int) override {}
  void CloseSelectBox() override {}
  bool FlagWindowShowsLocal() override { return false; }
  void FillLocalPage() override {}
  void FillGlobalPage() override {}
};
