#include "app/save_data.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/restore_services.h"
#include "foundation/memory_file.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace {

StandInRestoreServices gStandInServices;

bool ValidSlot(int n) { return n >= 0 && n < SaveDataStore::kSlotCount; }

}  // namespace

int StandInRestoreServices::CurrentScreenId() { return gApplication.currentScreen; }

// ------------------------------------------------------------- SaveRecord

void SaveRecord::Clear() {
  std::memset(bytes_, 0, sizeof(bytes_));
  SetFullAnimeEnabled(1);
}

void SaveRecord::SetText(uint32_t at, uint32_t size, const char* text) {
  char* field = reinterpret_cast<char*>(bytes_ + at);
  size_t n = text ? std::strlen(text) : 0;
  if (n > size - 1) n = sjis::BoundaryAtOrBefore(text, n, size - 1);
  // The text may be a view of this very field (a caller copying a name onto
  // itself), so move rather than copy.
  if (n > 0) std::memmove(field, text, n);
  std::memset(field + n, 0, size - n);
}

void SaveRecord::TerminateText(uint32_t at, uint32_t size) {
  char* field = reinterpret_cast<char*>(bytes_ + at);
  if (std::memchr(field, 0, size) != nullptr) return;
  field[sjis::BoundaryAtOrBefore(field, size, size - 1)] = '\0';
}

const char* SaveRecord::channelSound(int channel) const {
  if (channel < kFirstSoundChannel || channel > kLastSoundChannel) return "";
  return Text(kChannelSounds + kChannelSoundSize * static_cast<uint32_t>(channel));
}

void SaveRecord::SetChannelSound(int channel, const char* text) {
  if (channel < kFirstSoundChannel || channel > kLastSoundChannel) return;
  SetText(kChannelSounds + kChannelSoundSize * static_cast<uint32_t>(channel), kChannelSoundSize, text);
}

const char* SaveRecord::spriteName(int i) const {
  return InRange(i, kSpriteCount) ? Text(kSpriteName + kSpriteNameSize * static_cast<uint32_t>(i)) : "";
}

void SaveRecord::SetSpriteName(int i, const char* text) {
  if (InRange(i, kSpriteCount)) SetText(kSpriteName + kSpriteNameSize * static_cast<uint32_t>(i), kSpriteNameSize, text);
}

const char* SaveRecord::layerImageName(int i) const {
  return InRange(i, kLayerCount) ? Text(kLayerImageName + kNameSize * static_cast<uint32_t>(i)) : "";
}

void SaveRecord::SetLayerImageName(int i, const char* text) {
  if (InRange(i, kLayerCount)) SetText(kLayerImageName + kNameSize * static_cast<uint32_t>(i), kNameSize, text);
}

const char* SaveRecord::StringVariable(int i) const {
  return InRange(i, kStringVariableCount)
             ? Text(kStringVariables + kStringVariableSize * static_cast<uint32_t>(i))
             : "";
}

void SaveRecord::SetStringVariable(int i, const char* text) {
  if (InRange(i, kStringVariableCount)) {
    SetText(kStringVariables + kStringVariableSize * static_cast<uint32_t>(i), kStringVariableSize, text);
  }
}

void SaveRecord::Sanitise() {
  TerminateText(kStatusTitle, kStatusTitleSize);
  TerminateText(kStatusText, kStatusTextSize);
  TerminateText(kSaveComment, kSaveCommentSize);
  // Only the channels in use: the entries below channel 4 are other fields.
  for (int c = kFirstSoundChannel; c <= kLastSoundChannel; ++c) {
    TerminateText(kChannelSounds + kChannelSoundSize * static_cast<uint32_t>(c), kChannelSoundSize);
  }
  TerminateText(kBackgroundName, kNameSize);
  for (int i = 0; i < kSpriteCount; ++i) TerminateText(kSpriteName + kSpriteNameSize * i, kSpriteNameSize);
  for (int i = 0; i < kLayerCount; ++i) TerminateText(kLayerImageName + kNameSize * i, kNameSize);
  TerminateText(kMovieName, kNameSize);
  for (int i = 0; i < kStringVariableCount; ++i) {
    TerminateText(kStringVariables + kStringVariableSize * i, kStringVariableSize);
  }

  if (gosubDepth() > kGosubMax) SetGosubDepth(kGosubMax);
  // Music tracks are 1..99; anything else is no music.
  if (bgmTrack() >= 100) SetBgmTrack(0);
  for (int i = 0; i < kSpriteCount; ++i) {
    if (spriteSlot(i) >= kSpriteCount) SetSpriteSlot(i, kSpriteCount - 1);
  }
  SetDrawOrderCount(std::clamp<int32_t>(drawOrderCount(), 0, kSpriteCount));
  SetLayerCount(std::clamp<int32_t>(layerCount(), 0, kLayerCount));
  for (int i = 0; i < kSpriteCount; ++i) {
    if (drawOrder(i) < -1 || drawOrder(i) >= kSpriteCount) SetDrawOrder(i, -1);
  }
  for (int i = 0; i < kLayerCount; ++i) {
    if (layerList(i) < -1 || layerList(i) >= kLayerCount) SetLayerList(i, -1);
  }
  SetFlowHistoryCount(std::clamp<int32_t>(flowHistoryCount(), 0, kFlowHistoryMax));
  for (int i = 0; i < kFlowHistoryMax; ++i) {
    if (flowHistory(i) < 0 || flowHistory(i) >= kFlowHistoryMax) SetFlowHistory(i, 0);
  }
}

// ---------------------------------------------------------- SaveDataStore

SaveDataStore::SaveDataStore() = default;  // every record starts cleared
SaveDataStore::~SaveDataStore() = default;

void SaveDataStore::ClearCurrent() {
  current.Clear();
  Stamp() = plat::Get().Now();
}

int SaveDataStore::ClearSlot(int n) {
  if (!ValidSlot(n)) return 0;
  slots[n].Clear();
  slotsSettled_ = true;
  return 1;
}

int SaveDataStore::WriteFile() {
  BinaryBuffer plain;
  if (plain.Allocate(static_cast<int>(kPayloadSize)) != ResultOk) return 0;
  for (const SaveRecord& slot : slots) {
    if (plain.PutBytes(slot.Bytes(), SaveRecord::kSize) != static_cast<int>(SaveRecord::kSize)) return 0;
  }
  BinaryBuffer scrambled;
  if (scrambler.EncodeStream(&plain, &scrambled) != ResultOk) return 0;
  // Synced: this file holds every saved game, and it is written only when
  // the player saves or erases.
  return scrambled.SaveToFile(FilePath().c_str(), 0, true) == ResultOk ? 1 : 0;
}

int SaveDataStore::ReadFile() {
  slotsSettled_ = true;
  const std::string pathText = FilePath();
  const char* path = pathText.c_str();
  BinaryBuffer raw;
  const ResultCode r = raw.LoadFromFile(path, 0, static_cast<int>(kFileSize));
  if (r != ResultOk) {
    if (r == ResultEntryTooLarge || (r == ResultNullArgument && plat::PathExists(path))) MoveFileAside(path);
    return 0;
  }
  const int taken = TakeFileImage(&raw);
  // A file that did not decode, or is not exactly a save file's size, goes
  // aside so the next save cannot bury it.
  if (taken != 1 || static_cast<uint32_t>(raw.GetSize()) != kFileSize) MoveFileAside(path);
  return taken;
}

int SaveDataStore::TakeFileImage(MemoryFile* raw) {
  BinaryBuffer plain;
  if (raw == nullptr || scrambler.DecodeStream(raw, &plain) != ResultOk) return 0;
  // A short file still gives the slots it holds, the last one perhaps only
  // in part.
  const uint32_t n = std::min(static_cast<uint32_t>(plain.GetSize()), kPayloadSize);
  const uint8_t* src = plain.GetData();
  for (uint32_t at = 0, slot = 0; at < n; at += SaveRecord::kSize, ++slot) {
    std::memcpy(slots[slot].Bytes(), src + at, std::min(SaveRecord::kSize, n - at));
    slots[slot].Sanitise();
  }
  loaded = 1;
  return 1;
}

int SaveDataStore::SaveSlot(int n) {
  if (!ValidSlot(n)) return 0;
  plat::Platform& p = plat::Get();
  const plat::LocalTime t = p.GetLocalTime();
  current.SetSaveYear(static_cast<uint16_t>(t.year));
  current.SetSaveMonth(static_cast<uint8_t>(t.month));
  current.SetSaveDay(static_cast<uint8_t>(t.day));
  current.SetSaveHour(static_cast<uint8_t>(t.hour));
  current.SetSaveMinute(static_cast<uint8_t>(t.minute));
  // Whole seconds since the last stamp; unsigned, so a clock that wrapped
  // still counts forwards.
  const uint32_t now = p.Now();
  current.SetPlaySeconds(current.playSeconds() + (now - Stamp()) / 1000u);
  Stamp() = now;
  current.SetUsed(1);
  slots[n] = current;
  slotsSettled_ = true;
  return WriteFile();
}

int SaveDataStore::LoadSlot(int n) {
  if (!ValidSlot(n)) return 0;
  // The slots in memory are the truth once the file was read or a slot
  // changed; only a store that never saw the file reads it here.
  if (!slotsSettled_ && ReadFile() != 1) return 0;
  current = slots[n];
  // The slot may have been filled from a current record that a writer
  // left out of range; what the restore reads is brought back in range.
  current.Sanitise();
  return 1;
}

int SaveDataStore::RestoreFromSlot(int n) {
  if (!ValidSlot(n) || slots[n].used() != 1) return -1;
  if (LoadSlot(n) != 1) return -1;
  RestoreServices& s = services_ ? *services_ : gStandInServices;

  s.ClearBacklog();
  // PlayBgm records the track it starts into the current record again.
  const int track = current.bgmTrack();
  current.SetBgmTrack(0);
  s.StopBgm(1);
  s.PlayBgm(track, 1, 1);
  s.SetScreenMode(kModeAfterLoad);
  s.RestoreStage();

  const char* loopSe = current.channelSound(SaveRecord::kFirstSoundChannel);
  if (loopSe[0] != '\0') {
    s.PlaySe(loopSe, 1);
  } else {
    s.StopSe();
    s.StopLoopSe();
  }
  for (int c = SaveRecord::kFirstSoundChannel + 1; c <= SaveRecord::kLastSoundChannel; ++c) {
    const char* name = current.channelSound(c);
    if (name[0] != '\0') {
      s.PlayOnChannel(name, c);
    } else {
      s.StopChannel(c);
    }
  }
  s.ForgetWaitCursor();
  if (s.CurrentScreenId() == ScreenGame) {
    s.SetScreenMode(kModeNormal);
    s.SetShownEntry(0);
  }
  if (n >= kMovieSlotFirst && current.movieName()[0] != '\0') {
    s.InitMovies();
    const int32_t rect[4] = {current.movieRect(0), current.movieRect(1), current.movieRect(2), current.movieRect(3)};
    s.PlayMovie(current.movieName(), rect, 0);
  }

  // The branch is chosen on the stored offsets as they are; only the jump
  // itself is kept out of the compiled script's header.
  const int32_t resume = current.resumePosition();
  const int32_t target = std::max(resume, kFirstCodeOffset);
  int result;
  if (current.resumeAtOnce() == 1) {
    s.JumpTo(target);
    s.RunUntilWait(0);
    result = 2;
  } else if (resume != 0 && resume != current.scriptPosition()) {
    s.JumpTo(target);
    s.RunUntilWait(0);
    result = 1;
  } else {
    s.CloseSelectBox();
    s.ClearHover();
    s.JumpTo(target);
    s.RunUntilWait(0);
    current.SetResumePosition(target);
    result = 2;
  }

  if (s.FlagWindowShowsLocal()) s.FillLocalPage();
  s.FillGlobalPage();
  // Play time counts from here, not from when the program started.
  Stamp() = plat::Get().Now();
  return result;
}

void SaveDataStore::SetFilePath(const char* path) { filePath_ = path ? path : ""; }

void SaveDataStore::SetRestoreServices(RestoreServices* services) { services_ = services; }

void SaveDataStore::SetPlayTimeStamp(uint32_t* stamp) { stamp_ = stamp; }

std::string SaveDataStore::FilePath() const {
  if (!filePath_.empty()) return filePath_;
  // The install folder ends with its separator.
  std::string path = gApplication.installFolder.TextOrEmpty();
  path += gApplication.saveFileName;
  return path;
}

uint32_t& SaveDataStore::Stamp() { return stamp_ ? *stamp_ : gApplication.playTimeStamp; }
