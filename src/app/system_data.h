// System data: everything that outlives one game. Settings (display, skip,
// volumes and presets, text speeds, message colours, font), the script's
// global flags, which messages were read, which CGs and scenes were seen,
// and what the scene memory needs to replay a scene.
//
// The block is written to vn_system.dat exactly as it lies in memory, so its
// layout is the file format: every field is fixed-width, naturally aligned,
// and pinned by the static_asserts below. Never reorder or resize a field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/scrambler.h"

// One sound configuration: volumes 0..100, mutes 1 = muted.
struct SoundSettings {
  static constexpr int kChannelBase = 5;     // channelVolume[i] is channel 5 + i
  static constexpr int kChannelCount = 30;   // channels 5..34 (the engine uses 5..25)

  uint8_t masterVolume;
  uint8_t masterMute;
  uint8_t bgmVolume;
  uint8_t bgmMute;
  uint8_t voiceVolume;
  uint8_t voiceMute;
  uint8_t seVolume;  // one-shot and looping sound effects
  uint8_t seMute;
  uint8_t channelVolume[kChannelCount];
  uint8_t channelMute[kChannelCount];
};
static_assert(sizeof(SoundSettings) == 68);
static_assert(offsetof(SoundSettings, masterVolume) == 0);
static_assert(offsetof(SoundSettings, masterMute) == 1);
static_assert(offsetof(SoundSettings, bgmVolume) == 2);
static_assert(offsetof(SoundSettings, bgmMute) == 3);
static_assert(offsetof(SoundSettings, voiceVolume) == 4);
static_assert(offsetof(SoundSettings, voiceMute) == 5);
static_assert(offsetof(SoundSettings, seVolume) == 6);
static_assert(offsetof(SoundSettings, seMute) == 7);
static_assert(offsetof(SoundSettings, channelVolume) == 8);
static_assert(offsetof(SoundSettings, channelMute) == 38);

// A colour as the file keeps it: a pad byte (255 in the defaults), then red,
// green, blue.
struct MessageColour {
  uint8_t unused;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
static_assert(sizeof(MessageColour) == 4);

// The five colours the message window draws with.
struct MessageColourSet {
  MessageColour text;
  MessageColour textShadow;
  MessageColour backlogText;
  MessageColour backlogShadow;
  MessageColour window;  // the message band
};
static_assert(sizeof(MessageColourSet) == 20);
static_assert(offsetof(MessageColourSet, text) == 0);
static_assert(offsetof(MessageColourSet, textShadow) == 4);
static_assert(offsetof(MessageColourSet, backlogText) == 8);
static_assert(offsetof(MessageColourSet, backlogShadow) == 12);
static_assert(offsetof(MessageColourSet, window) == 16);

struct SystemDataBlock {
  static constexpr int kSceneCount = 100;
  static constexpr int kSceneNameSize = 20;
  static constexpr int kGlobalFlagCount = 800;
  static constexpr int kCgCount = 600;
  static constexpr int kMessageCount = 50000;
  static constexpr int kFontFaceSize = 508;
  static constexpr int kVoiceSwitchCount = 7;  // voice-name letters a..g

  uint8_t fullScreen;        // 1 = start full screen
  uint8_t TransitionMode;    // 0 normal, 1 simplified, 2 none
  uint8_t skipUnread;        // nonzero: skipping passes unread messages too
  uint8_t keepSkipAtChoice;  // 0: a choice ends skip mode
  uint8_t keepAutoAtChoice;  // 0: a choice ends auto mode
  uint8_t reserved5;         // 1 in the defaults, never read
  SoundSettings currentSound;
  SoundSettings userPreset1;
  SoundSettings userPreset2;
  uint8_t bgmOff;  // nonzero: music is never started
  uint8_t reserved211;
  int32_t textSpeed;  // ms between glyphs, 0..200
  int32_t autoSpeed;  // auto-advance wait in 40 ms units, 0..50
  MessageColourSet colourSet0;
  uint8_t reserved240[40];
  int32_t colourSetIndex;  // 0..4, see SystemData::ColourSet
  int32_t sceneStart[kSceneCount];  // code offsets; checked where they are jumped to
  char sceneBackground[kSceneCount][kSceneNameSize];
  uint8_t sceneBgm[kSceneCount];
  int32_t GlobalFlags[kGlobalFlagCount];
  int32_t CgSeenFlags[kCgCount];
  int32_t sceneSeen[kSceneCount];
  uint8_t ReadMessageFlags[kMessageCount];  // bit 0: message n was shown
  int32_t fullAnimeSwitch;
  int32_t blinkSwitch;
  int32_t mouthSwitch;
  int32_t reserved58796;  // 1 in the defaults, never read
  char fontFace[kFontFaceSize];
  int32_t lastSavedSlot;  // -1 none, else 0..199
  uint8_t voiceSwitches[kVoiceSwitchCount];
  uint8_t reserved59319;
  int32_t mapSwitch;
  uint8_t reserved59324[100];
};
static_assert(sizeof(SystemDataBlock) == 59424);
static_assert(alignof(SystemDataBlock) == 4);
static_assert(offsetof(SystemDataBlock, fullScreen) == 0);
static_assert(offsetof(SystemDataBlock, TransitionMode) == 1);
static_assert(offsetof(SystemDataBlock, skipUnread) == 2);
static_assert(offsetof(SystemDataBlock, keepSkipAtChoice) == 3);
static_assert(offsetof(SystemDataBlock, keepAutoAtChoice) == 4);
static_assert(offsetof(SystemDataBlock, reserved5) == 5);
static_assert(offsetof(SystemDataBlock, currentSound) == 6);
static_assert(offsetof(SystemDataBlock, userPreset1) == 74);
static_assert(offsetof(SystemDataBlock, userPreset2) == 142);
static_assert(offsetof(SystemDataBlock, bgmOff) == 210);
static_assert(offsetof(SystemDataBlock, reserved211) == 211);
static_assert(offsetof(SystemDataBlock, textSpeed) == 212);
static_assert(offsetof(SystemDataBlock, autoSpeed) == 216);
static_assert(offsetof(SystemDataBlock, colourSet0) == 220);
static_assert(offsetof(SystemDataBlock, reserved240) == 240);
static_assert(offsetof(SystemDataBlock, colourSetIndex) == 280);
static_assert(offsetof(SystemDataBlock, sceneStart) == 284);
static_assert(offsetof(SystemDataBlock, sceneBackground) == 684);
static_assert(offsetof(SystemDataBlock, sceneBgm) == 2684);
static_assert(offsetof(SystemDataBlock, GlobalFlags) == 2784);
static_assert(offsetof(SystemDataBlock, CgSeenFlags) == 5984);
static_assert(offsetof(SystemDataBlock, sceneSeen) == 8384);
static_assert(offsetof(SystemDataBlock, ReadMessageFlags) == 8784);
static_assert(offsetof(SystemDataBlock, fullAnimeSwitch) == 58784);
static_assert(offsetof(SystemDataBlock, blinkSwitch) == 58788);
static_assert(offsetof(SystemDataBlock, mouthSwitch) == 58792);
static_assert(offsetof(SystemDataBlock, reserved58796) == 58796);
static_assert(offsetof(SystemDataBlock, fontFace) == 58800);
static_assert(offsetof(SystemDataBlock, lastSavedSlot) == 59308);
static_assert(offsetof(SystemDataBlock, voiceSwitches) == 59312);
static_assert(offsetof(SystemDataBlock, reserved59319) == 59319);
static_assert(offsetof(SystemDataBlock, mapSwitch) == 59320);
static_assert(offsetof(SystemDataBlock, reserved59324) == 59324);

class SystemData {
 public:
  static constexpr char kFileName[] = "vn_system.dat";
  static constexpr uint32_t kFileSize = ScrambleHeader::kSize + sizeof(SystemDataBlock);  // 59,444
  static constexpr int kColourSetCount = 5;
  static constexpr int kTextSpeedMax = 200;
  static constexpr int kAutoSpeedMax = 50;
  static constexpr int kTransitionModeMax = 2;
  static constexpr int kLastSavedSlotMax = 199;  // the save screen's slots

  SystemData();
  virtual ~SystemData();

  // The configuration screen's reset: switches, speeds, colour set 0, the
  // animation switches and the font. Flags, progress and sound stay.
  void ResetConfig();
  // Sound settings to their defaults (constructor only).
  void ResetSound();
  // 0..6: a built-in preset; 7, 8: the user's presets; anything else: nothing.
  void ApplyVolumePreset(int n);

  // vn_system.dat in the application's install folder. 1 when written (or
  // read), 0 when not; a failure leaves the settings in memory as they are.
  int Save();
  int Load();
  // The same in a given folder (with or without its trailing separator).
  int Save(const char* folder);
  int Load(const char* folder);

  // Colour set i for the message window: 0 is the editable set in the
  // block, 1..4 fixed built-in sets. Anything out of range is set 0.
  const MessageColourSet& ColourSet(int i) const;
  // The set colourSetIndex selects.
  const MessageColourSet& SelectedColourSet() const { return ColourSet(block.colourSetIndex); }

  // Brings every field of a block read from disk into the range its
  // readers rely on and terminates every text. Exposed for the fuzz target.
  static void Sanitise(SystemDataBlock* b);

  SystemDataBlock block;
  StreamScrambler scrambler;
};

// Moves a damaged data file out of the way before anything is written over
// it: path + ".bad", or ".bad1", ".bad2", ... whichever is free first, so an
// earlier one is never overwritten. The file is copied in small pieces, so
// even an oversized one is never read into memory whole, then deleted. 1
// when it was moved, 0 when it could not be.
int MoveFileAside(const char* path);

extern SystemData gSystemData;
