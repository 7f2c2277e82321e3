// The line editor of every input field and the XOR cursor marks.
#include "screen/edit_field.h"

#include "screen/widgets.h"

namespace tvx {

namespace {

constexpr uint8_t kHighlight = 7;
constexpr uint8_t kWhite = 15;
constexpr uint8_t kTextEnd = '&';

// The mark under a cell: 9 pixels, 12 below the cell's top, XOR in colour 7.
void ToggleCursorMark(Screen& s, int16_t x, int16_t y) {
  s.CurrentColour = kHighlight;
  s.WriteMode = kXor;
  s.DrawLine(x, static_cast<int16_t>(y + 12), static_cast<int16_t>(x + 8), static_cast<int16_t>(y + 12));
  s.WriteMode = kReplace;
}

EditResult Edit(Screen& s, int16_t x, int16_t y, uint8_t* buffer, uint8_t maxLength, bool allowEmpty) {
  if (buffer == nullptr) return EditResult::Cancelled;
  DrawFieldCursor(s, x, y);
  uint8_t count = 0;
  uint8_t* store = buffer;
  for (;;) {
    const uint8_t code = s.console().WaitKey().code;
    switch (code) {
      case 0x00:  // an extended key: arrows, function keys and the like
      case 0x0A:  // Ctrl-Enter
        Beep(s);
        continue;
      case 0x7F:  // DEL: a character of its own only where an empty entry is allowed
        if (!allowEmpty) {
          Beep(s);
          continue;
        }
        break;
      case 0x1B:  // what was typed stays on the screen and in the buffer, without "&"
        return EditResult::Cancelled;
      case 0x08:
        if (count == 0) continue;
        --count;
        --store;
        EraseCharCell(s, s.FieldCursorX, y);
        MoveFieldCursor(s, y, CursorStep::Back);
        continue;
      case 0x0D:
        if (count == 0 && !allowEmpty) {
          Beep(s);
          continue;
        }
        *store = kTextEnd;
        return EditResult::Accepted;
      default:
        break;
    }
    // Any other code is a character of the text; a full field ignores it without a beep.
    if (count == maxLength) continue;
    *store++ = code;
    ++count;
    MoveFieldCursor(s, y, CursorStep::Forward);
    const int16_t cell = EraseCharCell(s, s.FieldCursorX, y);
    s.CurrentColour = kWhite;
    DrawChar(s, code, cell, y);
  }
}

}  // namespace

EditResult EditField(Screen& s, int16_t x, int16_t y, uint8_t* buffer, uint8_t maxLength) {
  return Edit(s, x, y, buffer, maxLength, false);
}

EditResult EditFieldAllowEmpty(Screen& s, int16_t x, int16_t y, uint8_t* buffer, uint8_t maxLength) {
  return Edit(s, x, y, buffer, maxLength, true);
}

void DrawFieldCursor(Screen& s, int16_t x, int16_t y) {
  s.FieldCursorX = x;
  ToggleCursorMark(s, x, y);
}

void MoveFieldCursor(Screen& s, int16_t y, CursorStep direction) {
  ToggleCursorMark(s, s.FieldCursorX, y);
  s.FieldCursorX = static_cast<int16_t>(s.FieldCursorX + (direction == CursorStep::Back ? -8 : 8));
  ToggleCursorMark(s, s.FieldCursorX, y);
}

void DrawCursorBar(Screen& s, int16_t x, int16_t y, int16_t height) {
  s.CurrentColour = kHighlight;
  s.WriteMode = kXor;
  s.DrawLine(x, y, x, static_cast<int16_t>(y + height));
  s.WriteMode = kReplace;
}

}  // namespace tvx
