#pragma once
// Text in the program's 8 x 14 font and the data-driven widgets: text records, menus, panels,
// message boxes, clock and date boxes, number fields, title boxes.
//
// Texts are runs of code page 437 bytes ended by "&"; the "&" is not drawn.
#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace tvx {

// A text record: width in characters (informative), line count, the lines each ended by "&".
struct TextBlock {
  uint16_t width;
  uint16_t lines;
  std::string_view text;  // "line 1&line 2&..."
};

// A menu record: item count and the labels each ended by "&"; the first label's length sets the
// width of every item.
struct MenuBar {
  uint16_t count;
  std::string_view labels;
};

// Where the program's messages and questions stand, over the middle of the main frame.
inline constexpr Point kMessageOrigin{190, 100};
inline constexpr Point ClockPos{550, 2};
inline constexpr Point DatePos{460, 2};

void DrawChar(Screen& s, uint8_t code, int16_t x, int16_t y);
int16_t EraseCharCell(Screen& s, int16_t x, int16_t y);
void DrawWideChar(Screen& s, uint8_t code, int16_t x, int16_t y);
// Returns the index of the "&" in `text` (its length when it has none).
size_t DrawText(Screen& s, std::string_view text, int16_t x, int16_t y);
void DrawTextLines(Screen& s, const TextBlock& block, int16_t x, int16_t y);
void DrawPanel(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height);
void ClearArea(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height);
void DrawOutline(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height);
void SaveUnder(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height);
void RestoreUnder(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height);
void SaveMessageBoxArea(Screen& s, uint16_t lines, uint16_t widthChars);
void ShowMessageBox(Screen& s, const TextBlock& block, uint16_t lines, uint16_t widthChars);
void RestoreMessageBoxArea(Screen& s, uint16_t lines, uint16_t widthChars);
// The usual message: PanelOrigin set to `origin`, the screen saved under a box of `lines` lines
// and `widthChars` columns, the box shown, a key waited for, the screen restored. Returns the key,
// for the messages that ask a question.
platform::Key ShowMessage(Screen& s, Point origin, const TextBlock& block, uint16_t lines,
                          uint16_t widthChars);
// The same, the box as large as the text record says.
inline platform::Key ShowMessage(Screen& s, Point origin, const TextBlock& block) {
  return ShowMessage(s, origin, block, block.lines, block.width);
}
// A message box over whatever the screen shows, taken away again when it goes: it keeps its own
// copy of what was under it (SaveUnderBuffer may hold the screen under a box still open) and the
// drawing state it changes, so the screen and the drawing go on exactly as before it.
class OverlayBox {
 public:
  OverlayBox(Screen& s, Point origin, const TextBlock& block);
  ~OverlayBox();
  OverlayBox(const OverlayBox&) = delete;
  OverlayBox& operator=(const OverlayBox&) = delete;

 private:
  Screen& s_;
  Point origin_;
  int16_t width_;
  int16_t height_;
  std::vector<uint8_t> under_;
  Point panelOrigin_;
  uint8_t colour_;
  uint8_t writeMode_;
  uint8_t lineStyle_;
};
// Returns the index of the last item, which the menu loop keeps its highlight within.
uint16_t DrawMenu(Screen& s, const MenuBar& menu, int16_t centreX, int16_t topY);
void HighlightMenuItem(Screen& s, uint16_t item);
void HighlightMenuCell(Screen& s, uint16_t item, int16_t itemWidth);
// The step of every menu loop after a key: the highlight moves from `current` to `pending` when
// they differ, and `pending` becomes current.
void MoveMenuHighlight(Screen& s, uint16_t& current, uint16_t pending);
void DrawMenuInactive(Screen& s, int16_t centreX, int16_t topY, uint16_t itemCount);
void DrawClock(Screen& s, Point pos);
void DrawDate(Screen& s, Point pos);
struct Digits2 {
  uint8_t tens;
  uint8_t units;
};
Digits2 SplitTens(uint8_t value);
void DrawTwoDigits(Screen& s, uint8_t tens, uint8_t units, int16_t x, int16_t y);
void DrawTwoDigitsBlank(Screen& s, uint8_t tens, uint8_t units, int16_t x, int16_t y);
void DrawNumber3(Screen& s, uint16_t value, int16_t x, int16_t y);
void DrawWideNumber3(Screen& s, uint16_t value, int16_t x, int16_t y);
void DrawWideTwoDigits(Screen& s, uint8_t tens, uint8_t units, int16_t x, int16_t y);
struct Digits5 {
  char d[5];
};
Digits5 DecimalDigits5(uint16_t value);
void DrawNumber(Screen& s, uint16_t value, int16_t x, int16_t y);
void DrawFieldText(Screen& s, std::string_view text, int16_t x, int16_t y, int16_t width);
void DrawTitleBox(Screen& s, std::string_view text, int16_t x, int16_t y);
void DrawTitleBoxInactive(Screen& s, int16_t x, int16_t y);
int16_t TextWidth(std::string_view text);
void HighlightListRow(Screen& s, uint8_t row);
// Initialises the printer port and sends the bytes; the status is not examined.
void PrintBytes(Screen& s, const uint8_t* bytes, size_t count);
// The beep of a rejected key.
void Beep(Screen& s);

}  // namespace tvx
