// TextReader: a whole text file in memory, handed out as tokens separated by
// a set of delimiter bytes, with a count of the lines passed. ScriptLexer
// adds what the script languages need: // and /* */ comments, quoted strings
// and numbers in several notations. The compilers read every script through
// it, so it treats the text as hostile: every token read is bounded by the
// caller's buffer, every look-ahead by the end of the text, and a NUL byte
// ends the text wherever it stands.
//
// Text is Shift-JIS. A double-byte character is copied, skipped and cut as
// one unit, so a trail byte that happens to equal a delimiter never ends a
// token and a cut token never ends in half a character.
//
// Delimiters and lines. A token read stops *on* the delimiter that ends it
// and leaves it unconsumed; the next skip passes it. So each LF is counted
// exactly once, by whichever call moves past it, and GetLine() after a token
// read is still the line the token stood on (the compilers report errors
// against it). The only token that moves past its closing byte is a quoted
// string, which moves past its closing quote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/memory_file.h"

// A token longer than the caller's buffer: the token is cut (at a character
// boundary), the rest of it is skipped, and this is the result.
inline constexpr ResultCode ResultTokenTooLong = ResultBufferTooSmall;

struct TextScan;  // the scanners' view of the text, private to the reader

class TextReader : public MemoryFile {
 public:
  // CR, LF, tab, blank and comma.
  static constexpr const char* kDefaultDelimiters = "\r\n\t ,";

  TextReader();
  ~TextReader() override;

  // Moves past every byte that is one of the first n bytes of set, counting
  // the LFs passed. Stops at the end of the text (a NUL byte included).
  virtual void SkipDelimiters(const char* set, int n);
  // Copies the bytes at the cursor into dst, up to a byte of set[0..n) or
  // the end of the text, and terminates dst. dstSize is the size of dst with
  // its NUL, so a token of dstSize - 1 bytes fits. The delimiter is left
  // under the cursor. ResultNullArgument for a null dst or set,
  // ResultBadArgument for dstSize < 1 or n < 0, ResultTokenTooLong when the
  // token did not fit (dst holds its start, the cursor is behind it).
  virtual ResultCode ReadUntilBounded(const char* set, int n, char* dst, int dstSize);
  // Line 0, cursor 0, then the whole file (see MemoryFile::LoadFromFile).
  virtual ResultCode Load(const char* path);
  // Keeps a copy. ResultNullArgument for null, ResultOutOfMemory when the
  // copy fails (the reader then has no delimiters).
  virtual ResultCode SetDelimiters(const char* set);
  virtual ResultCode SetDefaultDelimiters();
  // The next token: ResultNullArgument for a null dst; ResultBadArgument for
  // dstSize < 1; ResultNoData (5) without text or without delimiters;
  // ResultSeekOutOfRange (16) when the text ends before a token starts;
  // otherwise ReadUntilBounded with the reader's delimiters. Past the first
  // two checks dst is terminated, whatever the result.
  virtual ResultCode ReadTokenBounded(char* dst, int dstSize);
  // LFs passed so far (0-based line of the cursor).
  virtual int GetLine();
  virtual void SetLine(int line);

  // ReadTokenBounded into an array, bounded by its size.
  template <size_t N>
  ResultCode ReadToken(char (&dst)[N]) {
    static_assert(N >= 1 && N <= static_cast<size_t>(kNoLimit));
    return ReadTokenBounded(dst, static_cast<int>(N));
  }

  // Takes a text that is already in memory (a pack entry, a test's text):
  // a copy of size bytes, cursor 0, line 0. ResultNullArgument for null text
  // with a size, ResultBadArgument for a negative size; 0 bytes leave the
  // reader without text.
  ResultCode LoadFromMemory(const void* text, int size);
  // The byte under the cursor, 0 at the end of the text.
  int PeekByte() const;
  // The delimiter set and its count (length + 1: the NUL counts, as the end
  // of the text always ends a token).
  const char* GetDelimiters() const { return delimiters_.get(); }
  int GetDelimiterCount() const { return delimiterCount_; }

 protected:
  // The scanners work on a copy of the cursor and line, written back at the
  // end of each call.
  TextScan Begin() const;
  void Commit(const TextScan& scan);

 private:
  int line_ = 0;
  int delimiterCount_ = 0;
  std::unique_ptr<char[]> delimiters_;
};

class ScriptLexer : public TextReader {
 public:
  // The compilers' limit for one token; their buffers hold this plus the NUL.
  static constexpr int kTokenLimit = 999;

  // Comments count as delimiters.
  void SkipDelimiters(const char* set, int n) override;
  // Like the reader's, and also: a token that starts with a double quote is
  // a quoted string (the bytes up to the closing quote, delimiters, comment
  // marks and LFs included, without the quotes; the cursor moves past the
  // closing quote; an unclosed one runs to the end); a double quote or a
  // comment after the first byte ends the token before it. A slash that
  // starts no comment is an ordinary byte.
  ResultCode ReadUntilBounded(const char* set, int n, char* dst, int dstSize) override;

  // Number readers. Each reads the next token into dst (dstSize bytes, see
  // ReadTokenBounded), keeps that call's result as the last token error and
  // returns 0 when it failed; otherwise converts the token, stopping at the
  // first byte that does not belong to the notation. Digits accumulate in
  // unsigned 32 bits and wrap; *fitted (when given) tells whether the value
  // was represented exactly: decimal ints within the signed 32-bit range,
  // hex and bit patterns within 32 bits, the digits of a float within
  // unsigned 32 bits. A failed read gives *fitted = false.
  //
  //  ReadInt:   "0x"/"0X" hex; "0b"/"0B" bits; a token starting with O, o, X
  //             or x is bits; otherwise an optional '-' and decimal digits.
  //  ReadBits:  like ReadInt, but a token starting with '*' or '-' is bits
  //             too (so no minus sign).
  //  ReadHex:   optional "0x"/"0X", then hex digits.
  //  ReadFloat: optional '-', decimal digits with at most one '.'.
  //  ReadHex8:  at most 8 hex digits, no prefix (always fits).
  // Bits: most significant first; '*', '1', 'O', 'o' are 1; '-', '0', 'X',
  // 'x' are 0.
  virtual int32_t ReadInt(char* dst, int dstSize, bool* fitted = nullptr);
  virtual int32_t ReadBits(char* dst, int dstSize, bool* fitted = nullptr);
  virtual uint32_t ReadHex(char* dst, int dstSize, bool* fitted = nullptr);
  virtual double ReadFloat(char* dst, int dstSize, bool* fitted = nullptr);
  virtual uint32_t ReadHex8(char* dst, int dstSize);

  // The result of the last number reader's token read.
  int GetLastTokenError() const { return lastTokenError_; }

  // The conversions alone, on a NUL-terminated token (null counts as empty).
  static int32_t ParseInt(const char* token, bool* fitted);
  static int32_t ParseBits(const char* token, bool* fitted);
  static uint32_t ParseHex(const char* token, bool* fitted);
  static double ParseFloat(const char* token, bool* fitted);
  static uint32_t ParseHex8(const char* token);

 private:
  bool ReadNumberToken(char* dst, int dstSize, bool* fitted);

  int lastTokenError_ = 0;
};
