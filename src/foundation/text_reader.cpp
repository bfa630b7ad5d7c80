#include "foundation/text_reader.h"

#include <cstring>
#include <new>

#include "platform/sjis.h"

// The text as the scanners see it. pos and line are copies of the reader's.
struct TextScan {
  const uint8_t* data;
  int size;
  int pos;
  int line;
  // The byte at i, 0 past the end: the end and a NUL look the same.
  uint8_t At(int i) const { return i >= 0 && i < size ? data[i] : 0; }
  uint8_t Here() const { return At(pos); }
  bool AtEnd() const { return Here() == 0; }
  // Bytes of the character at pos: 2 for a lead byte with a trail byte
  // behind it, else 1.
  int CharLength() const;
};

namespace {

// Second bytes of a double-byte character. A "lead" byte followed by
// anything else is a stray byte and stands alone, so a malformed character
// cannot swallow the quote or delimiter behind it.
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool InSet(const char* set, int n, uint8_t b) {
  // The end of the text is never a delimiter to move past, whatever the set
  // holds: a NUL ends the text.
  return b != 0 && n > 0 && std::memchr(set, b, static_cast<size_t>(n)) != nullptr;
}

// Copies the character at the scan position into dst when it fits, and
// moves past it either way; LFs passed count as lines.
class TokenWriter {
 public:
  TokenWriter(char* dst, int dstSize) : dst_(dst), room_(dstSize - 1) { dst_[0] = '\0'; }

  void Take(TextScan& s) {
    const int len = s.CharLength();
    if (!overflow_ && length_ + len <= room_) {
      std::memcpy(dst_ + length_, s.data + s.pos, static_cast<size_t>(len));
      length_ += len;
    } else {
      overflow_ = true;
    }
    if (s.Here() == '\n') ++s.line;
    s.pos += len;
  }

  ResultCode Finish() {
    dst_[length_] = '\0';
    return overflow_ ? ResultTokenTooLong : ResultOk;
  }
  bool Empty() const { return length_ == 0 && !overflow_; }

 private:
  char* dst_;
  int room_;
  int length_ = 0;
  bool overflow_ = false;
};

}  // namespace

int TextScan::CharLength() const { return sjis::IsLeadByte(Here()) && IsTrailByte(At(pos + 1)) ? 2 : 1; }

namespace {

bool StartsComment(const TextScan& s) {
  return s.Here() == '/' && (s.At(s.pos + 1) == '/' || s.At(s.pos + 1) == '*');
}

// Moves past comments for as long as the cursor stands on one. Ends on any
// slash that starts no comment, and never looks past the end of the text.
void SkipComments(TextScan& s) {
  while (StartsComment(s)) {
    const bool line = s.At(s.pos + 1) == '/';
    s.pos += 2;
    if (line) {
      while (!s.AtEnd() && s.Here() != '\n') ++s.pos;
      if (s.Here() == '\n') {
        ++s.pos;
        ++s.line;
      }
    } else {
      for (;;) {
        const uint8_t b = s.Here();
        if (b == 0) break;  // unclosed: runs to the end of the text
        if (b == '*' && s.At(s.pos + 1) == '/') {
          s.pos += 2;
          break;
        }
        if (b == '\n') ++s.line;
        ++s.pos;
      }
    }
  }
}

}  // namespace

// ------------------------------------------------------------ TextReader

TextReader::TextReader() { SetDefaultDelimiters(); }

TextReader::~TextReader() = default;

TextScan TextReader::Begin() const {
  return TextScan{GetData(), cursor() + Remaining(), cursor(), line_};
}

void TextReader::Commit(const TextScan& scan) {
  SetCursor(scan.pos);
  line_ = scan.line;
}

int TextReader::PeekByte() const { return Begin().Here(); }

void TextReader::SkipDelimiters(const char* set, int n) {
  if (set == nullptr) return;
  TextScan s = Begin();
  while (InSet(set, n, s.Here())) {
    if (s.Here() == '\n') ++s.line;
    ++s.pos;
  }
  Commit(s);
}

ResultCode TextReader::ReadUntilBounded(const char* set, int n, char* dst, int dstSize) {
  if (dst == nullptr || set == nullptr) return ResultNullArgument;
  if (dstSize < 1 || n < 0) return ResultBadArgument;
  TextScan s = Begin();
  TokenWriter out(dst, dstSize);
  while (!s.AtEnd() && !InSet(set, n, s.Here())) out.Take(s);
  Commit(s);
  return out.Finish();
}

ResultCode TextReader::Load(const char* path) {
  line_ = 0;
  SetCursor(0);
  return LoadFromFile(path, 0);
}

ResultCode TextReader::SetDelimiters(const char* set) {
  if (set == nullptr) return ResultNullArgument;
  const size_t length = std::strlen(set);
  delimiters_.reset();
  delimiterCount_ = 0;
  if (length + 1 > static_cast<size_t>(kNoLimit)) return ResultBadArgument;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
  if (!copy) return ResultOutOfMemory;
  std::memcpy(copy.get(), set, length + 1);
  delimiters_ = std::move(copy);
  delimiterCount_ = static_cast<int>(length) + 1;
  return ResultOk;
}

ResultCode TextReader::SetDefaultDelimiters() { return SetDelimiters(kDefaultDelimiters); }

ResultCode TextReader::ReadTokenBounded(char* dst, int dstSize) {
  if (dst == nullptr) return ResultNullArgument;
  if (dstSize < 1) return ResultBadArgument;
  dst[0] = '\0';
  if (GetData() == nullptr || !delimiters_) return ResultNoData;
  if (Begin().AtEnd()) return ResultSeekOutOfRange;
  SkipDelimiters(delimiters_.get(), delimiterCount_);
  if (Begin().AtEnd()) return ResultSeekOutOfRange;
  return ReadUntilBounded(delimiters_.get(), delimiterCount_, dst, dstSize);
}

int TextReader::GetLine() { return line_; }

void TextReader::SetLine(int line) { line_ = line; }

ResultCode TextReader::LoadFromMemory(const void* text, int size) {
  if (size < 0) return ResultBadArgument;
  if (text == nullptr && size > 0) return ResultNullArgument;
  line_ = 0;
  const ResultCode allocated = Allocate(size);
  if (allocated != ResultOk) return allocated;
  if (size > 0) {
    if (GetData() == nullptr) return ResultOutOfMemory;
    std::memcpy(GetData(), text, static_cast<size_t>(size));
  }
  SetCursor(0);
  return ResultOk;
}

// ----------------------------------------------------------- ScriptLexer

void ScriptLexer::SkipDelimiters(const char* set, int n) {
  if (set == nullptr) return;
  TextScan s = Begin();
  for (;;) {
    SkipComments(s);
    if (!InSet(set, n, s.Here())) break;
    if (s.Here() == '\n') ++s.line;
    ++s.pos;
  }
  Commit(s);
}

ResultCode ScriptLexer::ReadUntilBounded(const char* set, int n, char* dst, int dstSize) {
  if (dst == nullptr || set == nullptr) return ResultNullArgument;
  if (dstSize < 1 || n < 0) return ResultBadArgument;
  TextScan s = Begin();
  TokenWriter out(dst, dstSize);
  SkipComments(s);
  if (s.Here() == '"') {
    ++s.pos;
    for (;;) {
      const uint8_t b = s.Here();
      if (b == 0) break;  // unclosed: ends with the text
      if (b == '"') {
        ++s.pos;
        break;
      }
      out.Take(s);
    }
  } else {
    // A comment straight after a token ends it like a delimiter would:
    // "1// note" is the token 1, never 1 glued to the next line's token.
    while (!s.AtEnd() && s.Here() != '"' && !InSet(set, n, s.Here()) && !StartsComment(s)) out.Take(s);
  }
  Commit(s);
  return out.Finish();
}

bool ScriptLexer::ReadNumberToken(char* dst, int dstSize, bool* fitted) {
  lastTokenError_ = ReadTokenBounded(dst, dstSize);
  if (lastTokenError_ == ResultOk) return true;
  if (fitted != nullptr) *fitted = false;
  return false;
}

int32_t ScriptLexer::ReadInt(char* dst, int dstSize, bool* fitted) {
  return ReadNumberToken(dst, dstSize, fitted) ? ParseInt(dst, fitted) : 0;
}

int32_t ScriptLexer::ReadBits(char* dst, int dstSize, bool* fitted) {
  return ReadNumberToken(dst, dstSize, fitted) ? ParseBits(dst, fitted) : 0;
}

uint32_t ScriptLexer::ReadHex(char* dst, int dstSize, bool* fitted) {
  return ReadNumberToken(dst, dstSize, fitted) ? ParseHex(dst, fitted) : 0;
}

double ScriptLexer::ReadFloat(char* dst, int dstSize, bool* fitted) {
  return ReadNumberToken(dst, dstSize, fitted) ? ParseFloat(dst, fitted) : 0.0;
}

uint32_t ScriptLexer::ReadHex8(char* dst, int dstSize) {
  return ReadNumberToken(dst, dstSize, nullptr) ? ParseHex8(dst) : 0;
}

// ------------------------------------------------------------ conversions

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int BitValue(char c) {
  switch (c) {
    case '*':
    case '1':
    case 'O':
    case 'o':
      return 1;
    case '-':
    case '0':
    case 'X':
    case 'x':
      return 0;
    default:
      return -1;
  }
}

// Each accumulator wraps in 32 bits and remembers whether it ever had to.
struct Accumulator {
  uint32_t value = 0;
  bool wrapped = false;

  void Shift(int bits, uint32_t digit) {
    if ((value >> (32 - bits)) != 0) wrapped = true;
    value = (value << bits) | digit;
  }
  void Decimal(uint32_t digit) {
    if (value > (UINT32_MAX - digit) / 10) wrapped = true;
    value = value * 10 + digit;
  }
};

uint32_t HexDigits(const char* p, bool* wrapped) {
  Accumulator a;
  for (int d; (d = HexDigit(*p)) >= 0; ++p) a.Shift(4, static_cast<uint32_t>(d));
  *wrapped = a.wrapped;
  return a.value;
}

uint32_t BitDigits(const char* p, bool* wrapped) {
  Accumulator a;
  for (int d; (d = BitValue(*p)) >= 0; ++p) a.Shift(1, static_cast<uint32_t>(d));
  *wrapped = a.wrapped;
  return a.value;
}

bool HasPrefix(const char* t, char lower) { return t[0] == '0' && (t[1] == lower || t[1] == lower - 'a' + 'A'); }

void SetFitted(bool* fitted, bool value) {
  if (fitted != nullptr) *fitted = value;
}

// The shared body of ReadInt and ReadBits; bitsFirst lists the first bytes
// that make the whole token a bit pattern.
int32_t ParseIntegerToken(const char* t, const char* bitsFirst, bool allowMinus, bool* fitted) {
  if (t == nullptr) t = "";
  bool wrapped = false;
  uint32_t value;
  if (HasPrefix(t, 'x')) {
    value = HexDigits(t + 2, &wrapped);
  } else if (HasPrefix(t, 'b')) {
    value = BitDigits(t + 2, &wrapped);
  } else if (t[0] != '\0' && std::strchr(bitsFirst, t[0]) != nullptr) {
    value = BitDigits(t, &wrapped);
  } else {
    const bool negative = allowMinus && t[0] == '-';
    Accumulator a;
    for (const char* p = negative ? t + 1 : t; *p >= '0' && *p <= '9'; ++p) {
      a.Decimal(static_cast<uint32_t>(*p - '0'));
    }
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    SetFitted(fitted, !a.wrapped && a.value <= limit);
    return static_cast<int32_t>(negative ? 0u - a.value : a.value);
  }
  SetFitted(fitted, !wrapped);
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t ScriptLexer::ParseInt(const char* token, bool* fitted) {
  return ParseIntegerToken(token, "OoXx", true, fitted);
}

int32_t ScriptLexer::ParseBits(const char* token, bool* fitted) {
  return ParseIntegerToken(token, "OoXx*-", false, fitted);
}

uint32_t ScriptLexer::ParseHex(const char* token, bool* fitted) {
  if (token == nullptr) token = "";
  bool wrapped = false;
  const uint32_t value = HexDigits(HasPrefix(token, 'x') ? token + 2 : token, &wrapped);
  SetFitted(fitted, !wrapped);
  return value;
}

double ScriptLexer::ParseFloat(const char* token, bool* fitted) {
  const char* p = token == nullptr ? "" : token;
  const bool negative = *p == '-';
  if (negative) ++p;
  Accumulator a;
  bool point = false;
  double scale = 1.0;
  for (;; ++p) {
    if (*p == '.' && !point) {
      point = true;
    } else if (*p >= '0' && *p <= '9') {
      a.Decimal(static_cast<uint32_t>(*p - '0'));
      if (point) scale *= 10.0;
    } else {
      break;
    }
  }
  SetFitted(fitted, !a.wrapped);
  const double value = static_cast<double>(a.value) / scale;
  return negative ? -value : value;
}

uint32_t ScriptLexer::ParseHex8(const char* token) {
  if (token == nullptr) return 0;
  uint32_t value = 0;
  for (int i = 0; i < 8; ++i) {
    const int d = HexDigit(token[i]);
    if (d < 0) break;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return value;
}
