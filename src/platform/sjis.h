// Shift-JIS (code page 932) helpers. Text is Shift-JIS everywhere inside the
// engine; these are the only lead-byte tests, boundary scans, case folds and
// conversions it uses. Every test works on unsigned bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sjis {

// A byte from 0x81 to 0x9F or from 0xE0 to 0xFF begins a double-byte character.
inline bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }
inline bool IsLeadByte(char b) { return IsLeadByte(static_cast<unsigned char>(b)); }

// ASCII-only case fold: only 'A'..'Z' change. Callers that fold a whole text
// must skip trail bytes (see FoldCase), since 0x41..0x5A occur as trail bytes.
inline unsigned char FoldAscii(unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b; }

// Length in bytes of the character starting at text[pos] within a text of
// length len: 2 for a lead byte followed by another byte, else 1 (a lead byte
// as the last byte counts as one byte). 0 when pos >= len.
size_t CharLength(const char* text, size_t len, size_t pos);

// True when pos (0 < pos < len) falls between the two bytes of a double-byte
// character, found by scanning from the start of the text.
bool SplitsChar(const char* text, size_t len, size_t pos);

// The largest character boundary at or below pos (pos itself when it is one).
size_t BoundaryAtOrBefore(const char* text, size_t len, size_t pos);

// Lower-cases the ASCII letters of a Shift-JIS text, leaving trail bytes alone.
std::string FoldCase(std::string_view text);

// Compares without regard to ASCII case, never folding a trail byte:
// below 0, 0, above 0, like strcmp of the folded texts.
int CompareNoCase(std::string_view a, std::string_view b);

// Code page 932 <-> UTF-8 through iconv ("CP932"). Bytes that do not convert
// become '?', so the result is always usable as a display text or a name.
std::string ToUtf8(std::string_view sjisText);
std::string FromUtf8(std::string_view utf8Text);

}  // namespace sjis
