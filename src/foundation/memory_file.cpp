/*
 * Holds a block of bytes in memory with a cursor, and moves raw bytes, numbers and text in and out
 * of it. MemoryFile owns the buffer, which Allocate or LoadFromFile creates and SaveToFile writes
 * out; its byte transfers are cut short at the end. BinaryBuffer's transfers go through Give and
 * Take, which move all the bytes or none and set transferError_ on refusal, so one failure inside
 * a long series leaves a lasting mark. A load opens the inherited disk handle and closes it again
 * before returning.
 */
#include "foundation/memory_file.h"

#include <cstring>
#include <new>

// ------------------------------------------------------------- MemoryFile

MemoryFile::~MemoryFile() {
  MemoryFile::Free();
  File::Close();
}

// Clamps to 0..size_. The value size_ is allowed and means that nothing is left, so data_ +
// cursor_ is at most one past the buffer.
void MemoryFile::SetCursor(int pos) { cursor_ = pos < 0 ? 0 : (pos > size_ ? size_ : pos); }

ResultCode MemoryFile::Seek(int pos) {
  if (!data_) return ResultNoBuffer;
  // With 10 bytes, Seek(9) succeeds, while Seek(10) and Seek(-1) both leave the cursor at 10 and
  // report ResultSeekOutOfRange.
  if (pos < 0 || pos >= size_) {
    cursor_ = size_;
    return ResultSeekOutOfRange;
  }
  cursor_ = pos;
  return ResultOk;
}

ResultCode MemoryFile::SeekEnd() {
  if (!data_) {
    cursor_ = 0;
    return ResultNoBuffer;
  }
  // This is the last byte, not the place after it as in File::SeekEnd: 10 bytes give cursor 9. A
  // buffer that exists has at least one byte, so the result is not negative.
  cursor_ = size_ - 1;
  return ResultOk;
}

ResultCode MemoryFile::Allocate(int size) {
  // Asking for the present size keeps the buffer with its bytes, cursor and error flag; any other
  // size discards all of them.
  if (size == size_ && size >= 0) return ResultOk;
  data_.reset();
  cursor_ = 0;
  size_ = 0;
  transferError_ = false;
  if (size < 0) return ResultBadArgument;
  if (size == 0) return ResultOk;
  // The new bytes are not initialised; FillBytes can give them a value. size_ stays 0 until the
  // allocation has succeeded, so a missing buffer goes with size 0.
  data_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!data_) return ResultOutOfMemory;
  size_ = size;
  return ResultOk;
}

ResultCode MemoryFile::Free() {
  data_.reset();
  cursor_ = 0;
  size_ = 0;
  transferError_ = false;
  return ResultOk;
}

ResultCode MemoryFile::FillBytes(char value) {
  if (!data_) return ResultNoBuffer;
  std::memset(data_.get(), static_cast<unsigned char>(value), static_cast<size_t>(size_));
  return ResultOk;
}

ResultCode MemoryFile::SaveToFile(const char* path, int count, bool sync) {
  if (path == nullptr) return ResultNullArgument;
  if (!data_) return ResultNoBuffer;
  if (count < 0 || count > size_) return ResultBadArgument;
  // Zero means everything up to the cursor: after 40 bytes are put into a fresh 100-byte buffer,
  // 40 are saved.
  if (count == 0) count = cursor_;
  // An empty save would replace a good file with nothing.
  if (count == 0) return ResultBadArgument;
  switch (plat::ReplaceFile(path, data_.get(), static_cast<size_t>(count), sync)) {
    case plat::ReplaceStatus::kOk: return ResultOk;
    case plat::ReplaceStatus::kOpenFailed: return ResultOpenFailed;
    case plat::ReplaceStatus::kWriteFailed:
    case plat::ReplaceStatus::kRenameFailed: break;
  }
  return ResultIoFailed;
}

// A count of 0 loads the whole file, a positive one only its first count bytes. Both are held to
// maxSize, and a maxSize of 0 admits nothing rather than lifting the limit.
ResultCode MemoryFile::LoadFromFile(const char* path, int count, int maxSize) {
  if (count < 0 || maxSize < 0) return ResultBadArgument;
  ResultCode rc = File::OpenRead(path);
  if (rc != ResultOk) return rc;
  // The size is asked before anything is allocated, so an oversized file
  // costs one query, not a read.
  uint64_t fileSize = static_cast<uint64_t>(File::GetSize());
  if (count == 0) {
    // GetSize saturates at INT_MAX; such a file is never within a limit.
    if (fileSize >= static_cast<uint64_t>(INT_MAX) || fileSize > static_cast<uint64_t>(maxSize)) {
      File::Close();
      return ResultEntryTooLarge;
    }
    count = static_cast<int>(fileSize);
    // Also reached when the size query fails, since GetSize then gives 0.
    if (count == 0) {
      File::Close();
      return ResultNullArgument;
    }
  } else if (count > maxSize) {
    File::Close();
    return ResultEntryTooLarge;
  }
  // Read into a fresh buffer so a failed load leaves the old content whole.
  std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[static_cast<size_t>(count)]);
  if (!fresh) {
    File::Close();
    return ResultOutOfMemory;
  }
  rc = File::Seek(0);
  if (rc == ResultOk) rc = File::Read(fresh.get(), count);
  // File::Read accepts a short read, so a file with fewer than count bytes is caught here.
  if (rc == ResultOk && LastTransferred() < count) rc = ResultIoFailed;
  ResultCode closed = File::Close();
  if (rc != ResultOk) return rc;
  data_ = std::move(fresh);
  size_ = count;
  cursor_ = 0;
  transferError_ = false;
  return closed;
}

int MemoryFile::GetPosition() { return cursor_; }

ResultCode MemoryFile::SeekRelative(int delta) {
  if (!data_) return ResultNoBuffer;
  if (delta == 0) return ResultOk;
  // Added in 64 bits because cursor_ + delta can exceed int.
  long long target = static_cast<long long>(cursor_) + delta;
  // Landing exactly on the end counts as out of range, as in Seek: with 10 bytes and cursor 8, +1
  // gives 9, but +2 leaves 10 and returns ResultSeekOutOfRange.
  if (delta > 0 && target >= size_) {
    cursor_ = size_;
    return ResultSeekOutOfRange;
  }
  if (delta < 0 && target < 0) {
    cursor_ = 0;
    return ResultSeekOutOfRange;
  }
  cursor_ = static_cast<int>(target);
  return ResultOk;
}

ResultCode MemoryFile::WriteBytes(const void* src, uint32_t count, int* written) {
  if (src == nullptr) return ResultNullArgument;
  if (count == 0) return ResultBadArgument;
  if (!data_) return ResultNoBuffer;
  // Cuts the count instead of refusing: with 2 bytes left, a request for 5 copies 2 and still
  // returns ResultOk. Only *written shows the difference, and transferError_ is not touched.
  uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(Remaining()));
  if (n > 0) std::memcpy(data_.get() + cursor_, src, n);
  cursor_ += static_cast<int>(n);
  if (written != nullptr) *written = static_cast<int>(n);
  return ResultOk;
}

ResultCode MemoryFile::ReadBytes(void* dst, uint32_t count, int* read) {
  if (dst == nullptr) return ResultNullArgument;
  if (count == 0) return ResultBadArgument;
  if (!data_) return ResultNoBuffer;
  uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(Remaining()));
  if (n > 0) std::memcpy(dst, data_.get() + cursor_, n);
  cursor_ += static_cast<int>(n);
  if (read != nullptr) *read = static_cast<int>(n);
  return ResultOk;
}

int MemoryFile::GetSize() { return size_; }

uint8_t* MemoryFile::GetData() { return data_.get(); }

// ----------------------------------------------------------- BinaryBuffer

bool BinaryBuffer::Give(const void* src, uint32_t n) {
  uint8_t* data = GetData();
  // Tested before any byte moves. With 3 bytes left a PutI32 writes nothing and leaves the cursor,
  // yet a later PutI8 would fit, so the flag is what reveals the gap.
  if (n > static_cast<uint32_t>(Remaining()) || (n > 0 && (src == nullptr || data == nullptr))) {
    transferError_ = true;
    return false;
  }
  if (n > 0) std::memcpy(data + cursor(), src, n);
  SetCursor(cursor() + static_cast<int>(n));
  return true;
}

bool BinaryBuffer::Take(void* dst, uint32_t n) {
  const uint8_t* data = GetData();
  // On refusal dst stays unwritten and the number getters return 0, which only transferError_
  // tells from a stored 0.
  if (n > static_cast<uint32_t>(Remaining()) || (n > 0 && (dst == nullptr || data == nullptr))) {
    transferError_ = true;
    return false;
  }
  if (n > 0) std::memcpy(dst, data + cursor(), n);
  SetCursor(cursor() + static_cast<int>(n));
  return true;
}

namespace {

// Little-endian whatever the host: the files are shared across machines.
template <int N>
void ToLittle(uint64_t v, uint8_t (&out)[N]) {
  // Works on the value, not its memory, so host order is irrelevant: 0x12345678 with N = 4 becomes
  // 78 56 34 12. Bits above N bytes are dropped.
  for (int i = 0; i < N; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

template <int N>
uint64_t FromLittle(const uint8_t (&in)[N]) {
  uint64_t v = 0;
  // The cast comes before the shift because a byte promotes to int, too narrow for the shifts of
  // an 8-byte value.
  for (int i = 0; i < N; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return v;
}

}  // namespace

int BinaryBuffer::PutBytes(const void* src, uint32_t n) {
  if (src == nullptr) {
    transferError_ = true;
    return 0;
  }
  return Give(src, n) ? static_cast<int>(n) : 0;
}

int BinaryBuffer::PutString(const char* text) {
  if (text == nullptr) {
    transferError_ = true;
    return 0;
  }
  size_t n = std::strlen(text) + 1;
  // Compared as size_t before the narrowing below, so a huge length cannot wrap to a small one.
  // The NUL is counted: "abc" needs and returns 4.
  if (n > static_cast<size_t>(Remaining())) {
    transferError_ = true;
    return 0;
  }
  return Give(text, static_cast<uint32_t>(n)) ? static_cast<int>(n) : 0;
}

int BinaryBuffer::PutF64(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t b[8];
  ToLittle(bits, b);
  return Give(b, 8) ? 8 : 0;
}

int BinaryBuffer::PutF32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t b[4];
  ToLittle(bits, b);
  return Give(b, 4) ? 4 : 0;
}

// The integer puts keep the low bytes without a range check: PutI16 stores 70000 as 4464, while -1
// survives in every width.
int BinaryBuffer::PutI32(int64_t value) {
  uint8_t b[4];
  ToLittle(static_cast<uint64_t>(value), b);
  return Give(b, 4) ? 4 : 0;
}

int BinaryBuffer::PutI16(int64_t value) {
  uint8_t b[2];
  ToLittle(static_cast<uint64_t>(value), b);
  return Give(b, 2) ? 2 : 0;
}

int BinaryBuffer::PutI8(int64_t value) {
  uint8_t b[1];
  ToLittle(static_cast<uint64_t>(value), b);
  return Give(b, 1) ? 1 : 0;
}

int8_t BinaryBuffer::GetI8() {
  uint8_t b[1];
  return Take(b, 1) ? static_cast<int8_t>(FromLittle(b)) : 0;
}

int16_t BinaryBuffer::GetI16() {
  uint8_t b[2];
  return Take(b, 2) ? static_cast<int16_t>(FromLittle(b)) : 0;
}

int32_t BinaryBuffer::GetI32() {
  uint8_t b[4];
  return Take(b, 4) ? static_cast<int32_t>(FromLittle(b)) : 0;
}

float BinaryBuffer::GetF32() {
  uint8_t b[4];
  if (!Take(b, 4)) return 0.0f;
  uint32_t bits = static_cast<uint32_t>(FromLittle(b));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double BinaryBuffer::GetF64() {
  uint8_t b[8];
  if (!Take(b, 8)) return 0.0;
  uint64_t bits = FromLittle(b);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// dst needs max + 1 bytes, because the NUL is written after up to max characters. The result
// leaves the NUL out, unlike PutString's.
int BinaryBuffer::GetString(char* dst, int max) {
  if (dst == nullptr || max < 0) {
    transferError_ = true;
    return 0;
  }
  const uint8_t* data = GetData();
  int room = Remaining();
  int limit = max < room ? max : room;
  int copied = 0;
  const uint8_t* at = data != nullptr ? data + cursor() : nullptr;
  while (copied < limit && at[copied] != 0) {
    dst[copied] = static_cast<char>(at[copied]);
    ++copied;
  }
  dst[copied] = '\0';
  // With max 3 and "hello" stored, dst gets "hel", the cursor moves 4 and the next read starts at
  // the "o".
  if (copied < room) {
    // Stopped on the NUL, or cut at max with more bytes behind: step over
    // one more byte, as the writers of these records expect.
    SetCursor(cursor() + copied + 1);
  } else {
    // The text ran into the end of the buffer without its NUL.
    SetCursor(GetSize());
    transferError_ = true;
  }
  return copied;
}

int BinaryBuffer::GetBytes(void* dst, uint32_t n) { return Take(dst, n) ? static_cast<int>(n) : 0; }
