/*
 * Carries out BIOS-style video calls on a TextScreen that it references but does not own. Text,
 * repeated characters and frames all go through Put, which drops cells outside the screen, so
 * callers may pass positions that run over an edge. Put does not raise the screen's generation
 * count; the drawing methods do that once, after their last cell.
 */
#include "platform/text_bios.h"

namespace tvx::platform {
namespace {

bool OnScreen(int row, int col) {
  return row >= 0 && row < TextScreen::kRows && col >= 0 && col < TextScreen::kColumns;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void TextBios::SetMode(uint8_t) { s_.Reset(0x07); }

// Positions are clamped, not rejected, because the screen's teletype indexes the cursor cell
// without a range check.
void TextBios::SetCursor(int row, int col) {
  s_.cursorRow = Clamp(row, 0, TextScreen::kRows - 1);
  s_.cursorCol = Clamp(col, 0, TextScreen::kColumns - 1);
  s_.Touch();
}

// attr is an int so that -1 can mean "keep" while 0 to 255 all remain usable attributes.
void TextBios::Put(int row, int col, uint8_t ch, int attr) {
  if (!OnScreen(row, col)) return;
  TextScreen::Cell& cell = s_.at(row, col);
  cell.ch = ch;
  if (attr >= 0) cell.attr = static_cast<uint8_t>(attr);
}

void TextBios::WriteCharAttr(uint8_t ch, uint8_t attr, int count) {
  // The cursor is only read here. From column 78 a count of 5 fills columns 78 and 79 and drops
  // the rest; a count of 0 or less writes nothing.
  for (int i = 0; i < count; ++i) Put(s_.cursorRow, s_.cursorCol + i, ch, attr);
  s_.Touch();
}

void TextBios::WriteChar(uint8_t ch, int count) {
  for (int i = 0; i < count; ++i) Put(s_.cursorRow, s_.cursorCol + i, ch, -1);
  s_.Touch();
}

void TextBios::Teletype(uint8_t ch) {
  // The teletype keeps the attribute of the cell it writes; the fill attribute only matters
  // when it scrolls the whole screen.
  s_.Teletype(ch, 0x07);
}

void TextBios::ScrollUp(int lines, int top, int left, int bottom, int right, uint8_t attr) {
  s_.ScrollUp(lines, top, left, bottom, right, attr);
}

void TextBios::WriteText(int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    Put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), -1);
  // SetCursor also marks the screen changed. Ten characters from column 75 show five and leave the
  // cursor at column 79.
  SetCursor(row, col + static_cast<int>(text.size()));
}

void TextBios::WriteText(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    Put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
  SetCursor(row, col + static_cast<int>(text.size()));
}

void TextBios::Frame(int top, int left, int bottom, int right, int attr) {
  // The edges stop one cell short of the corners, which are written last.
  for (int c = left + 1; c < right; ++c) {
    Put(top, c, box::kHorizontal, attr);
    Put(bottom, c, box::kHorizontal, attr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    Put(r, left, box::kVertical, attr);
    Put(r, right, box::kVertical, attr);
  }
  Put(top, left, box::kTopLeft, attr);
  Put(top, right, box::kTopRight, attr);
  Put(bottom, left, box::kBottomLeft, attr);
  Put(bottom, right, box::kBottomRight, attr);
  s_.Touch();
}

void TextBios::DrawFrame(int top, int left, int bottom, int right) { Frame(top, left, bottom, right, -1); }

void TextBios::DrawFrame(int top, int left, int bottom, int right, uint8_t attr) {
  Frame(top, left, bottom, right, attr);
}

void TextBios::HorizontalLine(int row, int left, int right) {
  for (int c = left; c <= right; ++c) Put(row, c, box::kHorizontal, -1);
  s_.Touch();
}

}  // namespace tvx::platform
