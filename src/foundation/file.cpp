/*
 * Keeps one platform file handle together with a position, an end-of-file flag and the size of the
 * last transfer. Every open goes through OpenWith, which first closes whatever was open; Read and
 * Write then move bytes at the platform's own file pointer while position_ follows alongside.
 * NamedFile builds on this with TransferAt, where each call opens, seeks, transfers and closes. A
 * short transfer counts as success in File but as a failure in NamedFile.
 */
#include "foundation/file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

// ------------------------------------------------------------------- File

File::~File() { File::Close(); }

// The handle is stored only after the open has succeeded, so a failure leaves the object closed
// with position and flag at 0. A null path still costs the caller the file that was open, since
// the close comes first.
ResultCode File::OpenWith(const char* path, plat::FileAccess access, plat::FileCreation creation,
                          plat::FileSharing sharing) {
  File::Close();
  if (path == nullptr) return ResultOpenFailed;
  plat::FileHandle h = plat::OpenFile(path, access, creation, sharing);
  if (h == plat::kNoFile) return ResultOpenFailed;
  handle_ = h;
  position_ = 0;
  return ResultOk;
}

ResultCode File::CreateReadWrite(const char* path) {
  return OpenWith(path, plat::FileAccess::kReadWrite, plat::FileCreation::kCreateAlways,
                  plat::FileSharing::kExclusive);
}

ResultCode File::OpenReadWrite(const char* path) {
  return OpenWith(path, plat::FileAccess::kReadWrite, plat::FileCreation::kOpenAlways,
                  plat::FileSharing::kExclusive);
}

// Even a plain read asks for exclusive use; SharedReadFile is the way to share.
ResultCode File::OpenRead(const char* path) {
  return OpenWith(path, plat::FileAccess::kRead, plat::FileCreation::kOpenExisting,
                  plat::FileSharing::kExclusive);
}

ResultCode File::CreateWrite(const char* path) {
  return OpenWith(path, plat::FileAccess::kWrite, plat::FileCreation::kCreateAlways,
                  plat::FileSharing::kExclusive);
}

ResultCode File::Close() {
  // A repeated close finds kNoFile and only resets the two fields, so opens and destructors need
  // not ask first. lastTransferred_ is left alone and can still be read after the close.
  if (handle_ != plat::kNoFile) {
    // Nothing useful can be done about a failing close of a file we only
    // read or whose writes already reported their own result.
    plat::CloseFile(handle_);
    handle_ = plat::kNoFile;
  }
  position_ = 0;
  eof_ = 0;
  return ResultOk;
}

ResultCode File::Read(void* buffer, int count) {
  lastTransferred_ = 0;
  if (handle_ == plat::kNoFile) return ResultNotOpen;
  if (buffer == nullptr) return ResultNullArgument;
  if (count <= 0) return ResultBadArgument;
  size_t moved = 0;
  bool ok = plat::ReadFile(handle_, buffer, static_cast<size_t>(count), &moved);
  // Recorded before the result is judged: after ResultIoFailed the caller still sees what the
  // platform reported, though position_ has not advanced.
  lastTransferred_ = static_cast<int>(moved);
  if (!ok) return ResultIoFailed;
  // Positions are int; past 2 GiB the count stops instead of wrapping.
  position_ = static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(position_) + moved));
  // A short read does not set the flag. If 100 bytes are asked for and 60 arrive, eof_ stays as it
  // was; a following read that moves 0 sets it.
  if (moved == 0) eof_ = 1;
  return ResultOk;
}

ResultCode File::Write(const void* buffer, int count) {
  lastTransferred_ = 0;
  if (handle_ == plat::kNoFile) return ResultNotOpen;
  if (buffer == nullptr) return ResultNullArgument;
  if (count <= 0) return ResultBadArgument;
  size_t moved = 0;
  bool ok = plat::WriteFile(handle_, buffer, static_cast<size_t>(count), &moved);
  lastTransferred_ = static_cast<int>(moved);
  if (!ok) return ResultIoFailed;
  position_ = static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(position_) + moved));
  if (moved == 0) eof_ = 1;
  return ResultOk;
}

int File::IsEof() { return eof_; }

int File::GetPosition() { return position_; }

ResultCode File::Seek(int offset) {
  if (handle_ == plat::kNoFile) return ResultNotOpen;
  eof_ = 0;
  if (offset < 0 || !plat::SeekFile(handle_, offset, plat::SeekFrom::kBegin)) return ResultSeekFailed;
  position_ = offset;
  return ResultOk;
}

ResultCode File::SeekEnd() {
  if (handle_ == plat::kNoFile) return ResultNotOpen;
  // Qualified because MemoryFile's GetSize reports its buffer, not the file on disk.
  position_ = File::GetSize();
  if (!plat::SeekFile(handle_, 0, plat::SeekFrom::kEnd)) return ResultSeekFailed;
  return ResultOk;
}

int File::GetSize() {
  uint64_t size = 0;
  if (handle_ == plat::kNoFile || !plat::GetFileSize(handle_, &size)) return 0;
  return size > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// -------------------------------------------------------------- NamedFile

NamedFile::~NamedFile() {
  path_.reset();
  File::Close();
}

ResultCode NamedFile::SetName(const char* path) {
  if (path == nullptr) return ResultNullArgument;
  path_.reset();
  size_t n = std::strlen(path) + 1;
  path_.reset(new (std::nothrow) char[n]);
  if (!path_) return ResultOutOfMemory;
  std::memcpy(path_.get(), path, n);
  return ResultOk;
}

ResultCode NamedFile::TransferAt(void* readTo, const void* writeFrom, int offset, int count) {
  if (!path_) return ResultOpenFailed;
  if (readTo == nullptr && writeFrom == nullptr) return ResultNullArgument;
  // Checked before the open, because OpenReadWrite creates a missing file and a refused write must
  // leave nothing behind. From here on, a non-null readTo selects reading, otherwise writing.
  if (offset < 0 || count <= 0) return ResultBadArgument;
  ResultCode rc = readTo != nullptr ? File::OpenRead(path_.get()) : File::OpenReadWrite(path_.get());
  if (rc != ResultOk) return rc;
  rc = File::Seek(offset);
  if (rc == ResultOk) rc = readTo != nullptr ? File::Read(readTo, count) : File::Write(writeFrom, count);
  // A short transfer would leave the caller holding bytes it never got (or
  // a record only half on disk); both mean the file is not what it claims.
  if (rc == ResultOk && LastTransferred() < count) rc = ResultIoFailed;
  ResultCode closed = File::Close();
  return rc != ResultOk ? rc : closed;
}

ResultCode NamedFile::WriteAt(const void* data, int offset, int count) {
  if (!path_) return ResultOpenFailed;
  if (data == nullptr) return ResultNullArgument;
  return TransferAt(nullptr, data, offset, count);
}

ResultCode NamedFile::ReadAt(void* buffer, int offset, int count) {
  if (!path_) return ResultOpenFailed;
  if (buffer == nullptr) return ResultNullArgument;
  return TransferAt(buffer, nullptr, offset, count);
}

// --------------------------------------------------------- SharedReadFile

ResultCode SharedReadFile::OpenReadWrite(const char* path) {
  // Only this slot is shared and read-only; the inherited opens keep their exclusive mode.
  return OpenWith(path, plat::FileAccess::kRead, plat::FileCreation::kOpenExisting,
                  plat::FileSharing::kShared);
}
