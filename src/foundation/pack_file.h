// PackFile: many small files in one archive (.pck). The directory (count,
// entry table, names) is read once by Open; entries are found by name
// (ASCII case ignored) or by id and read into a caller's buffer or a memory
// file. The archive is opened and closed around every read and never held
// open, so the sound channels and the picture loader can share one pack.
//
// Layout, little-endian: u32 count; count 12-byte PackEntry records (id,
// offset from the start of the file, size); count NUL-terminated names; the
// entries' data in entry order without gaps.
//
// A pack is data from outside, so Open checks the directory against the
// file before anything is kept: a table that cannot fit in the file, a short
// read, a name of more than kMaxEntryName bytes or without its NUL, or an
// entry whose data lies outside the file all fail the open and leave no
// directory behind. Codes: ResultOpenFailed when the pack cannot be opened,
// ResultBadArgument for a count of 0, ResultIoFailed when the file ends
// inside the directory (a truncated table, an unterminated last name),
// ResultBadHeader for a count whose table cannot fit, an overlong name or an
// entry outside the file, ResultOutOfMemory when the tables cannot be had.
//
// The same class builds packs (BeginBuild, AddFile / AddStream, WriteAll).
// The engine itself only reads; the build's pack tool writes.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/file.h"
#include "foundation/memory_file.h"

struct PackEntry {
  uint32_t id = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};
static_assert(sizeof(PackEntry) == 12);

class PackFile : public NamedFile {
 public:
  // Longest entry name, without its NUL. Names were read into 260-byte
  // buffers once, and packs made for that reader never exceed it.
  static constexpr int kMaxEntryName = 259;
  // Tables grow by this many entries when a build fills them.
  static constexpr int kGrowStep = 100;

  enum State : int { StateIdle = 0, StateBuilding = 1, StateWriting = 2 };

  PackFile() = default;
  ~PackFile() override;

  // Drops every table and every kept source; capacity and count 0.
  virtual void ClearDirectory();
  // Fresh zeroed tables for capacity entries (count 0, state idle).
  // ResultBadArgument for capacity <= 0, ResultOutOfMemory.
  virtual ResultCode CreateDirectory(int capacity);
  // ResultBadArgument for extra <= 0, ResultNoData without tables.
  virtual ResultCode GrowDirectory(int extra);
  // Creates the file at the stored path with count, table and names; the
  // data follows through WriteNext.
  virtual ResultCode WriteDirectory();
  // The checked read described at the top.
  virtual ResultCode ReadDirectory();
  // ResultWrongState unless building, ResultNoData without tables; grows
  // full tables by kGrowStep.
  virtual ResultCode EnsureRoom();
  // Appends an entry at the running offset. ResultBadArgument for a null
  // name or one longer than kMaxEntryName, ResultEntryTooLarge when the
  // archive would pass 2 GiB (every offset and transfer here is int).
  virtual ResultCode AddEntry(const char* name, uint32_t id, uint32_t size);
  // Reads entry index whole into dst. ResultBadArgument for an index
  // outside the directory.
  virtual ResultCode ReadEntry(int index, void* dst);
  // Index of the first match, -1 when none (also without a directory).
  virtual int FindByName(const char* name);
  virtual int FindById(uint32_t id);
  // State idle, directory cleared, disk file closed. Always 0.
  ResultCode Close() override;

  virtual ResultCode BeginBuild(int capacity);
  // Keeps a copy of src's bytes as the entry's data. ResultNullArgument for
  // a null name or src.
  virtual ResultCode AddStreamWithId(const char* name, MemoryFile* src, uint32_t id);
  virtual ResultCode AddStream(const char* name, MemoryFile* src);
  // The entry is named after the part of path behind its last '\' or '/'
  // and sized now; the data is read from path when written, and a file whose
  // size changed in between fails the write (ResultBadRecordSize) rather
  // than shifting every later entry. ResultOpenFailed when path cannot be
  // opened.
  virtual ResultCode AddFileWithId(const char* path, uint32_t id);
  virtual ResultCode AddFile(const char* path);
  // ResultWrongState unless building, ResultNoData without entries.
  virtual ResultCode BeginWrite(const char* path);
  // Appends the next entry's data. ResultWrongState unless writing,
  // ResultAllWritten when nothing is left. written and percent may be null.
  virtual ResultCode WriteNext(int* written, int* percent);
  virtual ResultCode WriteAll(const char* path);

  // Close, keep the path, read the directory.
  virtual ResultCode Open(const char* path);
  // ResultNotLoaded without a directory, ResultNullArgument for null out,
  // ResultOpenFailed when not found.
  virtual ResultCode GetEntryById(uint32_t id, PackEntry* out);
  virtual ResultCode GetEntryByName(const char* name, PackEntry* out);
  // ResultNoData without a directory, ResultNullArgument for null dst,
  // ResultOpenFailed when not found; then the entry into dst, sized to it.
  virtual ResultCode ReadByIdToMemory(uint32_t id, MemoryFile* dst);
  // As ReadByIdToMemory, into a buffer of capacity bytes: one too small for
  // the entry gives ResultEntryTooLarge.
  virtual ResultCode ReadById(uint32_t id, void* dst, uint32_t capacity);
  virtual ResultCode ReadByNameToMemory(const char* name, MemoryFile* dst);
  // By name, a too small buffer gives ResultSeekFailed: callers have long
  // told the two reads apart by it.
  virtual ResultCode ReadByName(const char* name, void* dst, uint32_t capacity);
  virtual ResultCode WriteRaw(const void* src, int offset, int size);
  virtual ResultCode ReadRaw(void* dst, int offset, int size);

  int GetState() const { return state_; }
  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }
  // Entry index's name and record; null outside the directory.
  const char* EntryName(int index) const;
  const PackEntry* Entry(int index) const;

 private:
  bool HasDirectory() const { return entries_ != nullptr && count_ > 0; }
  ResultCode ReadDirectoryBody();
  ResultCode ReadFound(int index, void* dst, uint32_t capacity, ResultCode tooSmall);
  ResultCode ReadFoundToMemory(int index, MemoryFile* dst);

  int state_ = StateIdle;
  int capacity_ = 0;
  int count_ = 0;
  int next_ = 0;
  std::unique_ptr<std::unique_ptr<MemoryFile>[]> sources_;
  std::unique_ptr<std::unique_ptr<char[]>[]> paths_;
  std::unique_ptr<std::unique_ptr<char[]>[]> names_;
  std::unique_ptr<PackEntry[]> entries_;
};
