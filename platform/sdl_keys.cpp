/*
 * Turns SDL keyboard input into the character and scan code pairs of a PC BIOS keyboard.
 * TranslateSdlKey sorts a key press: program commands and modifier keys come first, then keys
 * whose code is fixed by key and modifiers, then Ctrl and Alt letters, and what is left is marked
 * as text. For text the result carries only the scan code of the physical key, and AppendSdlText
 * decodes the UTF-8 characters and queues them with such a scan code. The tables are constant and
 * nothing is remembered between calls, so the caller carries the scan code from one step to the
 * other.
 */
#include "platform/sdl_keys.h"

#include <array>

#include "platform/text_screen.h"

namespace tvx::platform {
namespace {

struct ScanPair {
  SDL_Scancode sdl;
  // Must not be 0, since 0 in the finished table means that the key has no PC scan code.
  uint8_t pc;
};

// The physical keys of the PC keyboard (USB usage -> set-1 scan code). The keypad keys report
// the scan codes of their own block, as the BIOS does. One line group per block of keys.
// clang-format off
constexpr ScanPair kScanPairs[] = {
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_RETURN, scan::kEnter}, {SDL_SCANCODE_ESCAPE, scan::kEsc},
    {SDL_SCANCODE_BACKSPACE, scan::kBackspace}, {SDL_SCANCODE_TAB, scan::kTab},
    {SDL_SCANCODE_SPACE, scan::kSpace}, {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x85},
    {SDL_SCANCODE_F12, scan::kF12},
    {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_INSERT, scan::kIns}, {SDL_SCANCODE_HOME, scan::kHome}, {SDL_SCANCODE_PAGEUP, scan::kPgUp},
    {SDL_SCANCODE_DELETE, scan::kDel}, {SDL_SCANCODE_END, scan::kEnd}, {SDL_SCANCODE_PAGEDOWN, scan::kPgDn},
    {SDL_SCANCODE_RIGHT, scan::kRight}, {SDL_SCANCODE_LEFT, scan::kLeft}, {SDL_SCANCODE_DOWN, scan::kDown},
    {SDL_SCANCODE_UP, scan::kUp},
    {SDL_SCANCODE_KP_DIVIDE, 0x35}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_ENTER, scan::kEnter},
    {SDL_SCANCODE_KP_1, scan::kEnd}, {SDL_SCANCODE_KP_2, scan::kDown}, {SDL_SCANCODE_KP_3, scan::kPgDn},
    {SDL_SCANCODE_KP_4, scan::kLeft}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, scan::kRight},
    {SDL_SCANCODE_KP_7, scan::kHome}, {SDL_SCANCODE_KP_8, scan::kUp}, {SDL_SCANCODE_KP_9, scan::kPgUp},
    {SDL_SCANCODE_KP_0, scan::kIns}, {SDL_SCANCODE_KP_PERIOD, scan::kDel},
};
// clang-format on

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> MakeScanTable() {
  // Zero-filled first, so that each key missing from the pairs reads as 0.
  std::array<uint8_t, SDL_NUM_SCANCODES> t{};
  // Two SDL keys may share a PC code, as Enter and keypad Enter do, but an SDL key listed twice
  // would keep only its last code.
  for (const ScanPair& p : kScanPairs) t[p.sdl] = p.pc;
  return t;
}

// Built at compile time, so a lookup is a single index and does not search the pairs.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> kScanTable = MakeScanTable();

// The keys the BIOS reports with character 0 (or, for Del, 0x7F as the line editors expect),
// with the codes it gives them under Ctrl; 0 where Ctrl gives nothing of its own.
struct ExtendedKey {
  SDL_Scancode sdl;
  Key plain;
  uint8_t ctrlScan;
};

constexpr ExtendedKey kExtended[] = {
    {SDL_SCANCODE_UP, {0x00, scan::kUp}, 0},          {SDL_SCANCODE_DOWN, {0x00, scan::kDown}, 0},
    {SDL_SCANCODE_LEFT, {0x00, scan::kLeft}, 0x73},   {SDL_SCANCODE_RIGHT, {0x00, scan::kRight}, 0x74},
    {SDL_SCANCODE_HOME, {0x00, scan::kHome}, 0x77},   {SDL_SCANCODE_END, {0x00, scan::kEnd}, 0x75},
    {SDL_SCANCODE_PAGEUP, {0x00, scan::kPgUp}, 0x84}, {SDL_SCANCODE_PAGEDOWN, {0x00, scan::kPgDn}, 0x76},
    {SDL_SCANCODE_INSERT, {0x00, scan::kIns}, 0},     {SDL_SCANCODE_DELETE, {0x7F, scan::kDel}, 0},
};

// The keypad's navigation keys while Num Lock is off.
constexpr ExtendedKey kKeypad[] = {
    {SDL_SCANCODE_KP_8, {0x00, scan::kUp}, 0},      {SDL_SCANCODE_KP_2, {0x00, scan::kDown}, 0},
    {SDL_SCANCODE_KP_4, {0x00, scan::kLeft}, 0x73}, {SDL_SCANCODE_KP_6, {0x00, scan::kRight}, 0x74},
    {SDL_SCANCODE_KP_7, {0x00, scan::kHome}, 0x77}, {SDL_SCANCODE_KP_1, {0x00, scan::kEnd}, 0x75},
    {SDL_SCANCODE_KP_9, {0x00, scan::kPgUp}, 0x84}, {SDL_SCANCODE_KP_3, {0x00, scan::kPgDn}, 0x76},
    {SDL_SCANCODE_KP_0, {0x00, scan::kIns}, 0},     {SDL_SCANCODE_KP_PERIOD, {0x7F, scan::kDel}, 0},
};

// Keys that only change the state of others. TranslateSdlKey needs them apart, because a lone Ctrl
// would otherwise reach its Ctrl branch and be swallowed as a non-letter.
bool IsModifierOrLock(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

constexpr SdlKeyResult Produce(Key k) { return {SdlKeyAction::Key, k}; }
constexpr SdlKeyResult Swallow() { return {SdlKeyAction::Swallow, {}}; }

// Alt is tested before Ctrl, so Ctrl-Alt is swallowed too. Shift plays no part. Ctrl-Left gives
// character 0 with scan 0x73, while Ctrl-Up, whose ctrlScan is 0, gives no key.
SdlKeyResult FromExtended(const ExtendedKey& e, bool ctrl, bool alt) {
  if (alt) return Swallow();
  if (ctrl) return e.ctrlScan != 0 ? Produce(Key{0x00, e.ctrlScan}) : Swallow();
  return Produce(e.plain);
}

}  // namespace

uint8_t PcScanOfSdlScancode(SDL_Scancode code) {
  // The range check comes before the index, so a code outside the table gives 0, the same answer
  // as for an unlisted key.
  return code >= 0 && code < SDL_NUM_SCANCODES ? kScanTable[code] : 0;
}

SdlKeyResult TranslateSdlKey(const SDL_Keysym& k) {
  const SDL_Scancode sc = k.scancode;
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  // Only the left Alt counts. The right one is AltGr on many layouts and, by itself, must leave
  // its keys to the text path so that they can type characters.
  const bool alt = (k.mod & KMOD_LALT) != 0;
  const bool shift = (k.mod & KMOD_SHIFT) != 0;
  const bool numLock = (k.mod & KMOD_NUM) != 0;

  // F12 and F11 are taken before the modifiers are looked at, so they act the same with Ctrl, Alt
  // or Shift held.
  if (sc == SDL_SCANCODE_F12) return {SdlKeyAction::Snapshot, {}};
  if (sc == SDL_SCANCODE_F11) return {SdlKeyAction::ToggleFullScreen, {}};
  if (IsModifierOrLock(sc)) return {};

  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (alt) return {SdlKeyAction::ToggleFullScreen, {}};
      // Ctrl-Enter gives line feed and plain Enter carriage return; both Enter keys share one scan
      // code.
      return Produce(Key{ctrl ? uint8_t{0x0A} : uint8_t{0x0D}, scan::kEnter});
    case SDL_SCANCODE_ESCAPE:
      return alt ? Swallow() : Produce(Key{0x1B, scan::kEsc});
    case SDL_SCANCODE_BACKSPACE:
      if (alt) return Swallow();
      return Produce(Key{ctrl ? uint8_t{0x7F} : uint8_t{0x08}, scan::kBackspace});
    case SDL_SCANCODE_TAB:
      if (alt || ctrl) return Swallow();
      // Shift-Tab has no character of its own and is told from Tab by character 0 with the same
      // scan code.
      return Produce(Key{shift ? uint8_t{0x00} : uint8_t{0x09}, scan::kTab});
    default:
      break;
  }

  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    // Relies on SDL numbering F1 to F10 consecutively. For Shift-F3, n is 2 and the scan code is
    // 0x54 + 2 = 0x56.
    const uint8_t n = static_cast<uint8_t>(sc - SDL_SCANCODE_F1);
    // F1-F10 from 0x3B, then the same ten under Shift (0x54), Ctrl (0x5E) and Alt (0x68).
    const uint8_t base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Produce(Key{0x00, static_cast<uint8_t>(base + n)});
  }
  for (const ExtendedKey& e : kExtended) {
    if (e.sdl == sc) return FromExtended(e, ctrl, alt);
  }
  // With Num Lock on, the keypad digits skip this block and, without Ctrl or Alt, end as text.
  if (!numLock) {
    for (const ExtendedKey& e : kKeypad) {
      if (e.sdl == sc) return FromExtended(e, ctrl, alt);
    }
    // The middle key has no navigation meaning, and without this line a plain press would fall
    // through to the text result.
    if (sc == SDL_SCANCODE_KP_5) return Swallow();
  }

  const SDL_Keycode sym = k.sym;
  // Judged by the layout's keycode and not by the physical key: on a French layout the key at the
  // US Q position counts as A, so Ctrl gives 'a' - 'a' + 1 = 1.
  const bool letter = sym >= SDLK_a && sym <= SDLK_z;
  if (ctrl && alt) return Swallow();
  if (ctrl || alt) {
    if (!letter) return Swallow();
    // The letter as the layout names it, at its key of the PC keyboard, so that Ctrl-P and
    // Alt-Q mean the letters P and Q whatever the layout.
    const uint8_t lower = static_cast<uint8_t>(sym);
    const uint8_t letterScan = KeyFromChar(lower).scan;
    return Produce(Key{ctrl ? static_cast<uint8_t>(lower - 'a' + 1) : uint8_t{0x00}, letterScan});
  }
  // The character stays 0 because the layout, Shift and dead keys decide it; only the physical key
  // is known here.
  return {SdlKeyAction::Text, Key{0x00, PcScanOfSdlScancode(sc)}};
}

// Appends to keys without clearing it. A nonzero scan is given to every character of the string;
// with 0, each character gets the scan code KeyFromChar finds for it.
void AppendSdlText(std::string_view utf8, uint8_t scan, std::deque<Key>& keys) {
  size_t i = 0;
  while (i < utf8.size()) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    int length = 1;
    char32_t cp = b;
    if (b >= 0xF0) {
      length = 4;
      cp = b & 0x07;
    } else if (b >= 0xE0) {
      length = 3;
      cp = b & 0x0F;
    } else if (b >= 0xC0) {
      length = 2;
      cp = b & 0x1F;
    } else if (b >= 0x80) {
      cp = 0;  // a stray continuation byte
    }
    // Tells a stray continuation byte, whose cp was set to 0 above, from a real zero byte, which
    // is valid.
    bool valid = cp != 0 || b == 0;
    for (int j = 1; j < length; ++j) {
      const size_t at = i + static_cast<size_t>(j);
      // Past the end of the string a 0 is read instead, which is no continuation byte, so a
      // cut-off sequence ends as invalid without reading out of bounds.
      const uint8_t c = at < utf8.size() ? static_cast<uint8_t>(utf8[at]) : 0;
      if ((c & 0xC0) != 0x80) {
        valid = false;
        // Skips only the bytes accepted so far, so the offending byte is decoded afresh. In C3 41
        // the C3 is dropped and the 41 still gives 'A'.
        length = j;
        break;
      }
      // Each continuation byte adds six bits: C3 A9 starts with 0x03 and becomes (0x03 << 6) |
      // 0x29 = 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Comes before both continue statements, and length is at least 1, so the loop always
    // advances.
    i += static_cast<size_t>(length);
    if (!valid) continue;
    const uint8_t ch = UnicodeToCp437(cp);
    // A character mapped to 0 adds no key, and the rest of the string is still processed.
    if (ch == 0) continue;
    keys.push_back(Key{ch, scan != 0 ? scan : KeyFromChar(ch).scan});
  }
}

}  // namespace tvx::platform
