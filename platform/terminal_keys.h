#pragma once
#include <cstdint>

#include "platform/key.h"

namespace tvx::platform {

// The BIOS key of a key as ncurses reports it: a function key (a KEY_* code, `functionKey` set)
// or a character (a Unicode code point). Arrows and function keys have code 0 and their scan
// code, Enter is 0x0D/0x1C, Esc 0x1B/0x01, Backspace (however the terminal sends it) 0x08/0x0E,
// Ctrl-letter the control code with the letter's scan code, and a character of code page 437
// its byte. A key with neither code nor scan (KEY_RESIZE, a character code page 437 lacks) has
// no BIOS meaning and is dropped by the caller.
Key TerminalKeyToBios(uint32_t key, bool functionKey);

// Alt with a printable ASCII character (terminals send Esc, then the character): code 0 and the
// character's scan code.
Key AltKey(uint32_t ch);

}  // namespace tvx::platform
