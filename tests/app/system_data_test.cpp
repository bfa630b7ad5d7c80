/*
 * Checks that the system data block keeps its byte layout, that loading corrects bad values, and
 * that damaged files and failed saves lose nothing. The tests run real Save and Load calls in a
 * temporary folder, then compare the block or the decoded file with expected bytes built by hand.
 * FillPattern gives a block that loading leaves alone; the load cases then spoil chosen fields or
 * file bytes. Save and Load return 1 for success and 0 for failure, and a truncated file counts as
 * a success even though it is also set aside. The literal offsets pin the stored format, so
 * reordering or resizing fields breaks these tests.
 */
#include "app/system_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/memory_file.h"
#include "persistence_fixture.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

using persistence_test::Bytes;
using persistence_test::Decode;
using persistence_test::Exists;
using persistence_test::ReadAll;
using persistence_test::WriteAll;

// Builds file contents without going through Save, so a test can store values that Load has to
// correct. The result is 20 bytes longer than the data.
Bytes Encode(const void* data, size_t n) {
  static const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  return persistence_test::EncodeWithKey(kKey, data, n);
}

// Copies the raw object, padding included, so comparing two results catches a change in any byte,
// not just in the fields a test names.
Bytes BlockBytes(const SystemDataBlock& b) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&b);
  return Bytes(p, p + sizeof(b));
}

// Reads a little-endian integer: 28 00 00 00 gives 40 and FF FF FF FF gives -1. The top byte is
// made unsigned before the shift because a value of 0x80 or more would otherwise run into the sign
// bit. The caller must ensure that at + 3 lies inside b.
int32_t I32At(const Bytes& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

// Every byte different from its neighbours, and every constrained field
// set to a value its range allows, so a load that sanitises touches nothing.
void FillPattern(SystemDataBlock* b) {
  // The general pattern goes in first and the constrained fields are overwritten afterwards; the
  // other order would lose their valid values.
  uint8_t* p = reinterpret_cast<uint8_t*>(b);
  for (size_t i = 0; i < sizeof(*b); ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
  for (SoundSettings* s : {&b->currentSound, &b->userPreset1, &b->userPreset2}) {
    uint8_t* v = reinterpret_cast<uint8_t*>(s);
    // The remainder by 101 keeps volumes within 0 to 100, the range a load enforces. For example,
    // index 7 gives 96, and index 8 gives 109, which wraps to 8.
    for (size_t i = 0; i < sizeof(*s); ++i) v[i] = static_cast<uint8_t>((i * 13 + 5) % 101);
  }
  b->TransitionMode = 2;
  b->textSpeed = 173;
  b->autoSpeed = 49;
  b->colourSetIndex = 3;
  b->lastSavedSlot = 187;
  // The terminator moves between index 19 and index 15, so names of several lengths are covered,
  // including one that fills its 20 bytes up to the terminator.
  for (int i = 0; i < SystemDataBlock::kSceneCount; ++i) b->sceneBackground[i][19 - i % 5] = '\0';
  b->fontFace[400] = '\0';
}

// GoogleTest builds a new fixture for each test, so no test sees another's folder or block. The
// block is close to 60 KB and is therefore held on the heap.
class SystemDataTest : public ::testing::Test {
 protected:
  // The trailing slash is part of the argument: the folders given to Save and Load here end with
  // one.
  std::string Folder() const { return dir_.path() + "/"; }
  std::string FilePath() const { return dir_.File("vn_system.dat"); }

  brisel_test::TempDir dir_;
  std::unique_ptr<SystemData> data_ = std::make_unique<SystemData>();
};

TEST_F(SystemDataTest, FreshFileHasTheDefaultsAtTheirOffsets) {
  ASSERT_EQ(data_->Save(Folder().c_str()), 1);
  const Bytes file = ReadAll(FilePath());
  // The file is the 59424-byte block plus 20 bytes that decoding removes.
  ASSERT_EQ(file.size(), 59444u);
  const Bytes b = Decode(file);
  ASSERT_EQ(b.size(), 59424u);

  // One colour set is 20 bytes, made of five colours of four bytes each.
  const Bytes colours(b.begin() + 220, b.begin() + 240);
  EXPECT_EQ(colours, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                            0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{0, 0, 0, 0, 0, 1}));
  // Current sound: preset 0 with every mute off.
  EXPECT_EQ(Bytes(b.begin() + 6, b.begin() + 14), (Bytes{100, 0, 92, 0, 96, 0, 90, 0}));
  // The channel volumes start at 14, after four pairs of volume and mute. There are 30 of them:
  // these 18 have individual defaults and the next 12 are 70. The 30 channel mutes follow at 44,
  // which makes one sound setting 68 bytes long.
  const Bytes channels5to22(b.begin() + 14, b.begin() + 32);
  EXPECT_EQ(channels5to22, (Bytes{96, 96, 96, 96, 96, 96, 96, 86, 90, 1, 2, 82, 100, 100, 7, 8, 9, 10}));
  for (size_t i = 32; i < 44; ++i) EXPECT_EQ(b[i], 70) << i;
  for (size_t i = 44; i < 74; ++i) EXPECT_EQ(b[i], 0) << i;
  // The two user presets follow the current sound directly: 6 + 68 is 74, and 74 + 68 is 142.
  // Their main volumes start at 0, unlike those of the current sound.
  for (size_t preset : {74u, 142u}) {
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(b[preset + i], 0) << preset + i;
    for (size_t i = 8; i < 38; ++i) EXPECT_EQ(b[preset + i], 70) << preset + i;
    for (size_t i = 38; i < 68; ++i) EXPECT_EQ(b[preset + i], 0) << preset + i;
  }
  EXPECT_EQ(I32At(b, 212), 40);
  EXPECT_EQ(I32At(b, 216), 20);
  EXPECT_EQ(I32At(b, 280), 0);
  for (size_t at = 58784; at <= 58796; at += 4) EXPECT_EQ(I32At(b, at), 1) << at;
  // ＭＳ ゴシック
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[58800]), "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
  // The font name field takes 508 bytes from 58800, which puts the next integer at 59308.
  EXPECT_EQ(I32At(b, 59308), -1);
  EXPECT_EQ(Bytes(b.begin() + 59312, b.begin() + 59320), (Bytes{1, 1, 1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(I32At(b, 59320), 0);
  // Flags, read marks, CGs, scenes: all zero.
  for (size_t i = 284; i < 58784; ++i) ASSERT_EQ(b[i], 0) << i;
}

// Starts from a block that differs from the defaults, so both a field the reset forgets and a
// field it wrongly touches show up in the final comparison.
TEST_F(SystemDataTest, ResetConfigTouchesOnlyTheConfiguration) {
  FillPattern(&data_->block);
  const SystemDataBlock before = data_->block;
  data_->ResetConfig();
  const SystemData fresh;
  SystemDataBlock expected = before;
  // What the reset owns comes from the defaults; everything else stays.
  std::memcpy(&expected, &fresh.block, 6);
  expected.textSpeed = fresh.block.textSpeed;
  expected.autoSpeed = fresh.block.autoSpeed;
  expected.colourSet0 = fresh.block.colourSet0;
  expected.colourSetIndex = fresh.block.colourSetIndex;
  expected.fullAnimeSwitch = expected.blinkSwitch = expected.mouthSwitch = expected.reserved58796 = 1;
  std::memcpy(expected.fontFace, fresh.block.fontFace, sizeof(expected.fontFace));
  EXPECT_EQ(BlockBytes(data_->block), BlockBytes(expected));
}

// Applies presets to a known starting sound. Numbers 0 and 5 are built in, 7 and 8 copy the user
// presets, and -1 and 9 must change nothing.
TEST_F(SystemDataTest, ApplyVolumePreset) {
  SoundSettings start;
  std::memset(&start, 1, 8);  // every volume 1 and every mute on
  std::memset(start.channelVolume, 44, sizeof(start.channelVolume));
  std::memset(start.channelMute, 1, sizeof(start.channelMute));
  SoundSettings user1, user2;
  // The first runs from 1 up to 68 and the second from 100 down to 33. They differ at every index,
  // so mixing up the two presets cannot go unnoticed.
  for (size_t i = 0; i < sizeof(SoundSettings); ++i) {
    reinterpret_cast<uint8_t*>(&user1)[i] = static_cast<uint8_t>(i + 1);
    reinterpret_cast<uint8_t*>(&user2)[i] = static_cast<uint8_t>(100 - i);
  }
  SoundSettings preset0 = start, preset5 = start;
  const uint8_t p0[] = {100, 92, 96, 90}, p5[] = {100, 70, 70, 70};
  const uint8_t c0[] = {96, 96, 96, 96, 96, 96, 96, 86, 90, 1, 2, 82, 100, 100, 7, 8, 9, 10};
  const uint8_t c5[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 11, 22, 1, 1, 1, 70, 70, 70, 70};
  for (auto [s, p, c] : {std::tuple{&preset0, p0, c0}, std::tuple{&preset5, p5, c5}}) {
    const uint8_t* in = p;
    s->masterVolume = in[0], s->bgmVolume = in[1], s->voiceVolume = in[2], s->seVolume = in[3];
    s->masterMute = s->bgmMute = s->voiceMute = s->seMute = 0;
    // A built-in preset sets the first 18 channels. The rest keep the starting volume of 44 and
    // stay muted, which proves that the preset leaves them alone.
    for (int i = 0; i < 18; ++i) s->channelVolume[i] = c[i], s->channelMute[i] = 0;
  }
  struct Case {
    int n;
    const SoundSettings* expected;
  } cases[] = {{-1, &start}, {0, &preset0}, {5, &preset5}, {7, &user1}, {8, &user2}, {9, &start}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Restored for each case, as the previous one may have replaced the current sound.
    data_->block.currentSound = start;
    data_->block.userPreset1 = user1;
    data_->block.userPreset2 = user2;
    data_->ApplyVolumePreset(c.n);
    EXPECT_EQ(std::memcmp(&data_->block.currentSound, c.expected, sizeof(SoundSettings)), 0);
    EXPECT_EQ(std::memcmp(&data_->block.userPreset1, &user1, sizeof(SoundSettings)), 0);
  }
  // A user preset never stored is silence.
  SystemData fresh;
  fresh.ApplyVolumePreset(7);
  EXPECT_EQ(fresh.block.currentSound.masterVolume, 0);
}

TEST_F(SystemDataTest, EveryFieldSurvivesSaveAndLoad) {
  FillPattern(&data_->block);
  // Sanitises a copy first. If the pattern broke a range, Load would correct it and the comparison
  // below would fail although saving and loading had worked.
  SystemDataBlock sanitised = data_->block;
  SystemData::Sanitise(&sanitised);
  ASSERT_EQ(BlockBytes(sanitised), BlockBytes(data_->block)) << "the pattern must lie inside the ranges";
  ASSERT_EQ(data_->Save(Folder().c_str()), 1);
  auto loaded = std::make_unique<SystemData>();
  ASSERT_EQ(loaded->Load(Folder().c_str()), 1);
  EXPECT_EQ(BlockBytes(loaded->block), BlockBytes(data_->block));
  EXPECT_FALSE(Exists(FilePath() + ".bad"));
}

// The file a test writes, and what a load of it must leave in the block.
TEST_F(SystemDataTest, LoadCases) {
  const SystemData defaults;
  const Bytes defaultBlock = BlockBytes(defaults.block);
  SystemDataBlock pattern;
  FillPattern(&pattern);
  const Bytes good = Encode(&pattern, sizeof(pattern));

  // Each value set here breaks one rule. Some are pulled to the nearest limit (-5 to 0, 999 to 50,
  // 250 to 100), while others fall back to a fixed value (mode 9 to 0, colour set 5 to 0, slot 200
  // to -1).
  SystemDataBlock wild = pattern;
  wild.TransitionMode = 9;
  wild.textSpeed = -5;
  wild.autoSpeed = 999;
  wild.colourSetIndex = 5;
  wild.lastSavedSlot = 200;
  wild.currentSound.bgmVolume = 250;
  std::memset(wild.fontFace, 'A', sizeof(wild.fontFace));
  // A double-byte character in the last two bytes of a scene name.
  std::memset(wild.sceneBackground[4], 'b', 18);
  wild.sceneBackground[4][18] = '\x82';
  wild.sceneBackground[4][19] = '\xa0';
  SystemDataBlock wildSanitised = pattern;
  wildSanitised.TransitionMode = 0;
  wildSanitised.textSpeed = 0;
  wildSanitised.autoSpeed = 50;
  wildSanitised.colourSetIndex = 0;
  wildSanitised.lastSavedSlot = -1;
  wildSanitised.currentSound.bgmVolume = 100;
  std::memset(wildSanitised.fontFace, 'A', sizeof(wild.fontFace));
  // A font name without a terminator loses its last byte to one.
  wildSanitised.fontFace[507] = '\0';
  std::memcpy(wildSanitised.sceneBackground[4], wild.sceneBackground[4], 20);
  // The cut falls on the lead byte at 18, not on 19, because ending at 19 would leave half a
  // character in the name. Byte 19 keeps its old value behind the terminator.
  wildSanitised.sceneBackground[4][18] = '\0';

  // Of these 1000 bytes, 20 are not block data, so 980 bytes of the block are recovered and the
  // remainder keeps its defaults.
  Bytes truncated(good.begin(), good.begin() + 1000);
  Bytes truncatedExpected = defaultBlock;
  std::memcpy(truncatedExpected.data(), &pattern, 980);
  Bytes badMark = good;
  badMark[3] = 0x02;
  // A single extra byte is enough for the whole file to be refused.
  Bytes oversized = good;
  oversized.push_back(0);

  struct Case {
    const char* name;
    bool write;
    Bytes file;
    int result;
    Bytes expected;
    bool keptAside;
  } cases[] = {
      {"missing", false, {}, 0, defaultBlock, false},
      {"19 bytes", true, Bytes(good.begin(), good.begin() + 19), 0, defaultBlock, true},
      {"bad mark", true, badMark, 0, defaultBlock, true},
      {"truncated", true, truncated, 1, truncatedExpected, true},
      {"oversized", true, oversized, 0, defaultBlock, true},
      {"out of range", true, Encode(&wild, sizeof(wild)), 1, BlockBytes(wildSanitised), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    brisel_test::TempDir dir;
    const std::string path = dir.File("vn_system.dat");
    if (c.write) WriteAll(path, c.file);
    auto data = std::make_unique<SystemData>();
    EXPECT_EQ(data->Load((dir.path() + "/").c_str()), c.result);
    EXPECT_EQ(BlockBytes(data->block), c.expected);
    EXPECT_EQ(Exists(path + ".bad"), c.keptAside);
    // Setting aside is a move: the .bad file holds the exact original bytes and the old name
    // becomes free.
    if (c.keptAside) {
      EXPECT_EQ(ReadAll(path + ".bad"), c.file);
      EXPECT_FALSE(Exists(path));
    }
  }
}

// With .bad and .bad1 taken, the damaged file must go to .bad2, the first free name.
TEST_F(SystemDataTest, EarlierDamagedFilesAreNeverOverwritten) {
  WriteAll(FilePath() + ".bad", {1});
  WriteAll(FilePath() + ".bad1", {2});
  WriteAll(FilePath(), {3, 3, 3});
  EXPECT_EQ(data_->Load(Folder().c_str()), 0);
  EXPECT_EQ(ReadAll(FilePath() + ".bad"), Bytes{1});
  EXPECT_EQ(ReadAll(FilePath() + ".bad1"), Bytes{2});
  EXPECT_EQ(ReadAll(FilePath() + ".bad2"), (Bytes{3, 3, 3}));
  // The next save lands in the freed place.
  EXPECT_EQ(data_->Save(Folder().c_str()), 1);
  EXPECT_EQ(ReadAll(FilePath()).size(), 59444u);
}

TEST_F(SystemDataTest, FailedSaveLeavesThePreviousFile) {
  ASSERT_EQ(data_->Save(Folder().c_str()), 1);
  const Bytes before = ReadAll(FilePath());
  data_->block.GlobalFlags[7] = 1234;
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one list.
  for (auto fault : {+[] { plat::FailNextWrite(100); }, +[] { plat::FailNextRename(); }}) {
    fault();
    EXPECT_EQ(data_->Save(Folder().c_str()), 0);
    // Neither a write that breaks off nor a rename that fails may damage the file already in
    // place. The flag in memory also stays, so a later save can still store it.
    EXPECT_EQ(Decode(ReadAll(FilePath())), Decode(before));
    EXPECT_EQ(data_->block.GlobalFlags[7], 1234);
  }
  // A fault still armed here could make the next save fail for the wrong reason.
  plat::ClearFileFaults();
  // A folder that does not exist is a failure too, not a crash.
  EXPECT_EQ(data_->Save((dir_.path() + "/missing/").c_str()), 0);
}

TEST_F(SystemDataTest, ColourSets) {
  // Gives set 0 a colour of its own before it is compared with the fixed sets.
  data_->block.colourSet0.text = MessageColour{255, 1, 2, 3};
  // Addresses are compared, not contents: index 0 and any index tried outside 1 to 4 must give the
  // block's own set, so edits to it are seen by the caller.
  for (int i : {-1, 0, 5, 1000}) {
    EXPECT_EQ(&data_->ColourSet(i), &data_->block.colourSet0) << i;
  }
  // Sets 1..4 are their own and lie nowhere in the block, so nothing the
  // block holds around byte 240 can change them.
  std::vector<Bytes> sets;
  for (int i = 1; i <= 4; ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(&data_->ColourSet(i));
    sets.emplace_back(p, p + 20);
  }
  // Overwrites block memory after the sets were copied; a set that was really read from there
  // would no longer match its copy.
  std::memset(data_->block.reserved240, 0x5A, sizeof(data_->block.reserved240));
  data_->block.colourSetIndex = 4;
  std::memset(data_->block.sceneStart, 0x6B, sizeof(data_->block.sceneStart));
  for (int i = 1; i <= 4; ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(&data_->ColourSet(i));
    EXPECT_EQ(Bytes(p, p + 20), sets[i - 1]) << i;
    for (int j = 1; j < i; ++j) EXPECT_NE(sets[i - 1], sets[j - 1]);
    EXPECT_NE(std::memcmp(p, &data_->block.colourSet0, 20), 0);
  }
  EXPECT_EQ(&data_->SelectedColourSet(), &data_->ColourSet(4));
}

}  // namespace
