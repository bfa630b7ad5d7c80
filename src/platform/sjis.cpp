#include "platform/sjis.h"

#include <iconv.h>

#include <cerrno>

namespace sjis {

size_t CharLength(const char* text, size_t len, size_t pos) {
  if (!text || pos >= len) return 0;
  return (IsLeadByte(text[pos]) && pos + 1 < len) ? 2 : 1;
}

bool SplitsChar(const char* text, size_t len, size_t pos) {
  if (!text || pos == 0 || pos >= len) return false;
  // Whether a byte is a trail byte depends on every byte before it (a run of
  // lead bytes pairs up from the left), so only a scan from the start knows.
  size_t i = 0;
  while (i < pos) i += CharLength(text, len, i);
  return i != pos;
}

size_t BoundaryAtOrBefore(const char* text, size_t len, size_t pos) {
  if (!text) return 0;
  if (pos > len) pos = len;
  size_t i = 0;
  while (i < pos) {
    const size_t step = CharLength(text, len, i);
    if (i + step > pos) break;
    i += step;
  }
  return i;
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (size_t i = 0; i < folded.size();) {
    const size_t step = CharLength(folded.data(), folded.size(), i);
    if (step == 1) folded[i] = static_cast<char>(FoldAscii(static_cast<unsigned char>(folded[i])));
    i += step;
  }
  return folded;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  // Folds on the fly rather than through FoldCase: names are compared often
  // (face lists, file names) and this needs no allocation.
  size_t i = 0;
  bool trailA = false;
  bool trailB = false;
  for (; i < a.size() && i < b.size(); ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    const bool leadA = !trailA && IsLeadByte(ca) && i + 1 < a.size();
    const bool leadB = !trailB && IsLeadByte(cb) && i + 1 < b.size();
    if (!trailA && !leadA) ca = FoldAscii(ca);
    if (!trailB && !leadB) cb = FoldAscii(cb);
    if (ca != cb) return ca < cb ? -1 : 1;
    trailA = leadA;
    trailB = leadB;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// Unconvertible input becomes '?' and the scan moves on, so a conversion
// always ends. The skip function says how many input bytes the '?' replaces
// (at least one, at most what is left).
using SkipFn = size_t (*)(const char* in, size_t left);

size_t SkipOneByte(const char*, size_t) { return 1; }

// One '?' per unconvertible UTF-8 character rather than one per byte: skip the
// continuation bytes that follow the offending one.
size_t SkipUtf8Char(const char* in, size_t left) {
  size_t n = 1;
  while (n < left && n < 4 && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80) ++n;
  return n;
}

std::string Convert(const char* to, const char* from, std::string_view input, SkipFn skip) {
  std::string out;
  if (input.empty()) return out;

  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without the converter ASCII still reads right; everything else is '?'.
    out.reserve(input.size());
    for (char c : input) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    return out;
  }

  out.resize(input.size() * 2 + 16);
  // iconv's interface takes a non-const input pointer but never writes through it.
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t used = 0;

  auto grow = [&]() { out.resize(out.size() * 2); };

  while (inLeft > 0) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    used = out.size() - outLeft;
    if (result != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // EILSEQ (a byte that does not convert), EINVAL (a character cut off at
    // the end) and anything unexpected: mark it and step over it.
    if (used == out.size()) grow();
    out[used++] = '?';
    const size_t n = skip(in, inLeft);
    in += n;
    inLeft -= n;
  }

  // Flush any shift state; grow until it fits.
  for (;;) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t result = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    used = out.size() - outLeft;
    if (result != static_cast<size_t>(-1) || errno != E2BIG) break;
    grow();
  }

  iconv_close(cd);
  out.resize(used);
  return out;
}

}  // namespace

std::string ToUtf8(std::string_view sjisText) { return Convert("UTF-8", "CP932", sjisText, SkipOneByte); }

std::string FromUtf8(std::string_view utf8Text) { return Convert("CP932", "UTF-8", utf8Text, SkipUtf8Char); }

}  // namespace sjis
