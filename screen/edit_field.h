#pragma once
// The line editor of every input field, and the XOR cursor marks.
#include <cstdint>

#include "screen/screen.h"

namespace tvx {

enum class EditResult { Accepted, Cancelled };

// The buffer must hold `maxLength` + 1 bytes; on acceptance the text is followed by "&".
EditResult EditField(Screen& s, int16_t x, int16_t y, uint8_t* buffer, uint8_t maxLength);
EditResult EditFieldAllowEmpty(Screen& s, int16_t x, int16_t y, uint8_t* buffer, uint8_t maxLength);
void DrawFieldCursor(Screen& s, int16_t x, int16_t y);
enum class CursorStep { Back, Forward };
void MoveFieldCursor(Screen& s, int16_t y, CursorStep direction);
void DrawCursorBar(Screen& s, int16_t x, int16_t y, int16_t height);

}  // namespace tvx
