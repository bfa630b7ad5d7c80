/*
 * Builds the list of volumes a disc could be in, each a root path ending in a slash and a label,
 * both in Shift-JIS. ListVolumes puts the folder named by an environment variable first, then adds
 * either an injected test list or the system's mounts. For the mounts, the kernel's table is
 * parsed into device, mount point and file system type, filtered to optical or removable devices,
 * and labelled. Paths stay in the system's own encoding until a Volume is made. The test list is
 * the one piece of shared state, and a mutex guards it.
 */
#include "platform/volumes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/sjis.h"

namespace plat {
namespace {

std::mutex gTestMutex;
// An empty optional means the real mount table is read; a present but empty list means no mounts
// at all.
std::optional<std::vector<Volume>> gTestVolumes;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Trailing slashes are dropped first, so "/media/disc/" gives "disc". The root "/" and an empty
// path both give an empty string.
std::string LastComponent(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end - 1);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return end > start ? path.substr(start, end - start) : std::string();
}

std::string WithSlash(std::string root) {
  if (root.empty() || root.back() != '/') root.push_back('/');
  return root;
}

// Canonical form of a device path, so a by-label link and a mount-table
// entry that name one device differently still meet.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
  return ec ? path : resolved.string();
}

bool ReadFlag(const std::filesystem::path& file) {
  std::ifstream in(file);
  int value = 0;
  return in && (in >> value) && value == 1;
}

// A partition's removable flag lives on its whole disk, one folder up.
bool IsRemovableDevice(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return false;
  const std::string name = LastComponent(Canonical(device));
  if (name.empty()) return false;
  std::error_code ec;
  const std::filesystem::path sys =
      std::filesystem::canonical(std::filesystem::path("/sys/class/block") / name, ec);
  // A device with no entry under /sys counts as not removable.
  if (ec) return false;
  return ReadFlag(sys / "removable") || ReadFlag(sys.parent_path() / "removable");
}

bool IsOptical(const MountedVolume& m) {
  if (m.fsType == "iso9660" || m.fsType == "udf") return true;
  const std::string name = LastComponent(Canonical(m.device));
  return name.rfind("sr", 0) == 0 && m.device.rfind("/dev/", 0) == 0;
}

// Looks for the by-label link that resolves to the same device. Without one, or when the folder
// can't be read, the mount point's last component serves as the label.
std::string LabelOf(const MountedVolume& m) {
  const std::string device = Canonical(m.device);
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (Canonical(it->path().string()) == device) {
      return UnescapeMountName(it->path().filename().string());
    }
  }
  return LastComponent(m.mountPoint);
}

std::vector<Volume> MountedVolumes() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  std::vector<Volume> out;
  for (const MountedVolume& m : ParseMountInfo(text.str())) {
    if (!IsOptical(m) && !IsRemovableDevice(m.device)) continue;
    out.push_back({sjis::FromUtf8(WithSlash(m.mountPoint)), sjis::FromUtf8(LabelOf(m))});
  }
  return out;
}

}  // namespace

std::string UnescapeMountName(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Handles the hex form used in by-label link names: "\x20" becomes a space. An incomplete or
    // malformed escape is copied unchanged.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
        HexDigit(text[i + 3]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
      // Together with the loop's own step this passes all four characters of the escape.
      i += 3;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
               text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      // Octal, as the mount table writes it: "\040" is 0 * 64 + 4 * 8 + 0 = 32, a space. A first
      // digit of at most 3 keeps the value within a byte.
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// A line reads: id parent major:minor root mount-point options [optional
// fields...] - fs-type source super-options. The optional fields vary in
// number, so the type and source are found after the lone "-".
std::vector<MountedVolume> ParseMountInfo(const std::string& text) {
  std::vector<MountedVolume> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // Words 0 to 5 are the fixed fields, so the search starts after them and a mount point named
    // "-" can't be taken for the separator.
    size_t dash = 6;
    while (dash < words.size() && words[dash] != "-") ++dash;
    if (words.size() < 5 || dash + 2 >= words.size()) continue;
    // Unescaping waits until the line is split, since a decoded space would otherwise break a path
    // into two words.
    out.push_back({UnescapeMountName(words[dash + 2]), UnescapeMountName(words[4]), words[dash + 1]});
  }
  return out;
}

std::vector<Volume> ListVolumes() {
  std::vector<Volume> out;
  if (const char* root = std::getenv("BRISEL_DISC_ROOT"); root && *root) {
    std::error_code ec;
    if (std::filesystem::is_directory(root, ec)) {
      const std::string native = WithSlash(root);
      out.push_back({sjis::FromUtf8(native), sjis::FromUtf8(LastComponent(native))});
    }
  }
  std::optional<std::vector<Volume>> injected;
  {
    std::lock_guard<std::mutex> lock(gTestMutex);
    // Copied under the lock, so the slower device scan below runs without holding it.
    injected = gTestVolumes;
  }
  std::vector<Volume> mounted = injected ? *injected : MountedVolumes();
  out.insert(out.end(), mounted.begin(), mounted.end());
  return out;
}

void SetMountedVolumesForTesting(const std::vector<Volume>* volumes) {
  std::lock_guard<std::mutex> lock(gTestMutex);
  if (volumes) {
    gTestVolumes = *volumes;
  } else {
    gTestVolumes.reset();
  }
}

}  // namespace plat
