// The volume service: the mounted discs the game may have left its large data
// on. The desktop engine walked the drive letters asking each one's type and
// label; here a volume is a mount point, and only optical and removable ones
// are listed, each with its label.
//
// Where the labels come from:
// - mounted volumes: the mount table (/proc/self/mountinfo) gives the device
//   and its mount point; the label is the name under /dev/disk/by-label that
//   points at that device. A volume without such a name is listed under the
//   last component of its mount point, since desktop automounters name the
//   mount point after the label.
// - BRISEL_DISC_ROOT: names one folder by hand (a copied disc, a loop mount
//   the table does not show as removable). Its label is the folder's own
//   name, so a copy of the disc in a folder named VORNE3 is found as that
//   disc. It is listed before every mounted volume.
//
// Roots and labels are engine text (Shift-JIS), like every path the engine
// builds, and each root ends with '/'; the file service turns them back into
// native names. A name that has no Shift-JIS form comes out with '?' in it
// and is then simply not found.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct Volume {
  std::string root;   // Shift-JIS, ends with '/'
  std::string label;  // Shift-JIS; may be empty
};

// The BRISEL_DISC_ROOT volume (when set and a folder), then the mounted
// optical and removable volumes in mount-table order. Read anew at every
// call: a disc can be inserted while the game runs. Never fails: without a
// readable mount table the list is just shorter.
std::vector<Volume> ListVolumes();

// Test hook: with a list set, it stands in for the mount table (the
// BRISEL_DISC_ROOT volume still comes first). Null puts the table back.
// The list is copied.
void SetMountedVolumesForTesting(const std::vector<Volume>* volumes);

// The pieces ListVolumes is made of, exposed so they can be checked on
// hand-written input. One entry per line of mountinfo text, native bytes,
// escapes undone; lines that do not parse are skipped.
struct MountedVolume {
  std::string device;
  std::string mountPoint;
  std::string fsType;
};
std::vector<MountedVolume> ParseMountInfo(const std::string& text);
// Undoes the octal escapes of the mount table ("\040" for a blank) and the
// "\x20" escapes of /dev/disk/by-label names.
std::string UnescapeMountName(const std::string& text);

}  // namespace plat
