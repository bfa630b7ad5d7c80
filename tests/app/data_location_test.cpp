#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/volumes.h"
#include "spine_fixture.h"

namespace spine_test {
namespace {

namespace fs = std::filesystem;

// A one-entry pack written byte by byte; the entry's name tells the copies
// apart.
void WritePack(const fs::path& path, const std::string& entryName) {
  fs::create_directories(path.parent_path());
  std::string b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  u32(1);
  u32(0), u32(4 + 12 + static_cast<uint32_t>(entryName.size()) + 1), u32(1);
  b += entryName;
  b.push_back('\0');
  b.push_back('x');
  std::ofstream(path, std::ios::binary) << b;
}

void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "data";
}

class DataLocationTest : public SpineTest {
 protected:
  void SetUp() override {
    SpineTest::SetUp();
    unsetenv("BRISEL_DISC_ROOT");
    SetVolumes({});
    install_ = folder_ / "install";
    ASSERT_EQ(gApplication.Init(0, 0, "", 1), 1);
  }
  void TearDown() override {
    plat::SetMountedVolumesForTesting(nullptr);
    unsetenv("BRISEL_DISC_ROOT");
    SpineTest::TearDown();
  }

  void SetVolumes(const std::vector<plat::Volume>& volumes) { plat::SetMountedVolumesForTesting(&volumes); }
  // A disc folder (with its setup/ tree) mounted under label.
  fs::path MakeDisc(const std::string& folderName, const std::string& label) {
    const fs::path root = folder_ / "media" / folderName;
    fs::create_directories(root / "setup");
    discs_.push_back({root.string() + "/", label});
    SetVolumes(discs_);
    return root;
  }

  fs::path install_;
  std::vector<plat::Volume> discs_;
};

TEST_F(DataLocationTest, PicturePackOpensLocallyBeforeTheDisc) {
  WritePack(install_ / "cg" / "vn_gra.pck", "local");
  const fs::path disc = MakeDisc("VORNE3", "VORNE3");
  WritePack(disc / "setup" / "cg" / "vn_gra.pck", "disc");

  gApplication.OpenGraphicsPack();
  EXPECT_EQ(gApplication.graphicsPack.FindByName("local"), 0);
  EXPECT_EQ(gApplication.looseImages, 1);
  EXPECT_STREQ(gApplication.cgFolder.TextOrEmpty(), (install_.string() + "/cg/").c_str());
}

// The install folder holds only the scripts; the disc's label is in lower
// case and comes after a removable volume with another label that also has
// a pack.
TEST_F(DataLocationTest, PicturePackComesFromTheDiscWhenOnlyThereWhateverTheLabelsCase) {
  const fs::path other = MakeDisc("stick", "HOLIDAY");
  WritePack(other / "setup" / "cg" / "vn_gra.pck", "wrong");
  const fs::path disc = MakeDisc("cdrom", "vorne3");
  WritePack(disc / "setup" / "cg" / "vn_gra.pck", "disc");

  String root;
  ASSERT_EQ(gApplication.FindDiscDrive(&root), 1);
  EXPECT_STREQ(root.TextOrEmpty(), (disc.string() + "/").c_str());
  gApplication.OpenGraphicsPack();
  EXPECT_EQ(gApplication.graphicsPack.FindByName("disc"), 0);
  EXPECT_STREQ(gApplication.graphicsPack.GetName(), (disc.string() + "/setup/cg/vn_gra.pck").c_str());
  // Loose pictures never come from the disc.
  EXPECT_STREQ(gApplication.cgFolder.TextOrEmpty(), (install_.string() + "/cg/").c_str());
}

TEST_F(DataLocationTest, WithoutADiscNothingIsFoundThere) {
  MakeDisc("stick", "HOLIDAY");
  String root("kept", 0);
  EXPECT_EQ(gApplication.FindDiscDrive(&root), 0);
  EXPECT_STREQ(root.TextOrEmpty(), "kept");
  gApplication.OpenGraphicsPack();
  EXPECT_EQ(gApplication.graphicsPack.GetCount(), 0);
  EXPECT_EQ(gApplication.looseImages, 1);
  String path;
  EXPECT_EQ(gApplication.DiscPath(&path, "bgm", "07.eog"), 0);
  EXPECT_STREQ(path.TextOrEmpty(), "");
}

TEST_F(DataLocationTest, SoundPackLocation) {
  struct Case {
    const char* what;
    bool local;
    bool disc;         // a VORNE3 disc is mounted
    bool packOnDisc;
    const char* wantPath;  // relative to the install folder or the disc; "" none
    int wantLoose;
  };
  const Case cases[] = {
      {"local pack", true, true, true, "install/voice/vn_wave.pck", 0},
      {"disc only", false, true, true, "media/d/setup/voice/vn_wave.pck", 0},
      {"no disc, no pack", false, false, false, "", 1},
      // A disc without the pack: the sounds are loose files, as without a disc.
      {"disc without the pack", false, true, false, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(install_ / "voice");
    fs::remove_all(folder_ / "media");
    discs_.clear();
    SetVolumes({});
    if (c.local) WritePack(install_ / "voice" / "vn_wave.pck", "v");
    if (c.disc) {
      const fs::path disc = MakeDisc("d", "VORNE3");
      if (c.packOnDisc) WritePack(disc / "setup" / "voice" / "vn_wave.pck", "v");
    }
    gApplication.looseSounds = 1 - c.wantLoose;
    gApplication.OpenSoundPack();
    const std::string want = *c.wantPath ? (folder_ / c.wantPath).string() : "";
    EXPECT_STREQ(gApplication.soundPackPath.TextOrEmpty(), want.c_str());
    EXPECT_EQ(gApplication.looseSounds, c.wantLoose);
    EXPECT_STREQ(gApplication.voiceFolder.TextOrEmpty(), (install_.string() + "/voice/").c_str());
  }
}

TEST_F(DataLocationTest, MusicIsLookedForLocallyThenOnTheDisc) {
  Touch(install_ / "bgm" / "01.eog");
  String path;
  ASSERT_EQ(gApplication.FindBgmFile(&path, "01.eog"), 1);
  EXPECT_STREQ(path.TextOrEmpty(), (install_.string() + "/bgm/01.eog").c_str());

  // Only on the disc: no disc, not found; with the disc, found there.
  EXPECT_EQ(gApplication.FindBgmFile(&path, "02.eog"), 0);
  const fs::path disc = MakeDisc("VORNE3", "VORNE3");
  Touch(disc / "setup" / "bgm" / "02.eog");
  ASSERT_EQ(gApplication.FindBgmFile(&path, "02.eog"), 1);
  EXPECT_STREQ(path.TextOrEmpty(), (disc.string() + "/setup/bgm/02.eog").c_str());
  EXPECT_EQ(gApplication.FindBgmFile(&path, "03.eog"), 0);

  // A folder of that name is no music file; names leaving the folder are refused.
  fs::create_directories(install_ / "bgm" / "04.eog");
  EXPECT_EQ(gApplication.FindBgmFile(&path, "04.eog"), 0);
  Touch(install_ / "escaped.eog");
  EXPECT_EQ(gApplication.FindBgmFile(&path, "../escaped.eog"), 0);
  EXPECT_EQ(gApplication.FindBgmFile(&path, (install_ / "bgm" / "01.eog").c_str()), 0);
  EXPECT_EQ(gApplication.FindBgmFile(nullptr, "01.eog"), 0);
}

TEST_F(DataLocationTest, DiscRootNamedByHandIsLabelledByItsFolderName) {
  const fs::path root = folder_ / "copy" / "Vorne3";
  WritePack(root / "setup" / "cg" / "vn_gra.pck", "byhand");
  setenv("BRISEL_DISC_ROOT", root.c_str(), 1);
  String found;
  ASSERT_EQ(gApplication.FindDiscDrive(&found), 1);
  EXPECT_STREQ(found.TextOrEmpty(), (root.string() + "/").c_str());
  gApplication.OpenGraphicsPack();
  EXPECT_EQ(gApplication.graphicsPack.FindByName("byhand"), 0);

  // A root that is not a folder is not a disc.
  setenv("BRISEL_DISC_ROOT", (folder_ / "nowhere" / "VORNE3").c_str(), 1);
  EXPECT_EQ(gApplication.FindDiscDrive(&found), 0);
}

TEST(NameInsideFolder, RefusesNamesThatLeaveTheFolder) {
  struct Case {
    const char* name;
    bool inside;
  };
  const Case cases[] = {
      {"bg01", true},
      {"sub/bg01", true},
      {"sub\\bg01", true},
      {"..bg", true},
      {"bg..", true},
      {"a/./b", true},
      {"\x95\x5c", true},  // 表: a double-byte character ending in 0x5C
      {"\x95\x5c..", true},
      {nullptr, false},
      {"", false},
      {"..", false},
      {"../bg01", false},
      {"sub/../../bg01", false},
      {"sub\\..", false},
      {"/etc/passwd", false},
      {"\\bg01", false},
      {"c:bg01", false},
      {"C:\\bg01", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNameInsideFolder(c.name), c.inside) << (c.name ? c.name : "(null)");
  }
}

}  // namespace
}  // namespace spine_test
