// The demo game's placeholder pictures: what each one looks like, drawn into
// plain 0x00RRGGBB pixels. art_gen writes them out; the tests draw them too,
// so what they check is what the build ships.
//
// A picture list has one picture a line:
//
//   name width height colour keyed label...
//
// colour is six hexadecimal digits RRGGBB (a leading '#' is allowed), keyed
// is 0 or 1, and the label is the rest of the line. Blank lines and lines
// starting with '#' are skipped.
//
// Every pixel is drawn whole, never blended: keyed pictures are blitted
// with the key colour as transparent, and a half-keyed edge pixel would show
// as a magenta fringe. The key colour itself is used only for the keyed
// background.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace art {

inline constexpr uint32_t kKeyColour = 0x00FF00FF;
inline constexpr int kMaxSide = 4096;

struct PictureEntry {
  std::string name;
  int width = 0;
  int height = 0;
  uint32_t colour = 0;
  bool keyed = false;
  std::string label;
};

// 5 x 7 capitals, digits and a little punctuation, one byte a row, bit 4 the
// leftmost column. Lower case is drawn as upper case; anything else as '?'.
struct Glyph {
  char ch;
  uint8_t rows[7];
};
inline constexpr Glyph kFont[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
};

inline const Glyph& GlyphFor(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kFont) {
    if (g.ch == c) return g;
  }
  for (const Glyph& g : kFont) {
    if (g.ch == '?') return g;
  }
  return kFont[0];
}

// One line of the list; false (and why in *error) when it does not parse.
inline bool ParseLine(const std::string& line, PictureEntry* out, std::string* error) {
  std::istringstream in(line);
  std::string colour;
  int keyed = -1;
  if (!(in >> out->name >> out->width >> out->height >> colour >> keyed)) {
    *error = "expected: name width height colour keyed label";
    return false;
  }
  if (out->width < 1 || out->height < 1 || out->width > kMaxSide || out->height > kMaxSide) {
    *error = "size out of range";
    return false;
  }
  if (keyed != 0 && keyed != 1) {
    *error = "keyed must be 0 or 1";
    return false;
  }
  if (!colour.empty() && colour[0] == '#') colour.erase(0, 1);
  if (colour.size() != 6 || colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    *error = "colour must be RRGGBB";
    return false;
  }
  out->colour = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
  out->keyed = keyed == 1;
  if (out->keyed && out->colour == kKeyColour) {
    *error = "a keyed picture cannot be drawn in the key colour";
    return false;
  }
  std::getline(in >> std::ws, out->label);
  while (!out->label.empty() && (out->label.back() == '\r' || out->label.back() == ' ')) out->label.pop_back();
  return true;
}

// The whole list; false with "line N: why" at the first bad line.
inline bool ParseList(const std::string& text, std::vector<PictureEntry>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    PictureEntry entry;
    std::string why;
    if (!ParseLine(line, &entry, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    out->push_back(entry);
  }
  return true;
}

class Painter {
 public:
  Painter(uint32_t* pixels, int width, int height, int pitch)
      : pixels_(pixels), width_(width), height_(height), pitch_(pitch) {}

  void Fill(int x0, int y0, int x1, int y1, uint32_t colour) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > width_) x1 = width_;
    if (y1 > height_) y1 = height_;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) pixels_[static_cast<size_t>(y) * static_cast<size_t>(pitch_) + x] = colour;
  }

  void Frame(int x0, int y0, int x1, int y1, int thickness, uint32_t colour) {
    Fill(x0, y0, x1, y0 + thickness, colour);
    Fill(x0, y1 - thickness, x1, y1, colour);
    Fill(x0, y0, x0 + thickness, y1, colour);
    Fill(x1 - thickness, y0, x1, y1, colour);
  }

  static int TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
  }

  void Text(int x, int y, const std::string& text, int scale, uint32_t colour) {
    for (char c : text) {
      const Glyph& g = GlyphFor(c);
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g.rows[row] & (0x10 >> col))
            Fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour);
      x += 6 * scale;
    }
  }

  // The largest scale (up to maxScale) at which text fits in width x height;
  // 0 when it does not fit even at 1.
  static int FitScale(const std::string& text, int width, int height, int maxScale) {
    for (int scale = maxScale; scale >= 1; --scale) {
      if (TextWidth(text, scale) <= width && 7 * scale <= height) return scale;
    }
    return 0;
  }

  // Cuts text until it fits at scale 1.
  static std::string FitText(std::string text, int width) {
    while (!text.empty() && TextWidth(text, 1) > width) text.pop_back();
    return text;
  }

 private:
  uint32_t* pixels_;
  int width_;
  int height_;
  int pitch_;
};

inline uint32_t Darker(uint32_t c) {
  return ((c >> 16 & 0xFF) * 5 / 8) << 16 | ((c >> 8 & 0xFF) * 5 / 8) << 8 | (c & 0xFF) * 5 / 8;
}

inline uint32_t InkFor(uint32_t c) {
  const uint32_t luma = ((c >> 16 & 0xFF) * 299 + (c >> 8 & 0xFF) * 587 + (c & 0xFF) * 114) / 1000;
  return luma > 140 ? 0x00000000u : 0x00FFFFFFu;
}

// Draws entry into pixels (entry.width x entry.height, rows pitch pixels apart):
// the colour with a darker frame, the label centred and the size below it.
// A keyed picture has the key colour around an inset panel.
inline void Draw(const PictureEntry& entry, uint32_t* pixels, int pitch) {
  Painter p(pixels, entry.width, entry.height, pitch);
  const int w = entry.width;
  const int h = entry.height;
  int x0 = 0, y0 = 0, x1 = w, y1 = h;
  if (entry.keyed) {
    p.Fill(0, 0, w, h, kKeyColour);
    const int inset = (w < h ? w : h) / 8;
    x0 = inset, y0 = inset, x1 = w - inset, y1 = h - inset;
  }
  p.Fill(x0, y0, x1, y1, entry.colour);
  const int border = (w < h ? w : h) >= 64 ? 2 : 1;
  if (x1 - x0 > 2 * border && y1 - y0 > 2 * border) p.Frame(x0, y0, x1, y1, border, Darker(entry.colour));

  const uint32_t ink = InkFor(entry.colour);
  const int roomW = x1 - x0 - 4 * border;
  const int roomH = y1 - y0 - 4 * border;
  if (roomW < 5 || roomH < 7) return;
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  std::string label = entry.label.empty() ? entry.name : entry.label;
  int scale = Painter::FitScale(label, roomW * 9 / 10, roomH / 2, 6);
  if (scale == 0) {
    label = Painter::FitText(label, roomW);
    scale = 1;
  }
  const int sizeScale = scale > 1 ? scale / 2 : 1;
  const bool withSize = 7 * scale + 4 * sizeScale + 7 * sizeScale <= roomH &&
                        Painter::TextWidth(size, sizeScale) <= roomW;
  const int blockH = 7 * scale + (withSize ? 4 * sizeScale + 7 * sizeScale : 0);
  const int top = y0 + (y1 - y0 - blockH) / 2;
  p.Text(x0 + (x1 - x0 - Painter::TextWidth(label, scale)) / 2, top, label, scale, ink);
  if (withSize) {
    p.Text(x0 + (x1 - x0 - Painter::TextWidth(size, sizeScale)) / 2, top + 7 * scale + 4 * sizeScale, size,
           sizeScale, ink);
  }
}

}  // namespace art
