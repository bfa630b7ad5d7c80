#include "app/system_data.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/globals.h"
#include "foundation/memory_file.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// ＭＳ ゴシック
constexpr char kDefaultFontFace[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
static_assert(sizeof(kDefaultFontFace) <= SystemDataBlock::kFontFaceSize);

constexpr MessageColour Rgb(uint8_t r, uint8_t g, uint8_t b) { return MessageColour{255, r, g, b}; }

constexpr MessageColourSet kDefaultColourSet0 = {
    Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(0, 255, 255), Rgb(0, 0, 255), Rgb(0, 0, 0)};

// The four sets the player can pick besides the editable set 0. The block
// has no room for them (bytes 240..279 fit only two, and what follows is
// the selected index and the scenes), so they are fixed here and never
// stored: text, text shadow, backlog text, backlog shadow, window.
constexpr MessageColourSet kBuiltInColourSets[SystemData::kColourSetCount] = {
    kDefaultColourSet0,  // not used: set 0 is the block's own
    // 1: warm sepia.
    {Rgb(255, 248, 220), Rgb(64, 40, 16), Rgb(255, 224, 160), Rgb(96, 56, 16), Rgb(48, 32, 16)},
    // 2: night blue.
    {Rgb(224, 240, 255), Rgb(0, 24, 80), Rgb(160, 208, 255), Rgb(0, 0, 128), Rgb(0, 16, 64)},
    // 3: dark text on a pale band.
    {Rgb(24, 24, 24), Rgb(232, 232, 232), Rgb(64, 64, 64), Rgb(255, 255, 255), Rgb(240, 240, 236)},
    // 4: forest green.
    {Rgb(216, 255, 216), Rgb(0, 56, 0), Rgb(144, 255, 144), Rgb(0, 96, 0), Rgb(0, 40, 16)},
};

// Built-in volume presets: master, BGM, voice, SE, then channels 5..22.
constexpr int kPresetChannels = 18;
struct VolumePreset {
  uint8_t master, bgm, voice, se;
  uint8_t channel[kPresetChannels];
};
constexpr VolumePreset kVolumePresets[7] = {
    {100, 92, 96, 90, {96, 96, 96, 96, 96, 96, 96, 86, 90, 1, 2, 82, 100, 100, 7, 8, 9, 10}},
    {100, 92, 94, 88, {94, 94, 94, 94, 94, 94, 94, 70, 92, 1, 2, 84, 96, 96, 70, 70, 70, 70}},
    {100, 82, 94, 82, {86, 86, 86, 86, 86, 86, 86, 86, 82, 1, 2, 78, 92, 92, 70, 70, 70, 70}},
    {100, 70, 98, 70, {97, 97, 97, 97, 97, 97, 97, 85, 75, 1, 2, 70, 70, 70, 70, 70, 70, 70}},
    {100, 70, 99, 70, {97, 97, 97, 97, 97, 97, 97, 90, 70, 1, 2, 97, 95, 99, 70, 70, 70, 70}},
    {100, 70, 70, 70, {1, 1, 1, 1, 1, 1, 1, 1, 1, 11, 22, 1, 1, 1, 70, 70, 70, 70}},
    {100, 93, 93, 80, {86, 86, 86, 86, 86, 86, 86, 80, 78, 1, 2, 85, 90, 88, 70, 70, 70, 70}},
};

// A text field read from disk may run to its end; cut it on a character
// boundary so no reader scans past the field.
void TerminateField(char* field, size_t size) {
  if (std::memchr(field, 0, size) != nullptr) return;
  field[sjis::BoundaryAtOrBefore(field, size, size - 1)] = '\0';
}

template <typename T>
void Clamp(T* v, T lo, T hi) {
  if (*v < lo) *v = lo;
  if (*v > hi) *v = hi;
}

void ClampVolumes(SoundSettings* s) {
  uint8_t* volumes[] = {&s->masterVolume, &s->bgmVolume, &s->voiceVolume, &s->seVolume};
  for (uint8_t* v : volumes) Clamp<uint8_t>(v, 0, 100);
  for (uint8_t& v : s->channelVolume) Clamp<uint8_t>(&v, 0, 100);
}

std::string SystemFilePath(const char* folder) {
  // The install folder ends with its separator already; the doubled one
  // collapses at the file service.
  std::string path = folder ? folder : "";
  path += '\\';
  path += SystemData::kFileName;
  return path;
}

const char* InstallFolder() { return gApplication.installFolder.TextOrEmpty(); }

}  // namespace

SystemData::SystemData() {
  std::memset(&block, 0, sizeof(block));
  block.lastSavedSlot = -1;
  ResetConfig();
  ResetSound();
}

SystemData::~SystemData() = default;

void SystemData::ResetConfig() {
  block.fullScreen = 0;
  block.TransitionMode = 0;
  block.skipUnread = 0;
  block.keepSkipAtChoice = 0;
  block.keepAutoAtChoice = 0;
  block.reserved5 = 1;
  block.textSpeed = 40;
  block.autoSpeed = 20;
  block.colourSet0 = kDefaultColourSet0;
  block.colourSetIndex = 0;
  block.fullAnimeSwitch = 1;
  block.blinkSwitch = 1;
  block.mouthSwitch = 1;
  block.reserved58796 = 1;
  std::memset(block.fontFace, 0, sizeof(block.fontFace));
  std::memcpy(block.fontFace, kDefaultFontFace, sizeof(kDefaultFontFace));
}

void SystemData::ResetSound() {
  block.currentSound.masterVolume = 100;
  block.currentSound.bgmVolume = 70;
  block.currentSound.voiceVolume = 70;
  block.currentSound.seVolume = 70;
  for (SoundSettings* s : {&block.currentSound, &block.userPreset1, &block.userPreset2}) {
    std::memset(s->channelVolume, 70, sizeof(s->channelVolume));
    std::memset(s->channelMute, 0, sizeof(s->channelMute));
  }
  ApplyVolumePreset(0);
  std::memset(block.voiceSwitches, 1, sizeof(block.voiceSwitches));
}

void SystemData::ApplyVolumePreset(int n) {
  if (n == 7) {
    block.currentSound = block.userPreset1;
    return;
  }
  if (n == 8) {
    block.currentSound = block.userPreset2;
    return;
  }
  if (n < 0 || n > 6) return;
  const VolumePreset& p = kVolumePresets[n];
  SoundSettings& s = block.currentSound;
  s.masterVolume = p.master;
  s.bgmVolume = p.bgm;
  s.voiceVolume = p.voice;
  s.seVolume = p.se;
  s.masterMute = s.bgmMute = s.voiceMute = s.seMute = 0;
  // Channels 23..34 are not part of a preset and keep what they have.
  for (int i = 0; i < kPresetChannels; ++i) {
    s.channelVolume[i] = p.channel[i];
    s.channelMute[i] = 0;
  }
}

int SystemData::Save() { return Save(InstallFolder()); }
int SystemData::Load() { return Load(InstallFolder()); }

int SystemData::Save(const char* folder) {
  BinaryBuffer plain;
  if (plain.Allocate(sizeof(block)) != ResultOk) return 0;
  if (plain.PutBytes(&block, sizeof(block)) != static_cast<int>(sizeof(block))) return 0;
  BinaryBuffer scrambled;
  if (scrambler.EncodeStream(&plain, &scrambled) != ResultOk) return 0;
  // No sync: the interpreter rewrites this file after every global flag,
  // and a lost last write costs a flag, not a game.
  return scrambled.SaveToFile(SystemFilePath(folder).c_str(), 0, false) == ResultOk ? 1 : 0;
}

int SystemData::Load(const char* folder) {
  const std::string path = SystemFilePath(folder);
  BinaryBuffer raw;
  ResultCode r = raw.LoadFromFile(path.c_str(), 0, static_cast<int>(kFileSize));
  if (r != ResultOk) {
    // Too large, or empty: not ours, keep it out of the next save's way. A
    // missing or momentarily unreadable file is left where it is.
    if (r == ResultEntryTooLarge || (r == ResultNullArgument && plat::PathExists(path))) {
      MoveFileAside(path.c_str());
    }
    return 0;
  }
  BinaryBuffer plain;
  if (scrambler.DecodeStream(&raw, &plain) != ResultOk) {
    MoveFileAside(path.c_str());
    return 0;
  }
  // A short file still holds the settings at its start; the rest keeps the
  // defaults.
  const int n = plain.GetSize() < static_cast<int>(sizeof(block)) ? plain.GetSize()
                                                                   : static_cast<int>(sizeof(block));
  if (n > 0) std::memcpy(&block, plain.GetData(), static_cast<size_t>(n));
  if (static_cast<uint32_t>(raw.GetSize()) != kFileSize) MoveFileAside(path.c_str());
  Sanitise(&block);
  return 1;
}

const MessageColourSet& SystemData::ColourSet(int i) const {
  if (i <= 0 || i >= kColourSetCount) return block.colourSet0;
  return kBuiltInColourSets[i];
}

void SystemData::Sanitise(SystemDataBlock* b) {
  if (b->TransitionMode > kTransitionModeMax) b->TransitionMode = 0;
  Clamp<int32_t>(&b->textSpeed, 0, kTextSpeedMax);
  Clamp<int32_t>(&b->autoSpeed, 0, kAutoSpeedMax);
  if (b->colourSetIndex < 0 || b->colourSetIndex >= kColourSetCount) b->colourSetIndex = 0;
  if (b->lastSavedSlot < -1 || b->lastSavedSlot > kLastSavedSlotMax) b->lastSavedSlot = -1;
  ClampVolumes(&b->currentSound);
  ClampVolumes(&b->userPreset1);
  ClampVolumes(&b->userPreset2);
  for (auto& name : b->sceneBackground) TerminateField(name, sizeof(name));
  TerminateField(b->fontFace, sizeof(b->fontFace));
}

int MoveFileAside(const char* path) {
  if (path == nullptr || !plat::PathExists(path) || plat::IsFolder(path)) return 0;
  std::string target;
  constexpr int kMaxTries = 10000;
  for (int i = 0; i < kMaxTries; ++i) {
    std::string candidate = std::string(path) + ".bad";
    if (i > 0) candidate += std::to_string(i);
    if (!plat::PathExists(candidate)) {
      target = candidate;
      break;
    }
  }
  if (target.empty()) return 0;

  // The file service has no rename of its own; a copy in pieces does the
  // same job without ever holding the whole file.
  plat::FileHandle in = plat::OpenFile(path, plat::FileAccess::kRead, plat::FileCreation::kOpenExisting);
  if (in == plat::kNoFile) return 0;
  plat::FileHandle out = plat::OpenFile(target, plat::FileAccess::kWrite, plat::FileCreation::kCreateAlways);
  if (out == plat::kNoFile) {
    plat::CloseFile(in);
    return 0;
  }
  bool ok = true;
  static constexpr size_t kPiece = 64 * 1024;
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
  if (!piece) ok = false;
  while (ok) {
    size_t got = 0;
    if (!plat::ReadFile(in, piece.get(), kPiece, &got)) ok = false;
    if (got > 0) {
      size_t put = 0;
      if (!plat::WriteFile(out, piece.get(), got, &put) || put != got) ok = false;
    }
    if (got < kPiece) break;
  }
  plat::CloseFile(in);
  if (!plat::CloseFile(out)) ok = false;
  if (!ok) {
    plat::DeleteFile(target);
    return 0;
  }
  return plat::DeleteFile(path) ? 1 : 0;
}
