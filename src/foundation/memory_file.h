// MemoryFile: a whole file in one heap buffer with a cursor. Data files are
// read from disk in one call and parsed in memory; output is built in the
// buffer and saved in one call. BinaryBuffer adds little-endian typed
// transfers at the cursor. Every reader of game data (scripts, saves,
// system data, pictures, sounds) sits on these two, so they are where bad
// data is stopped: nothing here reads or writes outside the buffer, whatever
// the counts and offsets say.
//
// How the names shared with File are meant. File and MemoryFile both have
// GetPosition, GetSize, Seek and SeekEnd. On a MemoryFile they always mean
// the buffer: they override File's virtuals (with File's signatures: int
// size and position, an int seek target), so a MemoryFile reached through a
// File pointer or reference still answers for its buffer, never for the
// disk file it briefly opens while loading or saving. The disk side is only
// used inside LoadFromFile and SaveToFile. File::Read and File::Write are
// not overridden and still act on the disk file; the buffer's transfers are
// WriteBytes and ReadBytes.
//
// The invariant 0 <= cursor <= size holds at all times.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include "foundation/file.h"

class MemoryFile : public File {
 public:
  static constexpr int kNoLimit = INT_MAX;

  MemoryFile() = default;
  ~MemoryFile() override;

  // Buffer versions of File's slots.
  // pos < size: cursor := pos. Otherwise (also pos < 0) cursor := size and
  // ResultSeekOutOfRange (16). ResultNoBuffer (15) without a buffer.
  ResultCode Seek(int pos) override;
  // cursor := size - 1, the last byte, not one past it (the picture
  // container reader reads its trailer from there). ResultNoBuffer and
  // cursor 0 without a buffer.
  ResultCode SeekEnd() override;

  // Same size: nothing happens (content and cursor stay). Otherwise the old
  // buffer goes (cursor 0) and, for size > 0, a new uninitialised one comes.
  // ResultBadArgument for a negative size (the buffer is freed);
  // ResultOutOfMemory when the allocation fails (size is then 0).
  virtual ResultCode Allocate(int size);
  virtual ResultCode Free();
  virtual ResultCode FillBytes(char value);
  // Saves the first count bytes (0: as many as the cursor value) through
  // the platform's safe replace, so a failed or interrupted save leaves the
  // old file whole. ResultNoBuffer without a buffer; ResultBadArgument for a
  // negative count, a count beyond the buffer, or nothing to save;
  // ResultOpenFailed when the temporary file cannot be made; ResultIoFailed
  // when the write or the rename fails. sync also flushes to disk.
  virtual ResultCode SaveToFile(const char* path, int count, bool sync = false);
  // Reads count bytes (0: the whole file) from the start of the file into a
  // fresh buffer; on success it replaces the old one and the cursor is 0.
  // On any failure the old buffer, content and cursor stay as they were.
  // ResultOpenFailed when the file cannot be opened; ResultBadArgument for a
  // negative count or maxSize; ResultEntryTooLarge (6) when the file (or
  // count) exceeds maxSize, refused before anything is read;
  // ResultNullArgument for an empty file (there is nothing to load, and
  // callers treat it as missing); ResultIoFailed when fewer than count bytes
  // could be read; ResultOutOfMemory when the buffer cannot be had.
  virtual ResultCode LoadFromFile(const char* path, int count, int maxSize = kNoLimit);
  // The cursor.
  int GetPosition() override;
  // delta > 0 reaching or passing the end: cursor := size, 16. delta < 0
  // passing the start: cursor := 0, 16.
  virtual ResultCode SeekRelative(int delta);
  // ResultNullArgument for null, ResultBadArgument for count 0; the count is
  // cut to the room left and the cut count reported through *moved.
  virtual ResultCode WriteBytes(const void* src, uint32_t count, int* written);
  virtual ResultCode ReadBytes(void* dst, uint32_t count, int* read);
  // Bytes allocated.
  int GetSize() override;
  virtual uint8_t* GetData();
  const uint8_t* GetData() const { return data_.get(); }

  // Room between the cursor and the end; never negative.
  int Remaining() const { return size_ - cursor_; }

 protected:
  int cursor() const { return cursor_; }
  void SetCursor(int pos);  // clamped to 0..size
  // Set by BinaryBuffer on a transfer that did not fit; cleared whenever the
  // buffer is replaced (allocate, free, load).
  bool transferError_ = false;

 private:
  std::unique_ptr<uint8_t[]> data_;
  int cursor_ = 0;
  int size_ = 0;
};

// Little-endian typed transfers at the cursor; floats are IEEE single and
// double. Every Put and Get first checks the room left: one that does not
// fit moves nothing, returns 0 and sets the error flag, which stays set
// until ClearError or a new buffer, so a reader can parse a whole record and
// test once. Puts return the bytes written.
//
// The signed and unsigned forms of one width share a body. The Puts take
// int64_t and write the value's low bits, so a signed or unsigned 8-, 16- or
// 32-bit value goes in without a cast and without an ambiguous overload;
// each Get has an unsigned twin (GetU8, GetU16, GetU32).
class BinaryBuffer : public MemoryFile {
 public:
  virtual int PutBytes(const void* src, uint32_t n);
  // The text and its NUL.
  virtual int PutString(const char* text);
  virtual int PutF64(double value);
  virtual int PutF32(float value);
  virtual int PutI32(int64_t value);
  virtual int PutI16(int64_t value);
  virtual int PutI8(int64_t value);
  virtual int8_t GetI8();
  uint8_t GetU8() { return static_cast<uint8_t>(GetI8()); }
  virtual int16_t GetI16();
  uint16_t GetU16() { return static_cast<uint16_t>(GetI16()); }
  virtual int32_t GetI32();
  uint32_t GetU32() { return static_cast<uint32_t>(GetI32()); }
  virtual float GetF32();
  virtual double GetF64();
  // Copies up to a NUL or max bytes into dst and terminates it (dst needs
  // max + 1 bytes); the cursor moves past the copied bytes and one more (the
  // NUL, or when the text was cut at max, whatever byte follows). A text
  // without a NUL before the end of the buffer yields what lies before the
  // end (cut to max), leaves the cursor at the end and sets the error flag.
  // Returns the bytes copied. Null dst or negative max: the flag, dst untouched.
  virtual int GetString(char* dst, int max);
  // n bytes into dst; the bytes moved (n, or 0 when they do not fit).
  virtual int GetBytes(void* dst, uint32_t n);

  bool HasError() const { return transferError_; }
  void ClearError() { transferError_ = false; }

 private:
  bool Take(void* dst, uint32_t n);
  bool Give(const void* src, uint32_t n);
};
