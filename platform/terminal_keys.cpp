/*
 * Turns the keys ncurses delivers into pairs of BIOS code and scan code. TerminalKeyToBios picks
 * the mapping by its flag, since one number can be a KEY_* code or a character, and AltKey keeps
 * only the scan code. An empty Key answers for input that has no mapping.
 */
#include "platform/terminal_keys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "platform/text_screen.h"

namespace tvx::platform {
namespace {

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF11 = 0x85;

Key FunctionKey(uint32_t k) {
  switch (k) {
    case KEY_UP:
      return {0x00, scan::kUp};
    case KEY_DOWN:
      return {0x00, scan::kDown};
    case KEY_LEFT:
      return {0x00, scan::kLeft};
    case KEY_RIGHT:
      return {0x00, scan::kRight};
    case KEY_PPAGE:
      return {0x00, scan::kPgUp};
    case KEY_NPAGE:
      return {0x00, scan::kPgDn};
    case KEY_HOME:
      return {0x00, scan::kHome};
    case KEY_END:
      return {0x00, scan::kEnd};
    case KEY_IC:
      return {0x00, scan::kIns};
    case KEY_DC:
      return {0x7F, scan::kDel};
    case KEY_BACKSPACE:
      return {0x08, scan::kBackspace};
    case KEY_ENTER:
      return {0x0D, scan::kEnter};
    case KEY_BTAB:
      return {0x00, scan::kTab};
    default:
      break;
  }
  // F1 to F10 have consecutive scan codes, so the offset from KEY_F(1) is added: F3 gives 0x3B + 2
  // = 0x3D. F11 and F12 lie outside that run.
  if (k >= static_cast<uint32_t>(KEY_F(1)) && k <= static_cast<uint32_t>(KEY_F(10))) {
    return {0x00, static_cast<uint8_t>(kScanF1 + (k - KEY_F(1)))};
  }
  if (k == static_cast<uint32_t>(KEY_F(11))) return {0x00, kScanF11};
  if (k == static_cast<uint32_t>(KEY_F(12))) return {0x00, scan::kF12};
  return {};
}

Key CharacterKey(uint32_t ch) {
  switch (ch) {
    case '\r':
    case '\n':
      return {0x0D, scan::kEnter};
    case 0x1B:
      return {0x1B, scan::kEsc};
    case 0x08:
    case 0x7F:
      return {0x08, scan::kBackspace};
    case '\t':
      return {0x09, scan::kTab};
    default:
      break;
  }
  // The letter is rebuilt only to borrow its scan code: 3 looks up 'c' but keeps code 3. Codes 8,
  // 9, 10 and 13 were already taken by the switch.
  if (ch >= 1 && ch <= 26) {
    const Key letter = KeyFromChar(static_cast<uint8_t>('a' + ch - 1));
    return {static_cast<uint8_t>(ch), letter.scan};
  }
  if (ch < 0x20) return {};
  if (ch < 0x7F) return KeyFromChar(static_cast<uint8_t>(ch));
  // These characters carry no scan code: 0xE9 gives code 0x82 with scan 0.
  const uint8_t cp = UnicodeToCp437(static_cast<char32_t>(ch));
  return cp != 0 ? Key{cp, 0} : Key{};
}

}  // namespace

Key TerminalKeyToBios(uint32_t key, bool functionKey) {
  return functionKey ? FunctionKey(key) : CharacterKey(key);
}

Key AltKey(uint32_t ch) {
  if (ch < 0x20 || ch >= 0x7F) return {};
  return {0x00, KeyFromChar(static_cast<uint8_t>(ch)).scan};
}

}  // namespace tvx::platform
