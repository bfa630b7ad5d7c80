/*
 * Holds the tables and arithmetic that picture codecs share for moving pixels between 16 and 32
 * bits, and the rule that completes a file name. Expand555 and Expand555Opaque build their table
 * when first needed and then look up pixel by pixel. The dither goes the other way:
 * BuildDitherTables fills four tables that Dither5 and Dither6 read unchecked, so a codec has to
 * build them before it packs a row.
 */
#include "graphics/image_codec.h"

#include <climits>
#include <cstring>
#include <new>

#include "foundation/string.h"
#include "platform/sjis.h"

namespace {

// The dither cell: the pairs are tried in this order and the first
// (remainder - 1) of them round up, so a remainder of e eighths (quarters)
// rounds up on e - 1 of the 8 (4) positions of a cell.
constexpr uint8_t kDither5Column[7] = {0, 0, 1, 1, 0, 0, 1};
constexpr uint8_t kDither5Row[7] = {0, 2, 1, 3, 1, 3, 0};
constexpr uint8_t kDither6Column[3] = {0, 1, 0};
constexpr uint8_t kDither6Row[3] = {0, 1, 1};

template <class T>
std::unique_ptr<T[]> MakeTable(size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }

// top is merged into each entry, so the two expansion tables differ only in their top byte. *table
// is set last, and a build that failed is tried again on the next call.
bool BuildExpansionTable(std::unique_ptr<uint32_t[]>* table, uint32_t top) {
  if (*table) return true;
  auto t = MakeTable<uint32_t>(ImageCodec::kExpansionEntries);
  if (!t) return false;
  for (uint32_t v = 0; v < ImageCodec::kExpansionEntries; ++v)
    t[v] = top | Widen5((v >> 10) & 31) << 16 | Widen5((v >> 5) & 31) << 8 | Widen5(v & 31);
  *table = std::move(t);
  return true;
}

ResultCode ExpandThrough(const uint32_t* table, uint32_t* dest, const uint16_t* src, int width, int height) {
  if (dest == nullptr || src == nullptr) return ResultNullArgument;
  // An empty picture counts as success, and the test also keeps a negative side out of the size_t
  // product.
  if (width <= 0 || height <= 0) return ResultOk;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t k = 0; k < count; ++k) dest[k] = table[src[k] & 0x7FFF];
  return ResultOk;
}

}  // namespace

ImageCodec::~ImageCodec() = default;

bool ImageCodec::BuildExpansion() { return BuildExpansionTable(&expansion_, 0); }
bool ImageCodec::BuildExpansionOpaque() { return BuildExpansionTable(&expansionOpaque_, 0xFF000000u); }

bool ImageCodec::BuildDitherTables() {
  if (quantise5_ && quantise6_ && eighths5_ && quarters6_) return true;
  auto q5 = MakeTable<uint16_t>(256);
  auto q6 = MakeTable<uint16_t>(256);
  auto e5 = MakeTable<uint16_t>(256);
  auto e6 = MakeTable<uint16_t>(256);
  if (!q5 || !q6 || !e5 || !e6) return false;
  for (uint32_t v = 0; v < 256; ++v) {
    q5[v] = static_cast<uint16_t>(31 * v / 255);
    q6[v] = static_cast<uint16_t>(63 * v / 255);
    e5[v] = static_cast<uint16_t>(248 * v / 255);
    e6[v] = static_cast<uint16_t>(252 * v / 255);
  }
  // Stored only after all four allocations succeeded, so the tables exist together or not at all.
  quantise5_ = std::move(q5);
  quantise6_ = std::move(q6);
  eighths5_ = std::move(e5);
  quarters6_ = std::move(e6);
  return true;
}

// For v = 103, q is 12 and e is 100 - 96 = 4, so three positions of the cell give 13 and the other
// five give 12. e is at most 7, which keeps k inside the pair tables. For v = 255, q is 31 and e
// is 0, so the result cannot pass 31.
uint32_t ImageCodec::Dither5(uint8_t v, int j, int i) const {
  const uint32_t q = quantise5_[v];
  const int e = static_cast<int>(eighths5_[v]) - 8 * static_cast<int>(q);
  const int column = j & 1;
  // Columns 2 and 3 of every four use the cell moved by two rows: j = 2, i = 0 looks up row 2.
  const int row = (i + (j & 2)) & 3;
  for (int k = 0; k < e - 1; ++k)
    if (kDither5Column[k] == column && kDither5Row[k] == row) return q + 1;
  return q;
}

// The same over a 2 by 2 cell: v = 132 gives q = 32 and e = 130 - 128 = 2, so only even columns of
// even rows get 33.
uint32_t ImageCodec::Dither6(uint8_t v, int j, int i) const {
  const uint32_t q = quantise6_[v];
  const int e = static_cast<int>(quarters6_[v]) - 4 * static_cast<int>(q);
  const int column = j & 1;
  const int row = i & 1;
  for (int k = 0; k < e - 1; ++k)
    if (kDither6Column[k] == column && kDither6Row[k] == row) return q + 1;
  return q;
}

uint16_t ImageCodec::Dithered555(const uint8_t* bgr, int j, int i) const {
  return static_cast<uint16_t>(Dither5(bgr[2], j, i) << 10 | Dither5(bgr[1], j, i) << 5 | Dither5(bgr[0], j, i));
}

uint16_t ImageCodec::Dithered565(const uint8_t* bgr, int j, int i) const {
  return static_cast<uint16_t>(Dither5(bgr[2], j, i) << 11 | Dither6(bgr[1], j, i) << 5 | Dither5(bgr[0], j, i));
}

ResultCode ImageCodec::Expand555(uint32_t* dest, const uint16_t* src, int width, int height) {
  if (!BuildExpansion()) return ResultOutOfMemory;
  return ExpandThrough(expansion_.get(), dest, src, width, height);
}

ResultCode ImageCodec::Expand555Opaque(uint32_t* dest, const uint16_t* src, int width, int height) {
  if (!BuildExpansionOpaque()) return ResultOutOfMemory;
  return ExpandThrough(expansionOpaque_.get(), dest, src, width, height);
}

ResultCode ImageCodec::PathWithExtension(String* out, const char* path, const char* ext) {
  if (out == nullptr || path == nullptr || ext == nullptr || path[0] == '\0') return ResultNullArgument;
  // Only the file name decides: "save.d\thumb" still needs its extension.
  // Walk by characters, since 0x5C is a valid Shift-JIS trail byte.
  const size_t len = std::strlen(path);
  // Keeps len within the int that GetLength returns, with room left for the extension.
  if (len > static_cast<size_t>(INT_MAX / 2)) return ResultBadArgument;
  bool dotInName = false;
  for (size_t pos = 0; pos < len;) {
    const size_t n = sjis::CharLength(path, len, pos);
    if (n == 1) {
      if (path[pos] == '\\' || path[pos] == '/') dotInName = false;
      else if (path[pos] == '.') dotInName = true;
    }
    pos += n;
  }
  out->Assign(path);
  // Success is judged by the length the string ends up with, here and after Append.
  if (out->GetText() == nullptr || out->GetLength() != static_cast<int>(len)) return ResultOutOfMemory;
  if (!dotInName) {
    out->Append(ext);
    if (out->GetLength() != static_cast<int>(len + std::strlen(ext))) return ResultOutOfMemory;
  }
  return ResultOk;
}
