/*
 * Checks the volume code with fixed text and substitutes, so no real disc or mount is needed.
 * Mount table text is parsed into device, mount point and type, and escaped names are decoded on
 * their own. The last test replaces process-wide inputs, lists the volumes, then puts those inputs
 * back.
 */
#include "platform/volumes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

TEST(Volumes, MountTableLinesGiveDeviceMountPointAndType) {
  // The optional fields before "-" vary in number; escapes stand for blanks.
  const std::string text =
      "36 35 98:0 / /media/user/VORNE3 ro,nosuid master:1 - iso9660 /dev/sr0 ro\n"
      "37 35 8:17 / /media/user/My\\040Stick rw shared:7 master:2 - vfat /dev/sdb1 rw\n"
      "38 35 0:5 / /proc rw - proc proc rw\n"
      "broken line\n";
  const std::vector<plat::MountedVolume> got = plat::ParseMountInfo(text);
  // Four lines go in and the malformed one yields no entry. ASSERT ends the test here on a wrong
  // count, before got[2] is indexed.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].device, "/dev/sr0");
  EXPECT_EQ(got[0].mountPoint, "/media/user/VORNE3");
  EXPECT_EQ(got[0].fsType, "iso9660");
  EXPECT_EQ(got[1].device, "/dev/sdb1");
  EXPECT_EQ(got[1].mountPoint, "/media/user/My Stick");
  EXPECT_EQ(got[1].fsType, "vfat");
  EXPECT_EQ(got[2].fsType, "proc");
}

TEST(Volumes, UnescapesMountTableAndLabelNames) {
  EXPECT_EQ(plat::UnescapeMountName("My\\040Disc"), "My Disc");
  EXPECT_EQ(plat::UnescapeMountName("My\\x20Disc"), "My Disc");
  // Three octal digits make one byte: 011 is 9, the tab.
  EXPECT_EQ(plat::UnescapeMountName("tab\\011"), "tab\t");
  // Anything that is not a whole escape stays as it is.
  EXPECT_EQ(plat::UnescapeMountName("a\\x2"), "a\\x2");
  // 9 is no octal digit, so the backslash stays too.
  EXPECT_EQ(plat::UnescapeMountName("a\\9zz"), "a\\9zz");
}

TEST(Volumes, DiscRootByHandComesFirstLabelledByItsFolder) {
  brisel_test::TempDir dir;
  std::filesystem::create_directories(dir.File("VORNE3"));
  const std::vector<plat::Volume> mounted = {{"/media/x/", "OTHER"}};
  plat::SetMountedVolumesForTesting(&mounted);
  setenv("BRISEL_DISC_ROOT", dir.File("VORNE3").c_str(), 1);
  const std::vector<plat::Volume> got = plat::ListVolumes();
  // The environment outlasts this test, so the variable is removed before the ASSERT below, which
  // returns on failure.
  unsetenv("BRISEL_DISC_ROOT");
  plat::SetMountedVolumesForTesting(nullptr);
  ASSERT_EQ(got.size(), 2u);
  // The root gains a trailing slash that the variable lacked.
  EXPECT_EQ(got[0].root, dir.File("VORNE3") + "/");
  EXPECT_EQ(got[0].label, "VORNE3");
  EXPECT_EQ(got[1].label, "OTHER");
}

}  // namespace
