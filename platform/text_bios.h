#pragma once
#include <cstdint>
#include <string_view>

#include "platform/text_screen.h"

namespace tvx::platform {

// The BIOS video services of the text-mode programs (setup and deluser) over the 80 x 25 text
// screen: mode set, cursor, character output with and without attribute, teletype and window
// scrolling, and the few compositions of them both programs use (a text at a position, a
// single-line frame). Writes are clipped to the screen; nothing wraps except the teletype.
class TextBios {
 public:
  explicit TextBios(TextScreen& screen) : s_(screen) {}

  // Video modes 2 and 3 are both 80 x 25 text: the screen blanked with attribute 7, cursor home.
  void SetMode(uint8_t mode);
  void SetCursor(int row, int col);
  int cursorRow() const { return s_.cursorRow; }
  int cursorCol() const { return s_.cursorCol; }

  // The character `count` times from the cursor with the attribute; the cursor stays.
  void WriteCharAttr(uint8_t ch, uint8_t attr, int count = 1);
  // The character `count` times from the cursor, keeping each cell's attribute; the cursor stays.
  void WriteChar(uint8_t ch, int count = 1);
  // The character at the cursor, which then advances (CR, LF and BS move it; BEL writes nothing).
  void Teletype(uint8_t ch);
  // Scrolls the window up by `lines`, filling with blanks of `attr`; 0 lines blanks it.
  void ScrollUp(int lines, int top, int left, int bottom, int right, uint8_t attr);
  void Blank(int top, int left, int bottom, int right, uint8_t attr) {
    ScrollUp(0, top, left, bottom, right, attr);
  }

  // The text from (row, col), keeping the attributes as the system's string output does; the
  // cursor ends after it.
  void WriteText(int row, int col, std::string_view text);
  // The same with every cell given `attr`.
  void WriteText(int row, int col, std::string_view text, uint8_t attr);

  // A single-line box standing on rows top and bottom and columns left and right, drawn with the
  // box characters of code page 437 and keeping the attributes.
  void DrawFrame(int top, int left, int bottom, int right);
  void DrawFrame(int top, int left, int bottom, int right, uint8_t attr);
  // The horizontal line of a frame across columns left to right of a row, keeping attributes.
  void HorizontalLine(int row, int left, int right);

  TextScreen& screen() { return s_; }

 private:
  void Put(int row, int col, uint8_t ch, int attr);  // attr < 0 keeps the cell's attribute
  void Frame(int top, int left, int bottom, int right, int attr);
  TextScreen& s_;
};

// The single-line box characters of code page 437.
namespace box {
inline constexpr uint8_t kHorizontal = 0xC4;
inline constexpr uint8_t kVertical = 0xB3;
inline constexpr uint8_t kTopLeft = 0xDA;
inline constexpr uint8_t kTopRight = 0xBF;
inline constexpr uint8_t kBottomLeft = 0xC0;
inline constexpr uint8_t kBottomRight = 0xD9;
}  // namespace box

}  // namespace tvx::platform
