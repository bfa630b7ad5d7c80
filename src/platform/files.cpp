/*
 * Translates engine paths into native ones and runs POSIX file calls on the result. Calls that
 * open, inspect, change or list by path first go through ResolvePath, which splits and converts
 * the path and then looks for entries that differ only in ASCII case; calls that take a handle use
 * the descriptor directly. ReplaceFile shares the WriteAll loop with WriteFile, but writes to a
 * temporary file and renames it over the target. The install prefix is shared state behind a mutex
 * and has to be set before paths that start with it are resolved. The test faults are atomics that
 * the read, write and rename steps consume.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>

#include "platform/sjis.h"

namespace plat {

namespace {

std::mutex prefixMutex;
std::string prefix;

// Test faults. A write fault holds the byte budget plus one, so 0 means off.
std::atomic<size_t> writeFault{0};
std::atomic<bool> readFault{false};
std::atomic<bool> renameFault{false};

// A plain byte test that a 5C trail byte would pass as well, so Split takes double-byte characters
// whole before asking it.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Trail bytes of code page 932 run 0x40..0x7E and 0x80..0xFC. A lead byte
// followed by anything else (a separator, the end) stands alone, so a stray
// lead byte never swallows a separator.
bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool IsAscii(std::string_view s) {
  for (char c : s) {
    // Where char is signed, a byte such as 0x83 is negative; without the cast it would pass as
    // ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (sjis::FoldAscii(static_cast<unsigned char>(a[i])) != sjis::FoldAscii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string ComponentToUtf8(std::string_view component) {
  // ASCII components skip the converter, so their bytes come out exactly as they went in.
  if (IsAscii(component)) return std::string(component);
  return sjis::ToUtf8(component);
}

std::string NativeToSjis(std::string_view name) {
  if (IsAscii(name)) return std::string(name);
  return sjis::FromUtf8(name);
}

bool Exists(const std::string& native) {
  struct stat st;
  // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
  return ::lstat(native.c_str(), &st) == 0;
}

// Splits off the install-folder prefix when the path starts with it at a
// separator boundary. Returns its length, 0 when there is none.
size_t PrefixLength(std::string_view path) {
  std::lock_guard<std::mutex> lock(prefixMutex);
  if (prefix.empty() || path.size() < prefix.size()) return 0;
  if (path.compare(0, prefix.size(), prefix) != 0) return 0;
  // With the prefix "/opt/game", "/opt/game/data" qualifies but "/opt/gamedata" does not. A prefix
  // that ends in a separator brings its own boundary.
  if (path.size() == prefix.size() || IsSeparator(prefix.back()) || IsSeparator(path[prefix.size()]))
    return prefix.size();
  return 0;
}

struct SplitPath {
  std::string head;                     // native bytes kept as they are: the prefix, or "/"
  std::vector<std::string> components;  // UTF-8
};

SplitPath Split(std::string_view enginePath) {
  SplitPath out;
  size_t keep = PrefixLength(enginePath);
  if (keep > 0) {
    // The head loses its trailing slashes because Join puts one back. Prefix "/opt/game/" and path
    // "/opt/game/data" give the head "/opt/game" and the component "data"; a head of just "/"
    // stays.
    out.head.assign(enginePath.substr(0, keep));
    while (out.head.size() > 1 && out.head.back() == '/') out.head.pop_back();
  } else if (!enginePath.empty() && IsSeparator(enginePath[0])) {
    out.head = "/";
  }
  std::string component;
  auto flush = [&]() {
    // Dropping empty components is what collapses runs of separators, and it also removes a
    // trailing one.
    if (!component.empty()) out.components.push_back(ComponentToUtf8(component));
    component.clear();
  };
  for (size_t i = keep; i < enginePath.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(enginePath[i]);
    // For the bytes 83 5C the pair is taken together, so the 5C lands in the component instead of
    // ending it as a backslash.
    if (sjis::IsLeadByte(c) && i + 1 < enginePath.size() &&
        IsTrailByte(static_cast<unsigned char>(enginePath[i + 1]))) {
      component.push_back(static_cast<char>(c));
      component.push_back(enginePath[++i]);
    } else if (IsSeparator(static_cast<char>(c))) {
      flush();
    } else {
      component.push_back(static_cast<char>(c));
    }
  }
  flush();
  return out;
}

std::string Join(const std::string& base, const std::string& name) {
  // An empty base means a relative path; adding a slash here would turn it into an absolute one.
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

std::string Assemble(const SplitPath& split) {
  std::string out = split.head;
  for (const std::string& c : split.components) out = Join(out, c);
  return out;
}

// The entry of folder whose name equals want without regard to ASCII case;
// the first in byte order when several do, so the choice does not depend on
// the order the file system lists them in.
bool FindNoCase(const std::string& folder, const std::string& want, std::string* found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    if (!EqualsNoCaseAscii(name, want)) continue;
    if (!any || name < *found) *found = std::string(name);
    any = true;
  }
  ::closedir(dir);
  return any;
}

int OpenFlags(FileAccess access, FileCreation creation) {
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::kRead: flags |= O_RDONLY; break;
    case FileAccess::kWrite: flags |= O_WRONLY; break;
    case FileAccess::kReadWrite: flags |= O_RDWR; break;
  }
  switch (creation) {
    case FileCreation::kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    // No O_TRUNC here: existing contents stay, which is the difference from kCreateAlways.
    case FileCreation::kOpenAlways: flags |= O_CREAT; break;
    case FileCreation::kOpenExisting: break;
  }
  return flags;
}

// Takes one unit from an armed write fault: how many bytes this write may
// still move, or SIZE_MAX when no fault is armed.
size_t WriteBudget() {
  // The exchange reads and disarms in one step, so two writers cannot both take the same fault.
  // FailNextWrite(4) stores 5, which becomes a budget of 4 here.
  size_t armed = writeFault.exchange(0);
  return armed == 0 ? SIZE_MAX : armed - 1;
}

bool WriteAll(int fd, const void* buffer, size_t count, size_t* moved) {
  // Taken once for the whole call, so the budget spans all partial writes. With count 10 and
  // budget 4, one chunk of 4 is written, then the check at the loop top fails the call with 4
  // bytes moved.
  size_t budget = WriteBudget();
  const char* p = static_cast<const char*>(buffer);
  size_t done = 0;
  bool ok = true;
  while (done < count) {
    if (done >= budget) {
      ok = false;
      break;
    }
    size_t chunk = std::min(count - done, budget - done);
    ssize_t n = ::write(fd, p + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure too; retrying it could loop without progress.
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (moved != nullptr) *moved = done;
  return ok;
}

bool SyncFolderOf(const std::string& native) {
  size_t slash = native.rfind('/');
  // "a.dat" gives ".", "/a.dat" gives "/", and "/s/a.dat" gives "/s".
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Glob over Shift-JIS characters: '?' takes one whole character, so it never
// lands between a lead and a trail byte.
bool Match(std::string_view name, size_t ni, std::string_view pat, size_t pi) {
  while (pi < pat.size()) {
    char p = pat[pi];
    if (p == '*') {
      while (pi < pat.size() && pat[pi] == '*') ++pi;
      if (pi == pat.size()) return true;
      // Tries each length the star could take, from nothing up to the whole rest, so the end
      // position is tested too. Stepping by whole characters keeps a trail byte from being
      // compared as a letter; at the end, the step of 1 merely finishes the loop.
      for (size_t k = ni; k <= name.size(); k += (k < name.size() ? sjis::CharLength(name.data(), name.size(), k) : 1)) {
        if (Match(name, k, pat, pi)) return true;
      }
      return false;
    }
    // Stars were handled above, so whatever pattern is left needs a character: "ab" fails "ab?"
    // but matches "ab*".
    if (ni >= name.size()) return false;
    size_t nlen = sjis::CharLength(name.data(), name.size(), ni);
    if (p == '?') {
      ni += nlen;
      ++pi;
      continue;
    }
    size_t plen = sjis::CharLength(pat.data(), pat.size(), pi);
    if (nlen != plen) return false;
    // Case folds for single bytes only. A trail byte can equal a letter's code, and 83 41 and 83
    // 61 are different characters, so longer ones must match exactly.
    if (nlen == 1) {
      if (sjis::FoldAscii(static_cast<unsigned char>(name[ni])) != sjis::FoldAscii(static_cast<unsigned char>(p)))
        return false;
    } else if (name.compare(ni, nlen, pat, pi, plen) != 0) {
      return false;
    }
    ni += nlen;
    pi += plen;
  }
  return ni == name.size();
}

}  // namespace

// ------------------------------------------------------------------ names

void SetNativePrefix(std::string nativePrefix) {
  std::lock_guard<std::mutex> lock(prefixMutex);
  prefix = std::move(nativePrefix);
}

const std::string& NativePrefix() {
  std::lock_guard<std::mutex> lock(prefixMutex);
  return prefix;
}

std::string TranslatePath(std::string_view enginePath) { return Assemble(Split(enginePath)); }

std::string ResolvePath(std::string_view enginePath) {
  SplitPath split = Split(enginePath);
  std::string exact = Assemble(split);
  // An exact match wins, even when other entries differ from it only in case.
  if (exact.empty() || Exists(exact)) return exact;
  std::string out = split.head;
  bool resolving = true;
  // Each component is looked up inside the folder already resolved. For "DATA\Ev.dat" on a disk
  // holding "data/ev.DAT", out becomes "data" first and "data/ev.DAT" next.
  for (const std::string& component : split.components) {
    std::string next = Join(out, component);
    if (resolving && component != "." && component != ".." && !Exists(next)) {
      std::string found;
      if (FindNoCase(out, component, &found)) {
        next = Join(out, found);
      } else {
        // Nothing below a missing folder can exist; keep the rest as spelled.
        resolving = false;
      }
    }
    out = std::move(next);
  }
  return out;
}

// ------------------------------------------------------------------ files

FileHandle OpenFile(std::string_view path, FileAccess access, FileCreation creation, FileSharing) {
  std::string native = ResolvePath(path);
  if (native.empty()) return kNoFile;
  int fd;
  do {
    fd = ::open(native.c_str(), OpenFlags(access, creation), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoFile;
  struct stat st;
  // POSIX lets a folder be opened for reading, so the type has to be checked; asking the open
  // descriptor checks the very object that was opened.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kNoFile;
  }
  return fd;
}

bool CloseFile(FileHandle file) {
  if (file < 0) return false;
  // Linux releases the descriptor even when close reports EINTR; retrying
  // could close someone else's.
  return ::close(file) == 0 || errno == EINTR;
}

bool ReadFile(FileHandle file, void* buffer, size_t count, size_t* moved) {
  if (moved != nullptr) *moved = 0;
  // A null buffer is accepted only for a count of 0. Bad arguments return before the fault is
  // touched, so it stays armed for the next valid read.
  if (file < 0 || (buffer == nullptr && count > 0)) return false;
  if (readFault.exchange(false)) return false;
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  bool ok = true;
  while (done < count) {
    ssize_t n = ::read(file, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    // Still a success: a caller that needs all count bytes must compare *moved with count.
    if (n == 0) break;  // end of file
    done += static_cast<size_t>(n);
  }
  if (moved != nullptr) *moved = done;
  return ok;
}

bool WriteFile(FileHandle file, const void* buffer, size_t count, size_t* moved) {
  if (moved != nullptr) *moved = 0;
  if (file < 0 || (buffer == nullptr && count > 0)) return false;
  return WriteAll(file, buffer, count, moved);
}

bool SeekFile(FileHandle file, int64_t offset, SeekFrom from, int64_t* newPosition) {
  if (file < 0) return false;
  int whence = from == SeekFrom::kBegin ? SEEK_SET : (from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END);
  off_t at = ::lseek(file, static_cast<off_t>(offset), whence);
  if (at < 0) return false;
  if (newPosition != nullptr) *newPosition = static_cast<int64_t>(at);
  return true;
}

bool GetFileSize(FileHandle file, uint64_t* size) {
  struct stat st;
  if (file < 0 || size == nullptr || ::fstat(file, &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

PathInfo GetPathInfo(std::string_view path) {
  PathInfo info;
  std::string native = ResolvePath(path);
  struct stat st;
  // stat follows links, so a link with a missing target reports as not existing, unlike in Exists.
  if (native.empty() || ::stat(native.c_str(), &st) != 0) return info;
  info.exists = true;
  info.isFolder = S_ISDIR(st.st_mode);
  if (!info.isFolder) info.size = static_cast<uint64_t>(st.st_size);
  return info;
}

bool DeleteFile(std::string_view path) {
  std::string native = ResolvePath(path);
  struct stat st;
  // lstat keeps a link to a folder deletable: the link is removed and the folder stays.
  if (native.empty() || ::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

bool MakeFolder(std::string_view path) {
  std::string native = ResolvePath(path);
  if (native.empty()) return false;
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  struct stat st;
  // errno is tested before stat can overwrite it. A plain file of that name gives false, and so
  // does a missing parent, since one level is made at a time.
  return errno == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MatchesPattern(std::string_view nameSjis, std::string_view patternSjis) {
  // Match would accept only an empty name for an empty pattern, so "matches everything" is decided
  // here.
  if (patternSjis.empty()) return true;
  return Match(nameSjis, 0, patternSjis, 0);
}

bool ListFolder(std::string_view folder, std::string_view pattern, std::vector<FolderEntry>* entries) {
  if (entries == nullptr) return false;
  entries->clear();
  std::string native = ResolvePath(folder);
  DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
  if (dir == nullptr) return false;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    // Converted before matching because the pattern and the returned names are both Shift-JIS.
    std::string sjisName = NativeToSjis(name);
    if (!MatchesPattern(sjisName, pattern)) continue;
    struct stat st;
    bool isFolder = ::stat(Join(native.empty() ? "." : native, std::string(name)).c_str(), &st) == 0 &&
                    S_ISDIR(st.st_mode);
    entries->push_back(FolderEntry{std::move(sjisName), isFolder});
  }
  ::closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// ------------------------------------------------------------ safe replace

ReplaceStatus ReplaceFile(std::string_view path, const void* data, size_t size, bool sync) {
  if (data == nullptr && size > 0) return ReplaceStatus::kWriteFailed;
  std::string target = ResolvePath(path);
  if (target.empty() || target.back() == '/') return ReplaceStatus::kOpenFailed;
  // Same folder as the target, so the rename never crosses file systems.
  std::string temp = target + ".tmp-XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ReplaceStatus::kOpenFailed;
  temp.assign(name.data());
  // mkostemp makes the file private; a save should look like any other file.
  struct stat old;
  ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

  bool ok = WriteAll(fd, data, size, nullptr);
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // unwritten contents.
  if (ok && sync) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0 && errno != EINTR) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return ReplaceStatus::kWriteFailed;
  }
  if (renameFault.exchange(false) || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return ReplaceStatus::kRenameFailed;
  }
  // The rename has already taken effect, so a failed folder sync does not change the status.
  if (sync) SyncFolderOf(target);
  return ReplaceStatus::kOk;
}

// ------------------------------------------------------------- test hooks

void FailNextWrite(size_t bytesBeforeFailure) {
  // SIZE_MAX + 1 would wrap to 0, which means no fault.
  writeFault.store(bytesBeforeFailure == SIZE_MAX ? SIZE_MAX : bytesBeforeFailure + 1);
}
void FailNextRead() { readFault.store(true); }
void FailNextRename() { renameFault.store(true); }
void ClearFileFaults() {
  writeFault.store(0);
  readFault.store(false);
  renameFault.store(false);
}

}  // namespace plat
