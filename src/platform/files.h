// The file service: the engine's stand-in for the desktop's file calls.
//
// Engine paths are Shift-JIS with either separator, as the game data and
// scripts spell them. At this boundary they become native paths: '\' turns
// into '/' (never a trail byte such as the 5C of a double-byte character),
// runs of separators collapse, each Shift-JIS component becomes UTF-8, and
// when the exact path does not exist each component is looked up without
// regard to ASCII case, because the data was authored on a file system that
// ignores case. The install folder (SetNativePrefix) is already native and
// may be UTF-8, which a Shift-JIS scan would corrupt, so a path that starts
// with it keeps those bytes as they are.
//
// Every call reports failure by its return value; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// An open file; kNoFile when none.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class FileAccess { kRead, kWrite, kReadWrite };

enum class FileCreation {
  kCreateAlways,  // create, or truncate what is there
  kOpenAlways,    // open, or create an empty file
  kOpenExisting,  // fail when missing
};

// Shared opens exist so several sound channels can read one pack at once.
// POSIX has no mandatory sharing modes, so every open here is in effect
// shared; the flag documents what the caller asked for.
enum class FileSharing { kExclusive, kShared };

// Opens or creates a file. A folder is never opened as a file.
FileHandle OpenFile(std::string_view path, FileAccess access, FileCreation creation,
                    FileSharing sharing = FileSharing::kExclusive);
bool CloseFile(FileHandle file);

// Both loop until count bytes moved, the end of the file (reads), or an
// error; interrupted calls and short transfers are resumed. *moved (when
// given) receives what did move, also on failure.
bool ReadFile(FileHandle file, void* buffer, size_t count, size_t* moved);
bool WriteFile(FileHandle file, const void* buffer, size_t count, size_t* moved);

enum class SeekFrom { kBegin, kCurrent, kEnd };
bool SeekFile(FileHandle file, int64_t offset, SeekFrom from, int64_t* newPosition = nullptr);
bool GetFileSize(FileHandle file, uint64_t* size);

struct PathInfo {
  bool exists = false;
  bool isFolder = false;
  uint64_t size = 0;  // files only
};
PathInfo GetPathInfo(std::string_view path);
inline bool PathExists(std::string_view path) { return GetPathInfo(path).exists; }
inline bool IsFolder(std::string_view path) { return GetPathInfo(path).isFolder; }

bool DeleteFile(std::string_view path);  // files only
bool MakeFolder(std::string_view path);  // true when it exists afterwards

struct FolderEntry {
  std::string name;  // Shift-JIS, like every engine text
  bool isFolder = false;
};
// Entries of a folder whose names match pattern ('*' any run, '?' one
// character, ASCII letters compared without case; "" or "*" matches all),
// sorted by name, without "." and "..". False when the folder cannot be read.
bool ListFolder(std::string_view folder, std::string_view pattern, std::vector<FolderEntry>* entries);
bool MatchesPattern(std::string_view nameSjis, std::string_view patternSjis);

// Safe replace, for saves and system data: writes data to a temporary file
// beside the target and renames it over the target, so a failed or
// interrupted write leaves the old file whole. The target is resolved
// without regard to case first, so no second file differing only in case
// appears. Flushes to disk only when sync is set: the common saves are small
// and frequent, and a lost last save is better than a stutter.
enum class ReplaceStatus { kOk, kOpenFailed, kWriteFailed, kRenameFailed };
ReplaceStatus ReplaceFile(std::string_view path, const void* data, size_t size, bool sync = false);

// The install folder as native bytes. The application sets it once at start;
// "" (the default) means no prefix.
void SetNativePrefix(std::string nativePrefix);
const std::string& NativePrefix();

// The spelling step alone: separators, collapsing and UTF-8 conversion.
std::string TranslatePath(std::string_view enginePath);
// TranslatePath, then the case-insensitive lookup when the exact path does
// not exist. Components that match nothing are kept as spelled, so a file
// about to be created lands in the resolved folder.
std::string ResolvePath(std::string_view enginePath);

// ------------------------------------------------------------- test hooks
// Make failures happen on demand, so tests can show what a failed write or
// rename leaves behind. Each hook fires once, then clears itself.

// The next WriteFile (or the write inside ReplaceFile) moves at most
// bytesBeforeFailure bytes and then fails.
void FailNextWrite(size_t bytesBeforeFailure = 0);
// The next ReadFile fails without moving anything.
void FailNextRead();
// The rename inside the next ReplaceFile fails.
void FailNextRename();
void ClearFileFaults();

}  // namespace plat
