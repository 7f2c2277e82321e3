#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvx::platform {

// The 80 x 25 text screen of setup and deluser: a character (code page 437) and an attribute per
// cell, and the cursor. The BIOS video services of those programs work on it; the front end
// shows it in the terminal, snapshots write it as UTF-8 text.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
  };

  void Reset(uint8_t attr = 0x07);  // mode set: blank screen, cursor home
  Cell& at(int row, int col) { return cells_[static_cast<size_t>(row) * kColumns + col]; }
  const Cell& at(int row, int col) const { return cells_[static_cast<size_t>(row) * kColumns + col]; }
  int cursorRow = 0;
  int cursorCol = 0;
  bool active = false;
  void Touch() { ++generation_; }
  uint64_t generation() const { return generation_; }

  // Scrolls the window rows top..bottom, columns left..right up by `lines` (0 blanks it), filling
  // with blanks of `attr`, as the BIOS window scroll does.
  void ScrollUp(int lines, int top, int left, int bottom, int right, uint8_t attr);
  // Writes a character at the cursor and advances it, with CR, LF, BS and BEL handled as the
  // BIOS teletype output does (BEL is not written; the caller beeps).
  void Teletype(uint8_t ch, uint8_t attr);

  // 25 lines of 80 characters each, code page 437 mapped to UTF-8.
  std::string ToUtf8() const;

 private:
  // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): constant, cannot overflow
  std::array<Cell, kColumns * kRows> cells_{};
  uint64_t generation_ = 0;
};

// Code page 437 character to its Unicode code point (0x00 maps to a blank).
char32_t Cp437ToUnicode(uint8_t c);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);
// Code page 437 text (the DOS program's names, codes and directories) as UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);
// The code page 437 byte of a Unicode code point, or 0 when it has none.
uint8_t UnicodeToCp437(char32_t cp);
// Decodes UTF-8 into code points; a stray byte stands for itself.
std::vector<char32_t> DecodeUtf8(const std::string& s);
// A line of host text (UTF-8) in code page 437 for the screen: a character it has no code for,
// and a control character, become "?".
std::string Utf8ToCp437Line(const std::string& s);

}  // namespace tvx::platform
