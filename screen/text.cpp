// Characters and texts in the program's 8 x 14 font.
#include <array>

#include "screen/font8x14.h"
#include "screen/widgets.h"

namespace tvx {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;
constexpr uint8_t kTextEnd = '&';

const uint8_t* Glyph(uint8_t code) { return &kFont8x14[static_cast<size_t>(code) * kCellHeight]; }

// x of the next cell; a text never runs past the 16-bit range, it stops drawing there.
constexpr int32_t kLastCellX = INT16_MAX - kCellWidth;

}  // namespace

void DrawChar(Screen& s, uint8_t code, int16_t x, int16_t y) {
  s.DrawBitmap(x, y, kCellWidth, kCellHeight, Glyph(code));
}

int16_t EraseCharCell(Screen& s, int16_t x, int16_t y) {
  const int16_t cell = x - kCellWidth < 0 ? int16_t{0} : static_cast<int16_t>(x - kCellWidth);
  const uint8_t colour = s.CurrentColour;
  s.CurrentColour = s.BackgroundColour;
  DrawChar(s, 0, cell, y);  // glyph 0 is the solid block
  s.CurrentColour = colour;
  return cell;
}

void DrawWideChar(Screen& s, uint8_t code, int16_t x, int16_t y) {
  std::array<uint8_t, size_t{2} * kCellHeight> wide{};
  const uint8_t* glyph = Glyph(code);
  for (int row = 0; row < kCellHeight; ++row) {
    uint16_t bits = 0;
    for (int j = 0; j < 8; ++j) {
      if ((glyph[row] & (0x80 >> j)) != 0) bits |= static_cast<uint16_t>(0xC000 >> (2 * j));
    }
    wide[2 * static_cast<size_t>(row)] = static_cast<uint8_t>(bits >> 8);
    wide[2 * static_cast<size_t>(row) + 1] = static_cast<uint8_t>(bits & 0xFF);
  }
  s.DrawBitmap(x, y, 2 * kCellWidth, kCellHeight, wide.data());
}

size_t DrawText(Screen& s, std::string_view text, int16_t x, int16_t y) {
  s.CurrentColour = 15;
  int32_t cx = x;
  int32_t cy = y;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const auto code = static_cast<uint8_t>(text[i]);
    if (code == kTextEnd) break;
    // Carriage return and line feed draw nothing; they only move the pen.
    if (code == 0x0D) {
      cx = 0;
      continue;
    }
    if (code == 0x0A) {
      cy += 16;
      continue;
    }
    if (cx <= kLastCellX && cy <= INT16_MAX) {
      DrawChar(s, code == '|' ? uint8_t{' '} : code, static_cast<int16_t>(cx), static_cast<int16_t>(cy));
    }
    cx += kCellWidth;
  }
  return i;
}

void DrawTextLines(Screen& s, const TextBlock& block, int16_t x, int16_t y) {
  std::string_view rest = block.text;
  for (uint16_t k = 0; k < block.lines; ++k) {
    const size_t end = DrawText(s, rest, x, static_cast<int16_t>(y + kCellHeight * k));
    if (end >= rest.size()) break;  // the record has fewer lines than it says
    rest.remove_prefix(end + 1);
  }
}

int16_t TextWidth(std::string_view text) {
  const size_t end = text.find(static_cast<char>(kTextEnd));
  const size_t n = end == std::string_view::npos ? text.size() : end;
  return static_cast<int16_t>(n * kCellWidth);
}

}  // namespace tvx
