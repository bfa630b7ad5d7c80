// File: one open file of the platform's file service, the base class of
// every file-like object (memory files, binary buffers, text readers, the
// lexer, pack archives, log files). NamedFile adds a stored path and
// positioned transfers that open, seek, transfer and close in one call, so
// the file is never held open between them. SharedReadFile opens for shared
// reading, so several sound channels can read one pack at once.
//
// Every operation returns a ResultCode; the object stays usable after any
// failure, and a failed open leaves it closed.
//
// Closing from inside this hierarchy: the opens, the positioned transfers
// and the memory file's load and save close the disk file through the
// qualified call File::Close(), never through the virtual slot. A derived
// class may give Close a wider meaning (the pack archive drops its directory
// there) without being called back in the middle of its own reads. Such an
// override must itself call File::Close() if it wants the handle closed.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/result_code.h"
#include "platform/files.h"

class File {
 public:
  File() = default;
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Each closes first. Read-write opens are for random access; the
  // create-always forms truncate an existing file, OpenReadWrite creates a
  // missing one empty. ResultOpenFailed (13) when the open fails.
  virtual ResultCode CreateReadWrite(const char* path);
  virtual ResultCode OpenReadWrite(const char* path);
  virtual ResultCode OpenRead(const char* path);
  virtual ResultCode CreateWrite(const char* path);
  // Always 0. Position and end-of-file flag return to 0.
  virtual ResultCode Close();

  // ResultNotOpen (12) when closed, ResultNullArgument (3) for a null
  // buffer, ResultBadArgument (2) for a count of 0 or below, ResultIoFailed
  // (14) when the platform fails. Otherwise 0: the bytes moved are added to
  // the position (LastTransferred() tells how many), and a transfer that
  // moved nothing sets the end-of-file flag. A short read is not an error
  // here; callers that need the whole count check LastTransferred().
  virtual ResultCode Read(void* buffer, int count);
  virtual ResultCode Write(const void* buffer, int count);
  virtual int IsEof();
  // Bytes moved since the open or the last seek.
  virtual int GetPosition();
  // From the start of the file; clears the end-of-file flag. ResultNotOpen
  // when closed, ResultSeekFailed (1) when the platform refuses (a negative
  // offset among others).
  virtual ResultCode Seek(int offset);
  // Moves to the end; the position becomes the size. Leaves the end-of-file
  // flag alone.
  virtual ResultCode SeekEnd();
  // Size of the open file; 0 when closed (a code here would be taken for a
  // size). Sizes above INT_MAX read as INT_MAX: transfers and positions are
  // int, and no game file comes near it.
  virtual int GetSize();

  bool IsOpen() const { return handle_ != plat::kNoFile; }
  // Bytes moved by the last Read or Write (0 after a refused call).
  int LastTransferred() const { return lastTransferred_; }

 protected:
  // The open under every public open; OpenRead et al. are thin on it.
  ResultCode OpenWith(const char* path, plat::FileAccess access, plat::FileCreation creation,
                      plat::FileSharing sharing);

 private:
  plat::FileHandle handle_ = plat::kNoFile;
  int position_ = 0;
  int eof_ = 0;
  int lastTransferred_ = 0;
};

class NamedFile : public File {
 public:
  NamedFile() = default;
  ~NamedFile() override;

  // Keeps a copy of path. ResultNullArgument for null (the old path stays),
  // ResultOutOfMemory (4) when the copy cannot be made (the path is then unset).
  virtual ResultCode SetName(const char* path);
  // Open, seek to offset, transfer count bytes, close: the first failure of
  // these is returned, the close's result only when all else succeeded.
  // ResultOpenFailed without a path; ResultNullArgument for a null buffer;
  // ResultBadArgument for a negative offset or a count of 0 or below;
  // ResultIoFailed when fewer than count bytes moved (a read past the end).
  // WriteAt opens without truncating, so the rest of the file stays.
  virtual ResultCode WriteAt(const void* data, int offset, int count);
  virtual ResultCode ReadAt(void* buffer, int offset, int count);

  // The stored path, nullptr when unset.
  const char* GetName() const { return path_.get(); }

 private:
  ResultCode TransferAt(void* readTo, const void* writeFrom, int offset, int count);

  std::unique_ptr<char[]> path_;
};

// Opens for reading, sharing the file with other readers and writers.
// Unlike the read-write open whose slot it takes, a missing file is not
// created: the open fails with ResultOpenFailed and nothing appears on disk
// (a typo in a sound name must not litter the install folder).
class SharedReadFile : public File {
 public:
  ResultCode OpenReadWrite(const char* path) override;
};
