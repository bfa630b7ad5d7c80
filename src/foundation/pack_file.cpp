/*
 * Builds and reads packs through four parallel tables that share one index: names, records and,
 * for a build, either a kept memory copy or a source path. A build runs BeginBuild, the Add calls,
 * BeginWrite, then WriteNext until it reports ResultAllWritten; state_ rejects steps out of that
 * order, and WriteAll does the last two. While building, offsets count from the start of the data
 * area, and WriteDirectory adds the directory's size as it writes them; after Open they count from
 * the start of the file. Reads turn a name or id into an index by a linear search and end in
 * ReadEntry.
 */
#include "foundation/pack_file.h"

#include <climits>
#include <cstring>
#include <new>

#include "platform/sjis.h"

namespace {

constexpr int kEntryBytes = 12;

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters: 78 56
// 34 12 gives 0x12345678. The casts come before the shifts because a plain uint8_t would be
// promoted to int, and a high bit shifted by 24 would land in the sign.
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Copies length bytes and adds the NUL itself, so text needs no terminator at that place. Null
// means out of memory; callers test for it.
std::unique_ptr<char[]> CopyText(const char* text, size_t length) {
  std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
  if (copy) {
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
  }
  return copy;
}

// The part of a path behind its last separator. A '\' can be the trail byte
// of a double-byte character, so the path is walked character by character.
const char* BaseName(const char* path) {
  const size_t length = std::strlen(path);
  const char* base = path;
  for (size_t pos = 0; pos < length;) {
    // In Shift-JIS the character 83 5C ends in the byte value of '\'. Stepping over both bytes at
    // once keeps it from being taken for a separator.
    const size_t step = sjis::CharLength(path, length, pos);
    // For "data\bg\title.bmp" base moves to "bg\title.bmp" and then to "title.bmp"; a path without
    // a separator is returned whole. The result points into path and is not a copy.
    if (step == 1 && (path[pos] == '\\' || path[pos] == '/')) base = path + pos + 1;
    pos += step;
  }
  return base;
}

}  // namespace

PackFile::~PackFile() { PackFile::Close(); }

// Leaves state_ and next_ alone; Close resets those.
void PackFile::ClearDirectory() {
  sources_.reset();
  paths_.reset();
  names_.reset();
  entries_.reset();
  capacity_ = 0;
  count_ = 0;
}

ResultCode PackFile::CreateDirectory(int capacity) {
  if (capacity <= 0) return ResultBadArgument;
  // The old tables go before the new ones are requested, so a failed allocation leaves no
  // directory at all, while a bad capacity above leaves the old one untouched.
  ClearDirectory();
  const size_t n = static_cast<size_t>(capacity);
  sources_.reset(new (std::nothrow) std::unique_ptr<MemoryFile>[n]);
  paths_.reset(new (std::nothrow) std::unique_ptr<char[]>[n]);
  names_.reset(new (std::nothrow) std::unique_ptr<char[]>[n]);
  entries_.reset(new (std::nothrow) PackEntry[n]);
  if (!sources_ || !paths_ || !names_ || !entries_) {
    ClearDirectory();
    return ResultOutOfMemory;
  }
  capacity_ = capacity;
  state_ = StateIdle;
  return ResultOk;
}

ResultCode PackFile::GrowDirectory(int extra) {
  if (extra <= 0) return ResultBadArgument;
  if (!entries_) return ResultNoData;
  // Written as a subtraction because capacity_ + extra could itself overflow int.
  if (extra > INT_MAX - capacity_) return ResultOutOfMemory;
  const size_t n = static_cast<size_t>(capacity_) + static_cast<size_t>(extra);
  std::unique_ptr<std::unique_ptr<MemoryFile>[]> sources(new (std::nothrow) std::unique_ptr<MemoryFile>[n]);
  std::unique_ptr<std::unique_ptr<char[]>[]> paths(new (std::nothrow) std::unique_ptr<char[]>[n]);
  std::unique_ptr<std::unique_ptr<char[]>[]> names(new (std::nothrow) std::unique_ptr<char[]>[n]);
  std::unique_ptr<PackEntry[]> entries(new (std::nothrow) PackEntry[n]);
  // The old tables stay whole until every new one exists.
  if (!sources || !paths || !names || !entries) return ResultOutOfMemory;
  // Moving the pointers cannot fail, so from here the growth completes. The name texts stay at
  // their addresses, but the records are copied to a new array, which makes pointers returned by
  // Entry stale.
  for (int i = 0; i < capacity_; ++i) {
    sources[i] = std::move(sources_[i]);
    paths[i] = std::move(paths_[i]);
    names[i] = std::move(names_[i]);
    entries[i] = entries_[i];
  }
  sources_ = std::move(sources);
  paths_ = std::move(paths);
  names_ = std::move(names);
  entries_ = std::move(entries);
  capacity_ += extra;
  return ResultOk;
}

ResultCode PackFile::WriteDirectory() {
  if (!entries_ || !names_ || count_ <= 0) return ResultNoData;
  uint64_t namesLength = 0;
  for (int i = 0; i < count_; ++i) namesLength += std::strlen(names_[i].get()) + 1;
  // Size of the directory and thus the file offset of the first data byte. Entries "a.txt" (100
  // bytes) and "b.txt" (50) give 4 + 24 + 12 = 40, so their stored offsets are 40 and 140 and the
  // finished file has 190 bytes.
  const uint64_t base = 4 + static_cast<uint64_t>(kEntryBytes) * static_cast<uint64_t>(count_) + namesLength;
  // AddEntry lays entries end to end, so the last one ends furthest and checking it covers the
  // whole archive.
  const PackEntry& last = entries_[count_ - 1];
  if (base + last.offset + last.size > INT_MAX) return ResultEntryTooLarge;

  const size_t total = static_cast<size_t>(base);
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[total]);
  if (!bytes) return ResultOutOfMemory;
  StoreU32(bytes.get(), static_cast<uint32_t>(count_));
  uint8_t* table = bytes.get() + 4;
  uint8_t* name = table + static_cast<size_t>(kEntryBytes) * static_cast<size_t>(count_);
  for (int i = 0; i < count_; ++i) {
    StoreU32(table + i * kEntryBytes, entries_[i].id);
    // base goes into the written bytes alone; entries_ keeps its offsets relative to the data
    // area.
    StoreU32(table + i * kEntryBytes + 4, static_cast<uint32_t>(base + entries_[i].offset));
    StoreU32(table + i * kEntryBytes + 8, entries_[i].size);
    const size_t length = std::strlen(names_[i].get()) + 1;
    std::memcpy(name, names_[i].get(), length);
    name += length;
  }

  ResultCode rc = CreateWrite(GetName());
  if (rc == ResultOk) {
    rc = Write(bytes.get(), static_cast<int>(total));
    if (rc == ResultOk && LastTransferred() != static_cast<int>(total)) rc = ResultIoFailed;
  }
  // File::Close by name, since PackFile::Close would drop the tables WriteNext still needs. It
  // runs after a failed write too, and the earlier error takes precedence over the one from
  // closing.
  const ResultCode closed = File::Close();
  return rc != ResultOk ? rc : closed;
}

ResultCode PackFile::ReadDirectory() {
  const ResultCode rc = ReadDirectoryBody();
  // Must be the base version: PackFile::Close would clear the directory that was just read.
  File::Close();
  // Half a directory would answer lookups with entries that may point
  // anywhere: a failed read keeps nothing.
  if (rc != ResultOk) ClearDirectory();
  return rc;
}

ResultCode PackFile::ReadDirectoryBody() {
  if (!GetName()) return ResultOpenFailed;
  ResultCode rc = OpenRead(GetName());
  if (rc != ResultOk) return rc;
  const uint64_t fileSize = static_cast<uint64_t>(GetSize());

  uint8_t head[4];
  rc = Read(head, 4);
  if (rc != ResultOk) return rc;
  // A read can succeed and still deliver fewer bytes, so the count moved is checked separately
  // after each read here.
  if (LastTransferred() != 4) return ResultIoFailed;
  const uint32_t count = LoadU32(head);
  // CreateDirectory refuses 0 with ResultBadArgument, which becomes the result for an empty pack.
  if (count == 0) return CreateDirectory(0);
  const uint64_t tableBytes = static_cast<uint64_t>(kEntryBytes) * count;
  // Checked before anything is allocated, so a wild count costs no memory, and the casts of count
  // and tableBytes to int below cannot overflow. A file of 100 bytes has room for 8 records (4 +
  // 96); a count of 9 would need 112 and is refused.
  if (4 + tableBytes > fileSize) return ResultBadHeader;
  rc = CreateDirectory(static_cast<int>(count));
  if (rc != ResultOk) return rc;

  std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[static_cast<size_t>(tableBytes)]);
  if (!table) return ResultOutOfMemory;
  rc = Read(table.get(), static_cast<int>(tableBytes));
  if (rc != ResultOk) return rc;
  if (static_cast<uint64_t>(LastTransferred()) != tableBytes) return ResultIoFailed;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = table.get() + static_cast<size_t>(i) * kEntryBytes;
    entries_[i] = PackEntry{LoadU32(p), LoadU32(p + 4), LoadU32(p + 8)};
    // The sum is taken in 64 bits. In 32 bits an offset of 4294967280 with size 32 would wrap to
    // 16 and pass as lying inside the file.
    if (static_cast<uint64_t>(entries_[i].offset) + entries_[i].size > fileSize) return ResultBadHeader;
  }

  // The names are read in one go: everything left of the file, but never
  // more than count longest names could take.
  const uint64_t rest = fileSize - 4 - tableBytes;
  // Two entries can need at most 2 * 260 = 520 bytes, so a pack with megabytes of data behind its
  // names does not have them all read here.
  const uint64_t longest = static_cast<uint64_t>(count) * (kMaxEntryName + 1);
  const size_t span = static_cast<size_t>(rest < longest ? rest : longest);
  // With span 0 the loop below finds no NUL for the first name and returns ResultIoFailed.
  std::unique_ptr<uint8_t[]> names(new (std::nothrow) uint8_t[span > 0 ? span : 1]);
  if (!names) return ResultOutOfMemory;
  if (span > 0) {
    rc = Read(names.get(), static_cast<int>(span));
    if (rc != ResultOk) return rc;
    if (static_cast<size_t>(LastTransferred()) != span) return ResultIoFailed;
  }
  size_t pos = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // One past the last byte this name may use, NUL included. With span 1000, a name at 0 is
    // searched up to 260 and one at 900 up to 1000, where just 100 bytes are left.
    const size_t limit = pos + kMaxEntryName + 1 < span ? pos + kMaxEntryName + 1 : span;
    const void* nul = pos < limit ? std::memchr(names.get() + pos, 0, limit - pos) : nullptr;
    if (!nul) {
      // No NUL in the room a name may take: too long. No NUL before the
      // file ends: the directory is cut short.
      return limit - pos == static_cast<size_t>(kMaxEntryName) + 1 ? ResultBadHeader : ResultIoFailed;
    }
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (names.get() + pos));
    names_[i] = CopyText(reinterpret_cast<const char*>(names.get() + pos), length);
    if (!names_[i]) return ResultOutOfMemory;
    pos += length + 1;
    // Raised as each name is stored, so the entries counted have both a record and a name.
    count_ = static_cast<int>(i) + 1;
  }
  return ResultOk;
}

// Both Add paths call this first, which is why AddEntry can treat full tables as an error. A build
// begun with capacity 10 grows to 110 on its eleventh entry.
ResultCode PackFile::EnsureRoom() {
  if (state_ != StateBuilding) return ResultWrongState;
  if (!entries_) return ResultNoData;
  if (count_ < capacity_) return ResultOk;
  return GrowDirectory(kGrowStep);
}

ResultCode PackFile::AddEntry(const char* name, uint32_t id, uint32_t size) {
  if (!name) return ResultBadArgument;
  const size_t length = std::strlen(name);
  if (length > static_cast<size_t>(kMaxEntryName)) return ResultBadArgument;
  if (!entries_ || !names_) return ResultNoData;
  if (count_ >= capacity_) return ResultWrongState;
  uint64_t offset = 0;
  // Each entry starts where the one before ends: sizes 100 and 50 put the third entry at 150.
  if (count_ > 0) offset = static_cast<uint64_t>(entries_[count_ - 1].offset) + entries_[count_ - 1].size;
  if (offset + size > INT_MAX) return ResultEntryTooLarge;
  // The last step that can fail. Nothing in the tables has changed yet, so a failed add leaves the
  // directory as it was. Duplicate names and ids are accepted.
  std::unique_ptr<char[]> copy = CopyText(name, length);
  if (!copy) return ResultOutOfMemory;
  names_[count_] = std::move(copy);
  entries_[count_] = PackEntry{id, static_cast<uint32_t>(offset), size};
  ++count_;
  return ResultOk;
}

ResultCode PackFile::ReadEntry(int index, void* dst) {
  const PackEntry* entry = Entry(index);
  if (!entry) return ResultBadArgument;
  // Nothing to move; the platform refuses transfers of 0 bytes.
  if (entry->size == 0) return ResultOk;
  if (!dst) return ResultNullArgument;
  if (entry->offset > INT_MAX || entry->size > INT_MAX) return ResultBadHeader;
  return ReadAt(dst, static_cast<int>(entry->offset), static_cast<int>(entry->size));
}

int PackFile::FindByName(const char* name) {
  if (!name || !names_) return -1;
  for (int i = 0; i < count_; ++i) {
    if (names_[i] && sjis::CompareNoCase(names_[i].get(), name) == 0) return i;
  }
  return -1;
}

// Entries added without an id all carry 0, so looking up 0 finds the first of them.
int PackFile::FindById(uint32_t id) {
  if (!entries_) return -1;
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].id == id) return i;
  }
  return -1;
}

ResultCode PackFile::Close() {
  state_ = StateIdle;
  next_ = 0;
  ClearDirectory();
  File::Close();
  return ResultOk;
}

ResultCode PackFile::BeginBuild(int capacity) {
  const ResultCode rc = CreateDirectory(capacity);
  if (rc != ResultOk) return rc;
  // Set after CreateDirectory, which puts the state back to idle.
  state_ = StateBuilding;
  return ResultOk;
}

ResultCode PackFile::AddStreamWithId(const char* name, MemoryFile* src, uint32_t id) {
  ResultCode rc = EnsureRoom();
  if (rc != ResultOk) return rc;
  if (!name || !src) return ResultNullArgument;
  std::unique_ptr<MemoryFile> copy(new (std::nothrow) MemoryFile());
  if (!copy) return ResultOutOfMemory;
  // The whole buffer is taken, wherever src's cursor stands. An empty src gives an entry of size 0
  // whose kept copy has no buffer.
  const int size = src->GetSize();
  if (size > 0) {
    rc = copy->Allocate(size);
    if (rc != ResultOk) return rc;
    std::memcpy(copy->GetData(), src->GetData(), static_cast<size_t>(size));
  }
  rc = AddEntry(name, id, static_cast<uint32_t>(size));
  if (rc != ResultOk) return rc;
  // AddEntry has already raised count_, so the new entry is at count_ - 1. Had it failed, copy
  // would free itself and no slot would be touched.
  sources_[count_ - 1] = std::move(copy);
  return ResultOk;
}

ResultCode PackFile::AddStream(const char* name, MemoryFile* src) { return AddStreamWithId(name, src, 0); }

ResultCode PackFile::AddFileWithId(const char* path, uint32_t id) {
  ResultCode rc = EnsureRoom();
  if (rc != ResultOk) return rc;
  if (!path) return ResultNullArgument;
  File probe;
  rc = probe.OpenRead(path);
  if (rc != ResultOk) return rc;
  const int size = probe.GetSize();
  probe.Close();
  // The full path is kept for WriteNext, while the directory gets just the base name.
  std::unique_ptr<char[]> kept = CopyText(path, std::strlen(path));
  if (!kept) return ResultOutOfMemory;
  rc = AddEntry(BaseName(path), id, static_cast<uint32_t>(size));
  if (rc != ResultOk) return rc;
  paths_[count_ - 1] = std::move(kept);
  return ResultOk;
}

ResultCode PackFile::AddFile(const char* path) { return AddFileWithId(path, 0); }

ResultCode PackFile::BeginWrite(const char* path) {
  if (state_ != StateBuilding) return ResultWrongState;
  if (count_ <= 0) return ResultNoData;
  ResultCode rc = SetName(path);
  if (rc != ResultOk) return rc;
  rc = WriteDirectory();
  if (rc != ResultOk) return rc;
  next_ = 0;
  // Changed last, so a failed directory write leaves the build open for another BeginWrite. From
  // here EnsureRoom refuses further entries, whose records would be absent from the table already
  // on disk.
  state_ = StateWriting;
  return ResultOk;
}

ResultCode PackFile::WriteNext(int* written, int* percent) {
  if (state_ != StateWriting) return ResultWrongState;
  if (next_ >= count_) return ResultAllWritten;
  const int index = next_;
  const uint32_t size = entries_[index].size;

  // Declared outside the branch so that data, which may point into it, stays valid until the write
  // below.
  MemoryFile loaded;
  const uint8_t* data = nullptr;
  if (sources_[index]) {
    data = sources_[index]->GetData();
  } else {
    const char* path = paths_[index].get();
    // True for an entry appended through AddEntry directly, which records neither a stream nor a
    // path.
    if (!path) return ResultNoData;
    // The offsets were fixed when the directory was written: a file that
    // grew or shrank since it was added would shift every later entry.
    File probe;
    ResultCode rc = probe.OpenRead(path);
    if (rc != ResultOk) return rc;
    const int now = probe.GetSize();
    probe.Close();
    if (static_cast<uint32_t>(now) != size) return ResultBadRecordSize;
    // An empty file is skipped because LoadFromFile takes a count of 0 as the whole file and
    // reports an empty one as an error.
    if (size > 0) {
      rc = loaded.LoadFromFile(path, static_cast<int>(size));
      if (rc != ResultOk) return rc;
      if (static_cast<uint32_t>(loaded.GetSize()) != size) return ResultBadRecordSize;
      data = loaded.GetData();
    }
  }

  if (size > 0) {
    ResultCode rc = OpenReadWrite(GetName());
    // Data goes to the end of the archive, so entries have to be written in index order to land on
    // the offsets in the table.
    if (rc == ResultOk) rc = SeekEnd();
    if (rc == ResultOk) rc = Write(data, static_cast<int>(size));
    if (rc == ResultOk && static_cast<uint32_t>(LastTransferred()) != size) rc = ResultIoFailed;
    const ResultCode closed = File::Close();
    if (rc != ResultOk) return rc;
    if (closed != ResultOk) return closed;
  }
  // Advanced after the data is written and the file closed, so next_ counts finished entries.
  next_ = index + 1;
  if (written) *written = next_;
  // Widened before multiplying, as next_ * 100 would overflow int beyond about 21 million entries.
  // Three entries report 33, 66 and 100.
  if (percent) *percent = static_cast<int>(static_cast<int64_t>(next_) * 100 / count_);
  return ResultOk;
}

ResultCode PackFile::WriteAll(const char* path) {
  ResultCode rc = BeginWrite(path);
  if (rc != ResultOk) return rc;
  for (;;) {
    rc = WriteNext(nullptr, nullptr);
    // The normal end of the loop, turned into success; other codes stop the build and go to the
    // caller.
    if (rc == ResultAllWritten) return ResultOk;
    if (rc != ResultOk) return rc;
  }
}

ResultCode PackFile::Open(const char* path) {
  PackFile::Close();
  const ResultCode rc = SetName(path);
  if (rc != ResultOk) return rc;
  return ReadDirectory();
}

ResultCode PackFile::GetEntryById(uint32_t id, PackEntry* out) {
  if (!HasDirectory()) return ResultNotLoaded;
  if (!out) return ResultNullArgument;
  const int index = FindById(id);
  if (index < 0) return ResultOpenFailed;
  *out = entries_[index];
  return ResultOk;
}

ResultCode PackFile::GetEntryByName(const char* name, PackEntry* out) {
  if (!HasDirectory() || !names_) return ResultNotLoaded;
  if (!out) return ResultNullArgument;
  // A null name yields -1 from FindByName and so counts as not found.
  const int index = FindByName(name);
  if (index < 0) return ResultOpenFailed;
  *out = entries_[index];
  return ResultOk;
}

// index comes straight from a Find call, so it is -1 or valid. tooSmall lets the id and name reads
// report a short buffer with different codes.
ResultCode PackFile::ReadFound(int index, void* dst, uint32_t capacity, ResultCode tooSmall) {
  if (index < 0) return ResultOpenFailed;
  if (capacity < entries_[index].size) return tooSmall;
  return ReadEntry(index, dst);
}

ResultCode PackFile::ReadFoundToMemory(int index, MemoryFile* dst) {
  if (index < 0) return ResultOpenFailed;
  const uint32_t size = entries_[index].size;
  if (size > INT_MAX) return ResultBadHeader;
  // A dst that already has exactly this size keeps its buffer and its cursor, so a caller reusing
  // one must not count on the cursor being 0.
  const ResultCode rc = dst->Allocate(static_cast<int>(size));
  if (rc != ResultOk) return rc;
  return ReadEntry(index, dst->GetData());
}

ResultCode PackFile::ReadByIdToMemory(uint32_t id, MemoryFile* dst) {
  if (!HasDirectory()) return ResultNoData;
  if (!dst) return ResultNullArgument;
  return ReadFoundToMemory(FindById(id), dst);
}

ResultCode PackFile::ReadById(uint32_t id, void* dst, uint32_t capacity) {
  if (!HasDirectory()) return ResultNoData;
  if (!dst) return ResultNullArgument;
  return ReadFound(FindById(id), dst, capacity, ResultEntryTooLarge);
}

ResultCode PackFile::ReadByNameToMemory(const char* name, MemoryFile* dst) {
  if (!HasDirectory() || !names_) return ResultNoData;
  if (!dst) return ResultNullArgument;
  return ReadFoundToMemory(FindByName(name), dst);
}

ResultCode PackFile::ReadByName(const char* name, void* dst, uint32_t capacity) {
  if (!HasDirectory() || !names_) return ResultNoData;
  if (!dst) return ResultNullArgument;
  return ReadFound(FindByName(name), dst, capacity, ResultSeekFailed);
}

// Goes past the directory: entries_ is neither consulted nor updated.
ResultCode PackFile::WriteRaw(const void* src, int offset, int size) { return WriteAt(src, offset, size); }

// offset means the same as in a record after Open, as ReadEntry passes that to the same ReadAt.
ResultCode PackFile::ReadRaw(void* dst, int offset, int size) { return ReadAt(dst, offset, size); }

// The text belongs to the table and lasts until the directory is cleared; growing the tables does
// not move it.
const char* PackFile::EntryName(int index) const {
  if (!names_ || index < 0 || index >= count_) return nullptr;
  return names_[index].get();
}

const PackEntry* PackFile::Entry(int index) const {
  if (!entries_ || index < 0 || index >= count_) return nullptr;
  return &entries_[index];
}
