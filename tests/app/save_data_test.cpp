/*
 * Checks that save records keep their byte layout, survive the trip through the encoded file, and
 * rebuild a game in a fixed order of calls. A store holds its records in `slots` and the game
 * being played in `current`, and reads or writes all slots as one file. The fixture gives it a
 * path in a temporary folder, a play time stamp and a recorder in place of the game's services. A
 * test drives the store, then compares raw record bytes, the file and the recorded calls. Clock
 * and date come from a headless platform, which SetUp installs first.
 */
#include "app/save_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/restore_services.h"
#include "persistence_fixture.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "support/temp_dir.h"

namespace {

using persistence_test::Bytes;
using persistence_test::Decode;
using persistence_test::Exists;
using persistence_test::ReadAll;
using persistence_test::WriteAll;
using Calls = std::vector<std::string>;

// Builds a file image from plain payload bytes. ReadCases counts 20 bytes ahead of the payload
// when it cuts such an image short.
Bytes Encode(const Bytes& plain) {
  static const uint8_t kKey[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  return persistence_test::EncodeWithKey(kKey, plain.data(), plain.size());
}

// Copies the whole record, so a comparison also covers what lies behind a text's terminator.
Bytes RecordBytes(const SaveRecord& r) { return Bytes(r.Bytes(), r.Bytes() + SaveRecord::kSize); }

// Distinct bytes everywhere (seeded per record), with every constrained
// field inside its range and every text terminated.
void FillPattern(SaveRecord* r, int seed) {
  uint8_t* p = r->Bytes();
  // The factor 11 is odd, so any 256 neighbouring bytes differ and a shifted field shows up in a
  // comparison. This fill has to come first, since it would overwrite what the setters and cuts
  // below put in.
  for (uint32_t i = 0; i < SaveRecord::kSize; ++i) p[i] = static_cast<uint8_t>(i * 11 + seed * 29 + 1);
  // Depth stays within 0 to 10 and the track within 0 to 99. ReadCases expects a depth of 200 to
  // be read back as 10 and a track of 150 as 0.
  r->SetGosubDepth(static_cast<uint8_t>(seed % 11));
  r->SetBgmTrack(static_cast<uint8_t>(seed % 100));
  for (int i = 0; i < 20; ++i) {
    r->SetSpriteSlot(i, static_cast<uint8_t>((i + seed) % 20));
    // Entries run from -1 to 19. With i = 6 and seed = 2, (18 + 2) % 21 - 1 gives 19, the upper
    // end.
    r->SetDrawOrder(i, (i * 3 + seed) % 21 - 1);
    r->SetLayerList(i, (i * 7 + seed) % 21 - 1);
    r->SetSpriteX(i, -1000 * i - seed);
  }
  // Both counts cover 0 to 20 in opposite directions: seed 0 gives 0 and 20, seed 20 gives 20 and
  // 0.
  r->SetDrawOrderCount(seed % 21);
  r->SetLayerCount(20 - seed % 21);
  // A count may equal the capacity of 800 while an entry has to stay below it, hence 801 here and
  // 800 in the next line.
  r->SetFlowHistoryCount(seed % 801);
  for (int i = 0; i < 800; ++i) r->SetFlowHistory(i, (i * 37 + seed) % 800);
  // Puts a terminator `keep` bytes into the field, but no further than its last byte. The pattern
  // behind the terminator stays, so a round trip also has to carry bytes that no text reader sees.
  auto cut = [&](uint32_t at, uint32_t size, uint32_t keep) { p[at + std::min(keep, size - 1)] = 0; };
  cut(SaveRecord::kStatusTitle, 141, 140);
  cut(SaveRecord::kStatusText, 101, 50);
  cut(SaveRecord::kSaveComment, 466, 465);
  // Channels start at 4, at 716 + 260 * 4 = 1756. For channels 0 to 3 the same formula lands on
  // 716 to 1755, where other fields such as the script position at 856 live, so a terminator there
  // could damage them.
  for (int c = 4; c <= 25; ++c) cut(716 + 260 * c, 260, static_cast<uint32_t>(c * 9));
  cut(SaveRecord::kBackgroundName, 260, 259);
  // Lengths run from 0 to 19, so both an empty name and one that fills its 20 bytes are present.
  for (int i = 0; i < 20; ++i) cut(1352 + 20 * i, 20, static_cast<uint32_t>(i));
  for (int i = 0; i < 20; ++i) cut(9816 + 260 * i, 260, static_cast<uint32_t>(i * 13));
  cut(SaveRecord::kMovieName, 260, 100);
  for (int i = 0; i < 121; ++i) cut(18720 + 101 * i, 101, static_cast<uint32_t>(i % 101));
}

// Replaces the wall clock with a settable one, so the date a save stamps can be compared with
// exact numbers.
class TestPlatform : public plat::HeadlessPlatform {
 public:
  plat::LocalTime GetLocalTime() override { return time; }
  plat::LocalTime time;
};

// Every call the restore makes, in order, as text.
class RecordingServices : public RestoreServices {
 public:
  explicit RecordingServices(const SaveDataStore* store) : store_(store) {}

  void ClearBacklog() override { calls.push_back("ClearBacklog"); }
  void StopBgm(int fade) override { calls.push_back("StopBgm " + std::to_string(fade)); }
  void PlayBgm(int track, int loop, int record) override {
    // Notes the track in `current` beside the requested one. Restoring track 7 gives "PlayBgm 7 1
    // 1 current 0": the record's own track still reads 0 while the request is made.
    calls.push_back("PlayBgm " + std::to_string(track) + " " + std::to_string(loop) + " " + std::to_string(record) +
                    " current " + std::to_string(store_->current.bgmTrack()));
  }
  // A query, left out of `calls` so that the expected lists hold actions only. A restore sets mode
  // 1 and the shown entry when this answers ScreenGame, and skips both for ScreenSaveLoad.
  int CurrentScreenId() override { return screen; }
  void SetScreenMode(int mode) override { calls.push_back("SetMode " + std::to_string(mode)); }
  void SetShownEntry(int entry) override { calls.push_back("SetShownEntry " + std::to_string(entry)); }
  void ClearHover() override { calls.push_back("ClearHover"); }
  // Reads the name from `current` and not from an argument, which shows that the slot was copied
  // there before the stage is rebuilt.
  void RestoreStage() override { calls.push_back("RestoreStage " + std::string(store_->current.backgroundName())); }
  void PlaySe(const char* name, int loop) override {
    calls.push_back("PlaySe " + std::string(name) + " " + std::to_string(loop));
  }
  void StopSe() override { calls.push_back("StopSe"); }
  void StopLoopSe() override { calls.push_back("StopLoopSe"); }
  void PlayOnChannel(const char* name, int channel) override {
    calls.push_back("PlayOnChannel " + std::string(name) + " " + std::to_string(channel));
  }
  // Kept apart from `calls`, because a restore without sounds stops 21 channels and would bury the
  // other calls. Where these stops fall among the other calls is therefore not checked.
  void StopChannel(int channel) override { stoppedChannels.push_back(channel); }
  void ForgetWaitCursor() override { calls.push_back("ForgetWaitCursor"); }
  void InitMovies() override { calls.push_back("InitMovies"); }
  void PlayMovie(const char* name, const int32_t rect[4], int slot) override {
    calls.push_back("PlayMovie " + std::string(name) + " " + std::to_string(rect[0]) + "," + std::to_string(rect[1]) +
                    "," + std::to_string(rect[2]) + "," + std::to_string(rect[3]) + " " + std::to_string(slot));
  }
  void JumpTo(int32_t offset) override { calls.push_back("JumpTo " + std::to_string(offset)); }
  void RunUntilWait(int arg) override { calls.push_back("RunUntilWait " + std::to_string(arg)); }
  void CloseSelectBox() override { calls.push_back("CloseSelectBox"); }
  // Decides whether a restore fills the local page before the global one; the global page is
  // filled either way.
  bool FlagWindowShowsLocal() override { return showsLocal; }
  void FillLocalPage() override { calls.push_back("FillLocalPage"); }
  void FillGlobalPage() override { calls.push_back("FillGlobalPage"); }

  Calls calls;
  std::vector<int> stoppedChannels;
  int screen = ScreenGame;
  bool showsLocal = true;

 private:
  const SaveDataStore* store_;
};

class SaveDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Install takes ownership, so a plain pointer is kept for the tests. It is valid until
    // TearDown uninstalls the platform.
    auto p = std::make_unique<TestPlatform>();
    platform_ = p.get();
    plat::Install(std::move(p));
    platform_->time.year = 2031;
    platform_->time.month = 11;
    platform_->time.day = 27;
    platform_->time.hour = 23;
    platform_->time.minute = 58;
    platform_->time.second = 41;
    store_->SetFilePath(path_.c_str());
    // The store moves stamp_ through this pointer, which lets a test see the moment from which
    // play time is counted.
    store_->SetPlayTimeStamp(&stamp_);
    store_->SetRestoreServices(&services_);
  }
  void TearDown() override {
    // A fault that was armed but not used up must not reach the next test.
    plat::ClearFileFaults();
    plat::Uninstall();
  }

  // A slot worth restoring: used, with a position the script goes on from.
  // The start-up read (no file here) comes first, as in the program.
  void PrepareSlot(int n, int32_t script, int32_t resume, uint8_t atOnce) {
    store_->ReadFile();
    SaveRecord& r = store_->slots[n];
    // Clear comes before the setters, as it would wipe their fields. It also leaves the names
    // empty and the track 0, which RestoreBranches counts on.
    r.Clear();
    r.SetUsed(1);
    r.SetScriptPosition(script);
    r.SetResumePosition(resume);
    r.SetResumeAtOnce(atOnce);
  }

  // Members are built in the order they are declared: path_ needs dir_, and services_ needs the
  // pointer held by store_. Moving either one up breaks the fixture.
  brisel_test::TempDir dir_;
  const std::string path_ = dir_.File("vn_save.sav");
  TestPlatform* platform_ = nullptr;
  uint32_t stamp_ = 0;
  std::unique_ptr<SaveDataStore> store_ = std::make_unique<SaveDataStore>();
  RecordingServices services_{store_.get()};
};

TEST_F(SaveDataTest, AccessorsReachTheirOffsets) {
  SaveRecord r;
  struct Field {
    const char* name;
    void (*set)(SaveRecord*);
    // The byte offset in the record, followed by the bytes expected there, lowest byte first. The
    // year 0x07EF, which is 2031, has to appear at offset 2 as EF 07.
    uint32_t offset;
    Bytes bytes;
  } fields[] = {
      {"used", [](SaveRecord* x) { x->SetUsed(1); }, 0, {1}},
      {"saveYear", [](SaveRecord* x) { x->SetSaveYear(0x07EF); }, 2, {0xEF, 0x07}},
      {"saveMinute", [](SaveRecord* x) { x->SetSaveMinute(59); }, 7, {59}},
      {"scriptPosition", [](SaveRecord* x) { x->SetScriptPosition(0x01020304); }, 856, {4, 3, 2, 1}},
      {"resumePosition", [](SaveRecord* x) { x->SetResumePosition(-2); }, 860, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"bgmTrack", [](SaveRecord* x) { x->SetBgmTrack(42); }, 864, {42}},
      {"gosubDepth", [](SaveRecord* x) { x->SetGosubDepth(3); }, 865, {3}},
      {"gosubStack[9]", [](SaveRecord* x) { x->SetGosubStack(9, 77); }, 904, {77, 0, 0, 0}},
      {"resumeAtOnce", [](SaveRecord* x) { x->SetResumeAtOnce(1); }, 908, {1}},
      {"stageOption", [](SaveRecord* x) { x->SetStageOption(1); }, 909, {1}},
      {"colourFillActive", [](SaveRecord* x) { x->SetColourFillActive(1); }, 1170, {1}},
      {"spriteSlot[19]", [](SaveRecord* x) { x->SetSpriteSlot(19, 5); }, 1190, {5}},
      {"spriteX[10]", [](SaveRecord* x) { x->SetSpriteX(10, -1); }, 1232, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"spriteY[0]", [](SaveRecord* x) { x->SetSpriteY(0, 768); }, 1272, {0x00, 0x03, 0, 0}},
      {"weatherType", [](SaveRecord* x) { x->SetWeatherType(3); }, 1752, {3, 0, 0, 0}},
      {"movieRect[3]", [](SaveRecord* x) { x->SetMovieRect(3, 768); }, 15288, {0x00, 0x03, 0, 0}},
      {"drawOrderCount", [](SaveRecord* x) { x->SetDrawOrderCount(20); }, 15292, {20, 0, 0, 0}},
      {"drawOrder[1]", [](SaveRecord* x) { x->SetDrawOrder(1, 6); }, 15300, {6, 0, 0, 0}},
      {"layerCount", [](SaveRecord* x) { x->SetLayerCount(2); }, 15376, {2, 0, 0, 0}},
      {"layerList[19]", [](SaveRecord* x) { x->SetLayerList(19, 8); }, 15456, {8, 0, 0, 0}},
      {"layerParamA[0]", [](SaveRecord* x) { x->SetLayerParamA(0, 1); }, 15460, {1}},
      {"layerParamB[1]", [](SaveRecord* x) { x->SetLayerParamB(1, 2); }, 15481, {2}},
      {"layerParamC[19]", [](SaveRecord* x) { x->SetLayerParamC(19, 3); }, 15519, {3}},
      {"LocalFlags[799]", [](SaveRecord* x) { x->SetLocalFlag(799, 5); }, 18716, {5, 0, 0, 0}},
      {"fillColour", [](SaveRecord* x) { x->SetFillColour(10, 20, 30); }, 30941, {10, 20, 30}},
      {"fullAnimeEnabled", [](SaveRecord* x) { x->SetFullAnimeEnabled(1); }, 30944, {1, 0, 0, 0}},
      {"flowHistory[799]", [](SaveRecord* x) { x->SetFlowHistory(799, 9); }, 34144, {9, 0, 0, 0}},
      {"flowHistoryCount", [](SaveRecord* x) { x->SetFlowHistoryCount(800); }, 34148, {0x20, 0x03, 0, 0}},
      {"playSeconds", [](SaveRecord* x) { x->SetPlaySeconds(0x80000001u); }, 34152, {1, 0, 0, 0x80}},
      {"channelSound[4]", [](SaveRecord* x) { x->SetChannelSound(4, "se"); }, 1756, {'s', 'e', 0}},
      {"channelSound[25]", [](SaveRecord* x) { x->SetChannelSound(25, "z"); }, 7216, {'z', 0}},
      {"layerImageName[19]", [](SaveRecord* x) { x->SetLayerImageName(19, "L"); }, 14756, {'L', 0}},
      {"movieName", [](SaveRecord* x) { x->SetMovieName("m"); }, 15016, {'m', 0}},
      {"StringVariables[120]", [](SaveRecord* x) { x->SetStringVariable(120, "v"); }, 30840, {'v', 0}},
      // Out of range: nothing written anywhere.
      {"spriteX[20]", [](SaveRecord* x) { x->SetSpriteX(20, -1); }, 0, {0}},
      {"channelSound[3]", [](SaveRecord* x) { x->SetChannelSound(3, "x"); }, 0, {0}},
      {"flowHistory[-1]", [](SaveRecord* x) { x->SetFlowHistory(-1, 5); }, 0, {0}},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    // Starting from zeroes and comparing the whole record catches a setter that writes the right
    // bytes and others besides. In the out-of-range rows a single zero at offset 0 leaves the
    // expected record all zero.
    std::memset(r.Bytes(), 0, SaveRecord::kSize);
    f.set(&r);
    Bytes expected(SaveRecord::kSize, 0);
    std::copy(f.bytes.begin(), f.bytes.end(), expected.begin() + f.offset);
    EXPECT_EQ(RecordBytes(r), expected);
  }
  // Getters answer even where there is no field: an empty text for channel 0, and -1 for entry 20
  // of a list that ends at 19.
  EXPECT_STREQ(r.channelSound(0), "");
  EXPECT_EQ(r.drawOrder(20), -1);
}

// A long text cut at the last character boundary before the field's end,
// terminated, with the next field untouched.
TEST_F(SaveDataTest, TextSettersCutOnCharacterBoundaries) {
  std::string pairs;
  // Makes 600 bytes, more than the largest field below, which has 466.
  for (int i = 0; i < 300; ++i) pairs += "\x82\xa0";  // あ
  struct Case {
    const char* name;
    void (*set)(SaveRecord*, const char*);
    const char* (*get)(const SaveRecord*);
    uint32_t offset, size;
  } cases[] = {
      {"statusTitle", [](SaveRecord* r, const char* t) { r->SetStatusTitle(t); },
       [](const SaveRecord* r) { return r->statusTitle(); }, 8, 141},
      {"statusText", [](SaveRecord* r, const char* t) { r->SetStatusText(t); },
       [](const SaveRecord* r) { return r->statusText(); }, 149, 101},
      {"saveComment", [](SaveRecord* r, const char* t) { r->SetSaveComment(t); },
       [](const SaveRecord* r) { return r->saveComment(); }, 250, 466},
      {"channelSound[4]", [](SaveRecord* r, const char* t) { r->SetChannelSound(4, t); },
       [](const SaveRecord* r) { return r->channelSound(4); }, 1756, 260},
      {"backgroundName", [](SaveRecord* r, const char* t) { r->SetBackgroundName(t); },
       [](const SaveRecord* r) { return r->backgroundName(); }, 910, 260},
      {"spriteName[0]", [](SaveRecord* r, const char* t) { r->SetSpriteName(0, t); },
       [](const SaveRecord* r) { return r->spriteName(0); }, 1352, 20},
      {"spriteName[19]", [](SaveRecord* r, const char* t) { r->SetSpriteName(19, t); },
       [](const SaveRecord* r) { return r->spriteName(19); }, 1732, 20},
      {"StringVariables[0]", [](SaveRecord* r, const char* t) { r->SetStringVariable(0, t); },
       [](const SaveRecord* r) { return r->StringVariable(0); }, 18720, 101},
  };
  for (const Case& c : cases) {
    // The one-byte prefix shifts all pairs by one, so in each field one of the two texts would
    // have a pair split by a plain cut at size - 1.
    for (const std::string& text : {pairs, "a" + pairs}) {
      SCOPED_TRACE(std::string(c.name) + (text[0] == 'a' ? " odd" : " even"));
      SaveRecord r;
      // With 0x55 in every byte beforehand, a cleared tail and an untouched neighbour can both be
      // recognised.
      std::memset(r.Bytes(), 0x55, SaveRecord::kSize);
      c.set(&r, text.c_str());
      // Keep whole characters only: the ASCII prefix, then pairs.
      size_t expected = c.size - 1;
      // The 141-byte title has 140 usable bytes: 70 pairs fill them, but behind the 'a' only 69
      // fit, giving 139. In the 466-byte comment it is the other way round: 232 pairs give 464,
      // and with the 'a' all 465 are used.
      if ((expected - (text[0] == 'a' ? 1 : 0)) % 2 != 0) --expected;
      EXPECT_EQ(std::strlen(c.get(&r)), expected);
      EXPECT_EQ(std::memcmp(c.get(&r), text.data(), expected), 0);
      // The setter clears the field to its end, not just the byte after the text, so nothing of an
      // older, longer text is left.
      for (uint32_t i = static_cast<uint32_t>(expected); i < c.size; ++i) EXPECT_EQ(r.Bytes()[c.offset + i], 0);
      EXPECT_EQ(r.Bytes()[c.offset + c.size], 0x55);
      EXPECT_EQ(r.Bytes()[c.offset - 1], 0x55);
    }
  }
}

TEST_F(SaveDataTest, EverySlotSurvivesWriteAndRead) {
  for (int n = 0; n < SaveDataStore::kSlotCount; ++n) FillPattern(&store_->slots[n], n);
  // The record the restore of later issues relies on: a full-length name
  // and a sprite left of the screen.
  std::string name(259, 'b');
  // 259 characters and the terminator fill the 260-byte field exactly.
  store_->slots[17].SetBackgroundName(name.c_str());
  store_->slots[17].SetSpriteX(10, -480);
  for (int n = 0; n < SaveDataStore::kSlotCount; n += 37) {
    // ReadFile sanitises what it loads, so a pattern the sanitiser would change could not come
    // back equal. Trying every 37th slot, 0 to 296, beforehand tells a bad pattern from a bad
    // round trip.
    SaveRecord copy = store_->slots[n];
    copy.Sanitise();
    ASSERT_EQ(RecordBytes(copy), RecordBytes(store_->slots[n])) << "slot " << n << " pattern out of range";
  }
  ASSERT_EQ(store_->WriteFile(), 1);
  // 300 records of 34160 bytes make 10248000, and 20 bytes stand in front of them.
  EXPECT_EQ(ReadAll(path_).size(), 10248020u);

  // A second store with its own memory, so equal slots can only have come from the file.
  auto loaded = std::make_unique<SaveDataStore>();
  loaded->SetFilePath(path_.c_str());
  ASSERT_EQ(loaded->ReadFile(), 1);
  EXPECT_EQ(loaded->loaded, 1);
  for (int n = 0; n < SaveDataStore::kSlotCount; ++n) {
    ASSERT_EQ(RecordBytes(loaded->slots[n]), RecordBytes(store_->slots[n])) << "slot " << n;
  }
  EXPECT_EQ(std::string(loaded->slots[17].backgroundName()), name);
  EXPECT_EQ(loaded->slots[17].spriteX(10), -480);
  EXPECT_FALSE(Exists(path_ + ".bad"));
}

TEST_F(SaveDataTest, ReadCases) {
  // A file of slot 0 and slot 1 (the second with every field out of range)
  // and a third cut short, padded to full size where the case says.
  SaveRecord slot0;
  FillPattern(&slot0, 3);
  SaveRecord wild;
  // Filling with 'w' leaves the texts without terminators and gives the unconstrained fields a
  // nonzero value that has to come through unchanged.
  std::memset(wild.Bytes(), 'w', SaveRecord::kSize);
  wild.SetGosubDepth(200);
  wild.SetBgmTrack(150);
  wild.SetDrawOrderCount(-3);
  wild.SetLayerCount(21);
  wild.SetFlowHistoryCount(-1);
  for (int i = 0; i < 20; ++i) {
    // Sprite slots 20 to 39 all lie past the last valid 19. The two lists get entries on both
    // sides of their range, just outside it (-2 and 20) and further off (-7 and 99).
    wild.SetSpriteSlot(i, static_cast<uint8_t>(20 + i));
    wild.SetDrawOrder(i, i % 2 ? 20 : -2);
    wild.SetLayerList(i, i % 2 ? -7 : 99);
  }
  for (int i = 0; i < 800; ++i) wild.SetFlowHistory(i, i % 2 ? 800 : -1);
  // Starts as a copy of `wild`, so any byte the sanitiser changes beyond the repairs listed here
  // makes the comparison fail.
  SaveRecord tamed = wild;
  // Depth, counts and sprite slots go to the nearest limit: 200 becomes 10, -3 becomes 0, 21
  // becomes 20 and 39 becomes 19. The track and the flow history entries fall back to 0 instead,
  // so an entry of 800 does not become 799. Bad draw order and layer entries become -1.
  tamed.SetGosubDepth(10);
  tamed.SetBgmTrack(0);
  tamed.SetDrawOrderCount(0);
  tamed.SetLayerCount(20);
  tamed.SetFlowHistoryCount(0);
  for (int i = 0; i < 20; ++i) {
    tamed.SetSpriteSlot(i, 19);
    tamed.SetDrawOrder(i, -1);
    tamed.SetLayerList(i, -1);
  }
  for (int i = 0; i < 800; ++i) tamed.SetFlowHistory(i, 0);
  // Every text ends at its last byte; the channels below 4 keep their 'w's
  // under the fields they overlap, which the sanitiser left alone above.
  for (auto [at, size] : {std::pair{8u, 141u}, {149u, 101u}, {250u, 466u}, {910u, 260u}, {15016u, 260u}}) {
    tamed.Bytes()[at + size - 1] = 0;
  }
  // The terminator goes into the last byte of each channel: for channel 4 that is 716 + 1040 + 259
  // = 2015, right before channel 5 at 2016.
  for (int c = 4; c <= 25; ++c) tamed.Bytes()[716 + 260 * c + 259] = 0;
  for (int i = 0; i < 20; ++i) tamed.Bytes()[1352 + 20 * i + 19] = 0, tamed.Bytes()[9816 + 260 * i + 259] = 0;
  for (int i = 0; i < 121; ++i) tamed.Bytes()[18720 + 101 * i + 100] = 0;
  tamed.SetScriptPosition(wild.scriptPosition());

  // Slots 2 to 299 stay zero in this payload, which is why the truncated case expects zeroes at
  // the start of slot 2.
  Bytes full(SaveDataStore::kPayloadSize, 0);
  std::memcpy(full.data(), slot0.Bytes(), SaveRecord::kSize);
  std::memcpy(full.data() + SaveRecord::kSize, wild.Bytes(), SaveRecord::kSize);
  const Bytes fullFile = Encode(full);
  // Two whole records and 100 bytes of the third make 68420 payload bytes, so the truncated file
  // is 68440 bytes long.
  const uint32_t shortLength = 2 * SaveRecord::kSize + 100;
  const Bytes shortFile(fullFile.begin(), fullFile.begin() + 20 + shortLength);
  // Being short does not get a file refused, as the truncated case shows, so the changed first
  // byte is what makes the difference here.
  Bytes badMark(shortFile.begin(), shortFile.begin() + 200);
  badMark[0] = 1;
  // One byte too many is enough for a refusal: 10248021 instead of 10248020.
  Bytes oversized = fullFile;
  oversized.push_back(7);

  SaveRecord marker;
  marker.SetStatusTitle("untouched");
  struct Case {
    const char* name;
    const Bytes* file;  // null: no file
    int result;
    // Whether the file is expected under its name with ".bad" added. A truncated file is read and
    // also set aside, while a full-sized one with bad values is read and stays where it is.
    bool keptAside;
    bool slotsRead;
  } cases[] = {
      {"missing", nullptr, 0, false, false},      {"19 bytes", nullptr, 0, true, false},
      {"bad mark", &badMark, 0, true, false},     {"truncated", &shortFile, 1, true, true},
      {"oversized", &oversized, 0, true, false},  {"out of range", &fullFile, 1, false, true},
  };
  // One byte less than what stands in front of the payload.
  const Bytes nineteen(fullFile.begin(), fullFile.begin() + 19);
  cases[1].file = &nineteen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path_.c_str());
    std::remove((path_ + ".bad").c_str());
    if (c.file) WriteAll(path_, *c.file);
    auto store = std::make_unique<SaveDataStore>();
    store->SetFilePath(path_.c_str());
    // With the marker in every slot, one that the read left alone can be told from one filled with
    // zeroes.
    for (SaveRecord& s : store->slots) s = marker;
    EXPECT_EQ(store->ReadFile(), c.result);
    EXPECT_EQ(store->loaded, c.result);
    EXPECT_EQ(Exists(path_ + ".bad"), c.keptAside);
    if (c.keptAside) {
      EXPECT_FALSE(Exists(path_));
      EXPECT_EQ(ReadAll(path_ + ".bad").size(), c.file->size());
    }
    if (!c.slotsRead) {
      for (int n : {0, 1, 2, 299}) EXPECT_EQ(RecordBytes(store->slots[n]), RecordBytes(marker)) << n;
      continue;
    }
    EXPECT_EQ(RecordBytes(store->slots[0]), RecordBytes(slot0));
    EXPECT_EQ(RecordBytes(store->slots[1]), RecordBytes(tamed));
    if (c.file == &shortFile) {
      // Slot 2: its first 100 bytes from the file, the rest as it was.
      Bytes expected = RecordBytes(marker);
      // The marker's title starts at offset 8, inside these 100 bytes, and is wiped with them. A
      // partial record is laid over the slot without clearing the rest.
      std::fill(expected.begin(), expected.begin() + 100, 0);
      EXPECT_EQ(RecordBytes(store->slots[2]), expected);
      EXPECT_EQ(RecordBytes(store->slots[3]), RecordBytes(marker));
    }
  }
}

TEST_F(SaveDataTest, SaveSlotStampsDateAndPlayTime) {
  platform_->SetTime(5'000'000);  // the machine has been up a while
  store_->ClearCurrent();
  // ClearCurrent starts the count: the stamp takes the clock's present value, so the time before a
  // new game is not counted.
  EXPECT_EQ(stamp_, 5'000'000u);
  store_->current.SetPlaySeconds(100);
  platform_->Advance(65'999);
  ASSERT_EQ(store_->SaveSlot(5), 1);

  const Bytes file = ReadAll(path_);
  ASSERT_EQ(file.size(), 10248020u);
  const Bytes plain = Decode(file);
  ASSERT_EQ(plain.size(), 10248000u);
  // 170800 is 5 * 34160, the start of slot 5. The date and play time therefore went into `current`
  // and the file as well as into the slot.
  EXPECT_EQ(Bytes(plain.begin() + 170800, plain.begin() + 170800 + SaveRecord::kSize), RecordBytes(store_->current));
  const SaveRecord& s = store_->slots[5];
  EXPECT_EQ(s.used(), 1);
  EXPECT_EQ(store_->current.used(), 1);
  EXPECT_EQ(s.saveYear(), 2031);
  EXPECT_EQ(s.saveMonth(), 11);
  EXPECT_EQ(s.saveDay(), 27);
  EXPECT_EQ(s.saveHour(), 23);
  EXPECT_EQ(s.saveMinute(), 58);
  EXPECT_EQ(s.playSeconds(), 165u);  // 65.999 s counts as 65
  EXPECT_EQ(stamp_, 5'065'999u);
  EXPECT_EQ(plain[170800 - SaveRecord::kSize], 0) << "slot 4 stays unused";

  // The stamp moved with the save: the next one adds only what came after.
  platform_->Advance(2'001);
  // 2.001 s adds 2 to the 165. The 999 ms cut off by the first save are not carried over: 65.999 s
  // and 2.001 s together would be 68 s and give 168.
  ASSERT_EQ(store_->SaveSlot(6), 1);
  EXPECT_EQ(store_->slots[6].playSeconds(), 167u);
}

TEST_F(SaveDataTest, SlotsOutsideTheRangeAreRefused) {
  // The nearest indices outside 0 to 299. RestoreFromSlot answers -1 where the others answer 0,
  // since its results for an accepted slot are 1 and 2.
  for (int n : {-1, 300}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(store_->ClearSlot(n), 0);
    EXPECT_EQ(store_->SaveSlot(n), 0);
    EXPECT_EQ(store_->LoadSlot(n), 0);
    EXPECT_EQ(store_->RestoreFromSlot(n), -1);
  }
  EXPECT_FALSE(Exists(path_));
  EXPECT_TRUE(services_.calls.empty());
}

TEST_F(SaveDataTest, EraseAllAndAFailedWrite) {
  store_->ClearCurrent();
  store_->current.SetStatusTitle("kept");
  ASSERT_EQ(store_->SaveSlot(5), 1);
  const Bytes before = ReadAll(path_);
  // ClearSlot changes memory only: the file still has to match `before` until the write further
  // down succeeds.
  for (int n = 0; n < SaveDataStore::kSlotCount; ++n) ASSERT_EQ(store_->ClearSlot(n), 1);
  EXPECT_EQ(store_->slots[5].used(), 0);

  // The unary plus turns each lambda into a plain function pointer, which gives the list one
  // common type. One fault hits the write and the other the rename, and the old file has to
  // survive both whole.
  for (auto fault : {+[] { plat::FailNextWrite(4096); }, +[] { plat::FailNextRename(); }}) {
    fault();
    EXPECT_EQ(store_->WriteFile(), 0);
    EXPECT_EQ(ReadAll(path_), before);
  }
  ASSERT_EQ(store_->WriteFile(), 1);
  const Bytes plain = Decode(ReadAll(path_));
  ASSERT_EQ(plain.size(), SaveDataStore::kPayloadSize);
  SaveRecord empty;
  // A cleared record is not all zero, as its fullAnimeEnabled field is 1, so the slots are
  // compared with a record that went through Clear.
  empty.Clear();
  for (int n = 0; n < SaveDataStore::kSlotCount; ++n) {
    ASSERT_EQ(Bytes(plain.begin() + n * SaveRecord::kSize, plain.begin() + (n + 1) * SaveRecord::kSize),
              RecordBytes(empty))
        << n;
  }
  EXPECT_EQ(empty.fullAnimeEnabled(), 1);
  // A failed save reports it, and still holds the game in memory.
  plat::FailNextRename();
  EXPECT_EQ(store_->SaveSlot(9), 0);
  EXPECT_EQ(store_->slots[9].used(), 1);
}

TEST_F(SaveDataTest, LoadSlotUsesTheSlotsInMemory) {
  // A store that never saw the file reads it first, and says so when it
  // cannot.
  EXPECT_EQ(store_->LoadSlot(3), 0);

  store_->ClearCurrent();
  store_->current.SetBackgroundName("bg01");
  ASSERT_EQ(store_->SaveSlot(3), 1);
  store_->ClearCurrent();
  // With the file gone, the next load can only be served from memory.
  ASSERT_EQ(std::remove(path_.c_str()), 0);
  EXPECT_EQ(store_->LoadSlot(3), 1);
  EXPECT_STREQ(store_->current.backgroundName(), "bg01");
  // An unused slot loads too: a cleared record.
  EXPECT_EQ(store_->LoadSlot(4), 1);
  EXPECT_EQ(store_->current.used(), 0);
}

TEST_F(SaveDataTest, RestoreRefusesAnUnusedSlot) {
  store_->current.SetStatusTitle("playing");
  // LoadSlot copies an unused slot into `current`, but a restore refuses it before it touches
  // `current` or calls a service.
  EXPECT_EQ(store_->RestoreFromSlot(8), -1);
  EXPECT_STREQ(store_->current.statusTitle(), "playing");
  EXPECT_TRUE(services_.calls.empty());
}

TEST_F(SaveDataTest, RestoreRebuildsTheGameInOrder) {
  PrepareSlot(5, 400, 500, 0);
  SaveRecord& r = store_->slots[5];
  r.SetBgmTrack(7);
  r.SetBackgroundName("bg02");
  // Channel 4 is started through PlaySe, looping. The channels from 5 on use PlayOnChannel, or
  // StopChannel when they hold no name.
  r.SetChannelSound(4, "rain");
  r.SetChannelSound(9, "wind");
  r.SetMovieName("op.mpg");  // slot 5 does not restart movies
  platform_->SetTime(777'000);

  // The result is 1 because the resume position, 500, is neither 0 nor equal to the script
  // position, 400.
  EXPECT_EQ(store_->RestoreFromSlot(5), 1);
  EXPECT_EQ(services_.calls, (Calls{
                                 "ClearBacklog",
                                 "StopBgm 1",
                                 "PlayBgm 7 1 1 current 0",
                                 "SetMode 20",
                                 "RestoreStage bg02",
                                 "PlaySe rain 1",
                                 "PlayOnChannel wind 9",
                                 "ForgetWaitCursor",
                                 "SetMode 1",
                                 "SetShownEntry 0",
                                 "JumpTo 500",
                                 "RunUntilWait 0",
                                 "FillLocalPage",
                                 "FillGlobalPage",
                             }));
  std::vector<int> stopped;
  for (int c = 5; c <= 25; ++c) {
    if (c != 9) stopped.push_back(c);
  }
  EXPECT_EQ(services_.stoppedChannels, stopped);
  // The restore moves the stamp to the present, so the next save counts only from here on.
  EXPECT_EQ(stamp_, 777'000u);
}

TEST_F(SaveDataTest, RestoreBranches) {
  struct Case {
    const char* name;
    int slot;
    // A restore returns 2 when resume is 0 or equals script, and 1 otherwise. In the cases that
    // give 2, it also closes the choice and clears the hover unless atOnce is set.
    int32_t script, resume;
    uint8_t atOnce;
    // Slot 295 replays its movie in the stored rectangle, slot 289 ignores the same name, and slot
    // 299 has no name to play.
    const char* movie;
    int screen;
    bool showsLocal;
    int result;
    Calls expectedTail;  // from after the channels on
    // The resume position left in `current`. A 0 is replaced by 12 when the choice is closed but
    // stays 0 with atOnce, and 5 stays 5 although the script jumps to 12.
    int32_t resumeAfter;
  } cases[] = {
      {"at once", 5, 500, 500, 1, "", ScreenGame, false, 2,
       {"ForgetWaitCursor", "SetMode 1", "SetShownEntry 0", "JumpTo 500", "RunUntilWait 0", "FillGlobalPage"}, 500},
      {"same position", 5, 500, 500, 0, "", ScreenGame, false, 2,
       {"ForgetWaitCursor", "SetMode 1", "SetShownEntry 0", "CloseSelectBox", "ClearHover", "JumpTo 500",
        "RunUntilWait 0", "FillGlobalPage"},
       500},
      {"resume 0 closes the choice and starts past the header", 5, 40, 0, 0, "", ScreenSaveLoad, false, 2,
       {"ForgetWaitCursor", "CloseSelectBox", "ClearHover", "JumpTo 12", "RunUntilWait 0", "FillGlobalPage"}, 12},
      {"resume 0 at once", 5, 40, 0, 1, "", ScreenSaveLoad, true, 2,
       {"ForgetWaitCursor", "JumpTo 12", "RunUntilWait 0", "FillLocalPage", "FillGlobalPage"}, 0},
      {"resume inside the header", 5, 400, 5, 0, "", ScreenSaveLoad, false, 1,
       {"ForgetWaitCursor", "JumpTo 12", "RunUntilWait 0", "FillGlobalPage"}, 5},
      {"movie slot", 295, 400, 600, 0, "ed.mpg", ScreenSaveLoad, false, 1,
       {"ForgetWaitCursor", "InitMovies", "PlayMovie ed.mpg 0,0,1024,768 0", "JumpTo 600", "RunUntilWait 0",
        "FillGlobalPage"},
       600},
      {"movie slot without a movie", 299, 400, 600, 0, "", ScreenSaveLoad, false, 1,
       {"ForgetWaitCursor", "JumpTo 600", "RunUntilWait 0", "FillGlobalPage"}, 600},
      {"below the movie slots", 289, 400, 600, 0, "ed.mpg", ScreenSaveLoad, false, 1,
       {"ForgetWaitCursor", "JumpTo 600", "RunUntilWait 0", "FillGlobalPage"}, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepareSlot(c.slot, c.script, c.resume, c.atOnce);
    SaveRecord& r = store_->slots[c.slot];
    r.SetMovieName(c.movie);
    const int32_t rect[4] = {0, 0, 1024, 768};
    for (int i = 0; i < 4; ++i) r.SetMovieRect(i, rect[i]);
    // The recorder lives for the whole test, so each case has to drop what the one before it
    // recorded.
    services_.calls.clear();
    services_.stoppedChannels.clear();
    services_.screen = c.screen;
    services_.showsLocal = c.showsLocal;

    EXPECT_EQ(store_->RestoreFromSlot(c.slot), c.result);
    // Nothing loops: the sound effect stops, and every channel.
    const Calls head = {"ClearBacklog", "StopBgm 1", "PlayBgm 0 1 1 current 0", "SetMode 20", "RestoreStage ",
                        "StopSe",       "StopLoopSe"};
    Calls expected = head;
    expected.insert(expected.end(), c.expectedTail.begin(), c.expectedTail.end());
    EXPECT_EQ(services_.calls, expected);
    // Channels 5 to 25 make 21. Channel 4 is covered by StopSe and StopLoopSe.
    EXPECT_EQ(services_.stoppedChannels.size(), 21u);
    EXPECT_EQ(store_->current.resumePosition(), c.resumeAfter);
  }
}

TEST_F(SaveDataTest, RestoreSanitisesWhatItLoads) {
  PrepareSlot(5, 400, 500, 0);
  // A slot filled from a current record some writer left out of range.
  store_->slots[5].SetBgmTrack(200);
  // Fills all 260 bytes of channel 4 and leaves no terminator. The sanitiser puts one into the
  // last byte, so 259 characters reach PlaySe.
  std::memset(store_->slots[5].Bytes() + SaveRecord::kChannelSounds + 260 * 4, 'x', 260);
  EXPECT_EQ(store_->RestoreFromSlot(5), 1);
  EXPECT_EQ(services_.calls[2], "PlayBgm 0 1 1 current 0");
  EXPECT_EQ(services_.calls[5], "PlaySe " + std::string(259, 'x') + " 1");
}

TEST_F(SaveDataTest, ANewGameStartsCleared) {
  // The pattern goes in first, so bytes that ClearCurrent failed to reset would stand out against
  // the expected zeroes.
  FillPattern(&store_->current, 1);
  platform_->SetTime(123'456);
  store_->ClearCurrent();
  SaveRecord expected;
  std::memset(expected.Bytes(), 0, SaveRecord::kSize);
  expected.SetFullAnimeEnabled(1);
  EXPECT_EQ(RecordBytes(store_->current), RecordBytes(expected));
  EXPECT_EQ(stamp_, 123'456u);
  ASSERT_EQ(store_->ClearSlot(0), 1);
  EXPECT_EQ(RecordBytes(store_->slots[0]), RecordBytes(expected));
}

}  // namespace
