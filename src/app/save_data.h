// Save-data store: the game in progress as one SaveRecord (the current
// record, read and written in place by the interpreter, the sound services
// and the screens) and 300 save slots of the same layout, which mirror
// vn_save.sav.
//
// The record is written to disk exactly as it lies in memory. Some of its
// fields overlap: the looping-sound names are 260 bytes a channel from byte
// 716, and the entries for channels 0..3 would lie over the script position,
// the stage and the weather. Nothing uses those four channels, so the record
// is kept as plain bytes and every field is reached through an accessor that
// knows its offset; the overlapped entries have no accessor at all. Texts
// have bounded setters that cut on a character boundary and terminate, so no
// writer can run past its field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/scrambler.h"

class MemoryFile;
class RestoreServices;

class SaveRecord {
 public:
  static constexpr uint32_t kSize = 34160;

  // Field offsets and sizes: the file format.
  static constexpr uint32_t kUsed = 0;
  static constexpr uint32_t kSaveYear = 2;  // u16
  static constexpr uint32_t kSaveMonth = 4;
  static constexpr uint32_t kSaveDay = 5;
  static constexpr uint32_t kSaveHour = 6;
  static constexpr uint32_t kSaveMinute = 7;
  static constexpr uint32_t kStatusTitle = 8, kStatusTitleSize = 141;
  static constexpr uint32_t kStatusText = 149, kStatusTextSize = 101;
  static constexpr uint32_t kSaveComment = 250, kSaveCommentSize = 466;
  static constexpr uint32_t kChannelSounds = 716, kChannelSoundSize = 260;
  static constexpr int kFirstSoundChannel = 4;  // the looping sound effect
  static constexpr int kLastSoundChannel = 25;
  static constexpr uint32_t kScriptPosition = 856;  // i32
  static constexpr uint32_t kResumePosition = 860;  // i32
  static constexpr uint32_t kBgmTrack = 864;
  static constexpr uint32_t kGosubDepth = 865;
  static constexpr uint32_t kGosubStack = 868;  // 10 x i32
  static constexpr int kGosubMax = 10;
  static constexpr uint32_t kResumeAtOnce = 908;
  static constexpr uint32_t kStageOption = 909;
  static constexpr uint32_t kBackgroundName = 910, kNameSize = 260;
  static constexpr uint32_t kColourFillActive = 1170;
  static constexpr int kSpriteCount = 20;
  static constexpr uint32_t kSpriteSlot = 1171;  // 20 x u8
  static constexpr uint32_t kSpriteX = 1192;     // 20 x i32
  static constexpr uint32_t kSpriteY = 1272;     // 20 x i32
  static constexpr uint32_t kSpriteName = 1352, kSpriteNameSize = 20;
  static constexpr uint32_t kWeatherType = 1752;  // i32
  static constexpr int kLayerCount = 20;
  static constexpr uint32_t kLayerImageName = 9816;  // 20 x 260
  static constexpr uint32_t kMovieName = 15016;      // 260
  static constexpr uint32_t kMovieRect = 15276;      // 4 x i32
  static constexpr uint32_t kDrawOrderCount = 15292;
  static constexpr uint32_t kDrawOrder = 15296;  // 20 x i32
  static constexpr uint32_t kLayerListCount = 15376;
  static constexpr uint32_t kLayerList = 15380;  // 20 x i32
  static constexpr uint32_t kLayerParamA = 15460;
  static constexpr uint32_t kLayerParamB = 15480;
  static constexpr uint32_t kLayerParamC = 15500;
  static constexpr int kLocalFlagCount = 800;
  static constexpr uint32_t kLocalFlags = 15520;  // 800 x i32
  static constexpr int kStringVariableCount = 121;
  static constexpr uint32_t kStringVariables = 18720, kStringVariableSize = 101;
  // Three bytes nothing else claims. The stage's colour fill keeps its red,
  // green and blue here: the name of sprite 0, where it used to go, is live
  // sprite data, and a fill drawn over a stage with sprites would corrupt it.
  static constexpr uint32_t kFillColour = 30941;
  static constexpr uint32_t kFullAnimeEnabled = 30944;  // i32
  static constexpr int kFlowHistoryMax = 800;
  static constexpr uint32_t kFlowHistory = 30948;       // 800 x i32
  static constexpr uint32_t kFlowHistoryCount = 34148;  // i32
  static constexpr uint32_t kPlaySeconds = 34152;       // u32

  SaveRecord() { Clear(); }

  // All zero, then fullAnimeEnabled := 1: a new game.
  void Clear();
  // Brings every count and index of a record read from disk into the range
  // its readers rely on and terminates every text. Code offsets are left to
  // the script engine, which checks them where it jumps.
  void Sanitise();

  uint8_t* Bytes() { return bytes_; }
  const uint8_t* Bytes() const { return bytes_; }

  // --------------------------------------------------------------- header
  uint8_t used() const { return U8(kUsed); }
  void SetUsed(uint8_t v) { SetU8(kUsed, v); }
  uint16_t saveYear() const { return static_cast<uint16_t>(bytes_[kSaveYear] | (bytes_[kSaveYear + 1] << 8)); }
  void SetSaveYear(uint16_t v) {
    bytes_[kSaveYear] = static_cast<uint8_t>(v);
    bytes_[kSaveYear + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint8_t saveMonth() const { return U8(kSaveMonth); }
  void SetSaveMonth(uint8_t v) { SetU8(kSaveMonth, v); }
  uint8_t saveDay() const { return U8(kSaveDay); }
  void SetSaveDay(uint8_t v) { SetU8(kSaveDay, v); }
  uint8_t saveHour() const { return U8(kSaveHour); }
  void SetSaveHour(uint8_t v) { SetU8(kSaveHour, v); }
  uint8_t saveMinute() const { return U8(kSaveMinute); }
  void SetSaveMinute(uint8_t v) { SetU8(kSaveMinute, v); }

  // ----------------------------------------------------------------- texts
  // Every getter returns a terminated text (the setters and Sanitise see to
  // it); an index out of range reads "" and writes nothing.
  const char* statusTitle() const { return Text(kStatusTitle); }
  void SetStatusTitle(const char* text) { SetText(kStatusTitle, kStatusTitleSize, text); }
  const char* statusText() const { return Text(kStatusText); }
  void SetStatusText(const char* text) { SetText(kStatusText, kStatusTextSize, text); }
  const char* saveComment() const { return Text(kSaveComment); }
  void SetSaveComment(const char* text) { SetText(kSaveComment, kSaveCommentSize, text); }
  // Channels 4..25 only.
  const char* channelSound(int channel) const;
  void SetChannelSound(int channel, const char* text);
  const char* backgroundName() const { return Text(kBackgroundName); }
  void SetBackgroundName(const char* text) { SetText(kBackgroundName, kNameSize, text); }
  const char* spriteName(int i) const;
  void SetSpriteName(int i, const char* text);
  const char* layerImageName(int i) const;
  void SetLayerImageName(int i, const char* text);
  const char* movieName() const { return Text(kMovieName); }
  void SetMovieName(const char* text) { SetText(kMovieName, kNameSize, text); }
  const char* StringVariable(int i) const;
  void SetStringVariable(int i, const char* text);

  // ---------------------------------------------------------------- script
  int32_t scriptPosition() const { return I32(kScriptPosition); }
  void SetScriptPosition(int32_t v) { SetI32(kScriptPosition, v); }
  int32_t resumePosition() const { return I32(kResumePosition); }
  void SetResumePosition(int32_t v) { SetI32(kResumePosition, v); }
  uint8_t bgmTrack() const { return U8(kBgmTrack); }
  void SetBgmTrack(uint8_t v) { SetU8(kBgmTrack, v); }
  uint8_t gosubDepth() const { return U8(kGosubDepth); }
  void SetGosubDepth(uint8_t v) { SetU8(kGosubDepth, v); }
  int32_t gosubStack(int i) const { return InRange(i, kGosubMax) ? I32(kGosubStack + 4u * i) : 0; }
  void SetGosubStack(int i, int32_t v) {
    if (InRange(i, kGosubMax)) SetI32(kGosubStack + 4u * i, v);
  }
  uint8_t resumeAtOnce() const { return U8(kResumeAtOnce); }
  void SetResumeAtOnce(uint8_t v) { SetU8(kResumeAtOnce, v); }
  int32_t LocalFlag(int i) const { return InRange(i, kLocalFlagCount) ? I32(kLocalFlags + 4u * i) : 0; }
  void SetLocalFlag(int i, int32_t v) {
    if (InRange(i, kLocalFlagCount)) SetI32(kLocalFlags + 4u * i, v);
  }

  // ----------------------------------------------------------------- stage
  uint8_t stageOption() const { return U8(kStageOption); }
  void SetStageOption(uint8_t v) { SetU8(kStageOption, v); }
  uint8_t colourFillActive() const { return U8(kColourFillActive); }
  void SetColourFillActive(uint8_t v) { SetU8(kColourFillActive, v); }
  uint8_t fillRed() const { return U8(kFillColour); }
  uint8_t fillGreen() const { return U8(kFillColour + 1); }
  uint8_t fillBlue() const { return U8(kFillColour + 2); }
  void SetFillColour(uint8_t r, uint8_t g, uint8_t b) {
    SetU8(kFillColour, r);
    SetU8(kFillColour + 1, g);
    SetU8(kFillColour + 2, b);
  }
  uint8_t spriteSlot(int i) const { return InRange(i, kSpriteCount) ? U8(kSpriteSlot + i) : 0; }
  void SetSpriteSlot(int i, uint8_t v) {
    if (InRange(i, kSpriteCount)) SetU8(kSpriteSlot + i, v);
  }
  int32_t spriteX(int i) const { return InRange(i, kSpriteCount) ? I32(kSpriteX + 4u * i) : 0; }
  void SetSpriteX(int i, int32_t v) {
    if (InRange(i, kSpriteCount)) SetI32(kSpriteX + 4u * i, v);
  }
  int32_t spriteY(int i) const { return InRange(i, kSpriteCount) ? I32(kSpriteY + 4u * i) : 0; }
  void SetSpriteY(int i, int32_t v) {
    if (InRange(i, kSpriteCount)) SetI32(kSpriteY + 4u * i, v);
  }
  int32_t weatherType() const { return I32(kWeatherType); }
  void SetWeatherType(int32_t v) { SetI32(kWeatherType, v); }
  // i: 0 x, 1 y, 2 width, 3 height.
  int32_t movieRect(int i) const { return InRange(i, 4) ? I32(kMovieRect + 4u * i) : 0; }
  void SetMovieRect(int i, int32_t v) {
    if (InRange(i, 4)) SetI32(kMovieRect + 4u * i, v);
  }
  // A count of 20 is full; the writers check count < 20 before they append.
  int32_t drawOrderCount() const { return I32(kDrawOrderCount); }
  void SetDrawOrderCount(int32_t v) { SetI32(kDrawOrderCount, v); }
  int32_t drawOrder(int i) const { return InRange(i, kSpriteCount) ? I32(kDrawOrder + 4u * i) : -1; }
  void SetDrawOrder(int i, int32_t v) {
    if (InRange(i, kSpriteCount)) SetI32(kDrawOrder + 4u * i, v);
  }
  int32_t layerCount() const { return I32(kLayerListCount); }
  void SetLayerCount(int32_t v) { SetI32(kLayerListCount, v); }
  int32_t layerList(int i) const { return InRange(i, kLayerCount) ? I32(kLayerList + 4u * i) : -1; }
  void SetLayerList(int i, int32_t v) {
    if (InRange(i, kLayerCount)) SetI32(kLayerList + 4u * i, v);
  }
  uint8_t layerParamA(int i) const { return InRange(i, kLayerCount) ? U8(kLayerParamA + i) : 0; }
  void SetLayerParamA(int i, uint8_t v) {
    if (InRange(i, kLayerCount)) SetU8(kLayerParamA + i, v);
  }
  uint8_t layerParamB(int i) const { return InRange(i, kLayerCount) ? U8(kLayerParamB + i) : 0; }
  void SetLayerParamB(int i, uint8_t v) {
    if (InRange(i, kLayerCount)) SetU8(kLayerParamB + i, v);
  }
  uint8_t layerParamC(int i) const { return InRange(i, kLayerCount) ? U8(kLayerParamC + i) : 0; }
  void SetLayerParamC(int i, uint8_t v) {
    if (InRange(i, kLayerCount)) SetU8(kLayerParamC + i, v);
  }

  // ------------------------------------------------------------- progress
  int32_t fullAnimeEnabled() const { return I32(kFullAnimeEnabled); }
  void SetFullAnimeEnabled(int32_t v) { SetI32(kFullAnimeEnabled, v); }
  int32_t flowHistoryCount() const { return I32(kFlowHistoryCount); }
  void SetFlowHistoryCount(int32_t v) { SetI32(kFlowHistoryCount, v); }
  int32_t flowHistory(int i) const { return InRange(i, kFlowHistoryMax) ? I32(kFlowHistory + 4u * i) : 0; }
  void SetFlowHistory(int i, int32_t v) {
    if (InRange(i, kFlowHistoryMax)) SetI32(kFlowHistory + 4u * i, v);
  }
  uint32_t playSeconds() const { return static_cast<uint32_t>(I32(kPlaySeconds)); }
  void SetPlaySeconds(uint32_t v) { SetI32(kPlaySeconds, static_cast<int32_t>(v)); }

 private:
  static bool InRange(int i, int n) { return i >= 0 && i < n; }
  uint8_t U8(uint32_t at) const { return bytes_[at]; }
  void SetU8(uint32_t at, uint8_t v) { bytes_[at] = v; }
  int32_t I32(uint32_t at) const {
    uint32_t v = static_cast<uint32_t>(bytes_[at]) | (static_cast<uint32_t>(bytes_[at + 1]) << 8) |
                 (static_cast<uint32_t>(bytes_[at + 2]) << 16) | (static_cast<uint32_t>(bytes_[at + 3]) << 24);
    return static_cast<int32_t>(v);
  }
  void SetI32(uint32_t at, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
    bytes_[at + 2] = static_cast<uint8_t>(v >> 16);
    bytes_[at + 3] = static_cast<uint8_t>(v >> 24);
  }
  const char* Text(uint32_t at) const { return reinterpret_cast<const char*>(bytes_ + at); }
  // Copies text into the field of `size` bytes, cut to size - 1 on a
  // character boundary, and fills the rest with NULs.
  void SetText(uint32_t at, uint32_t size, const char* text);
  // Terminates a field read from disk, on a character boundary.
  void TerminateText(uint32_t at, uint32_t size);

  uint8_t bytes_[kSize];
};
static_assert(sizeof(SaveRecord) == SaveRecord::kSize);
static_assert(SaveRecord::kChannelSounds + SaveRecord::kFirstSoundChannel * SaveRecord::kChannelSoundSize == 1756);
static_assert(SaveRecord::kStringVariables + SaveRecord::kStringVariableCount * SaveRecord::kStringVariableSize ==
              SaveRecord::kFillColour);
static_assert(SaveRecord::kPlaySeconds + 8 == SaveRecord::kSize);

class SaveDataStore {
 public:
  static constexpr int kSlotCount = 300;
  static constexpr int kMovieSlotFirst = 290;  // slots that restart their movie
  static constexpr uint32_t kPayloadSize = kSlotCount * SaveRecord::kSize;      // 10,248,000
  static constexpr uint32_t kFileSize = ScrambleHeader::kSize + kPayloadSize;  // 10,248,020
  // The current screen's modes the restore sets.
  static constexpr int kModeAfterLoad = 20;
  static constexpr int kModeNormal = 1;
  // Compiled scripts begin with a 12-byte header; no jump starts inside it.
  static constexpr int32_t kFirstCodeOffset = 12;

  SaveDataStore();
  virtual ~SaveDataStore();

  // A new game: the current record cleared and the play-time stamp reset to
  // the clock, so the first save counts only the time played since.
  void ClearCurrent();
  // 1 for 0..299 (slot zeroed, fullAnimeEnabled := 1); 0 otherwise. The
  // file is not written.
  int ClearSlot(int n);
  // All 300 slots to the save file, through the safe replace with a sync.
  // 1 when written, 0 when not (the slots stay in memory either way).
  int WriteFile();
  // The save file into the slots. 1 when it was read, 0 when it could not
  // be (slots untouched). A file of the wrong size or that does not decode
  // is moved aside first; a short one still gives the slots it holds.
  int ReadFile();
  // The decoding half of ReadFile: a whole file's bytes in raw. 1 when they
  // decoded (a short file fills the slots it covers), 0 when not.
  int TakeFileImage(MemoryFile* raw);
  // The current record into slot n with the date and play time, then the
  // file. 0 for a bad slot or a failed write (the save screen warns).
  int SaveSlot(int n);
  // Slot n into the current record; 0 for a bad slot.
  int LoadSlot(int n);
  // Loads slot n and rebuilds the running game from it. -1 for a bad or
  // unused slot, else 1 (the script goes on) or 2 (restarted at a wait).
  int RestoreFromSlot(int n);

  // The save file's path: the application's install folder and save file
  // name, unless a test set its own.
  void SetFilePath(const char* path);
  // What RestoreFromSlot calls; null restores the stand-in.
  void SetRestoreServices(RestoreServices* services);
  // Where the play-time stamp is kept; null restores the application's.
  void SetPlayTimeStamp(uint32_t* stamp);

  // The path WriteFile and ReadFile use (engine spelling).
  std::string FilePath() const;

  int loaded = 0;
  SaveRecord current;
  SaveRecord slots[kSlotCount];
  StreamScrambler scrambler;

 private:
  uint32_t& Stamp();

  // Set once the file was read or tried, or a slot was changed in memory:
  // from then on the slots are authoritative and LoadSlot never reads the
  // file over them.
  bool slotsSettled_ = false;
  std::string filePath_;
  RestoreServices* services_ = nullptr;
  uint32_t* stamp_ = nullptr;
};

extern SaveDataStore gSaveDataStore;
