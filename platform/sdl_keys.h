#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/key.h"

namespace tvx::platform {

// What a key press in the window means. Printable characters come from the text event that
// follows the key press (so keyboard layouts, dead keys and accented letters work); everything
// the BIOS reports with a control code or with character 0 is decided from the key press itself.
enum class SdlKeyAction : uint8_t {
  Ignore,            // a modifier or lock key on its own: changes nothing
  Key,               // `key` is the BIOS key
  Text,              // the character comes from the text event; `key.scan` is the key's scan code
  Swallow,           // a Ctrl/Alt combination the BIOS gives no code for: drop its text too
  Snapshot,          // F12: save a picture of the screen; the program never sees it
  ToggleFullScreen,  // F11 or Alt-Enter; the program never sees them either
};

struct SdlKeyResult {
  SdlKeyAction action = SdlKeyAction::Ignore;
  Key key;
  friend bool operator==(const SdlKeyResult&, const SdlKeyResult&) = default;
};

// The PC keyboard's scan code (set 1, as the BIOS reports it) of a physical key; 0 when the PC
// keyboard has no such key.
uint8_t PcScanOfSdlScancode(SDL_Scancode code);

// Translates a key press. Alt means the left Alt key: the right one is AltGr on the Italian and
// most European layouts and types characters there.
SdlKeyResult TranslateSdlKey(const SDL_Keysym& key);

// Appends the keys of a text event: each character as its code page 437 byte, with `scan`, the
// scan code of the key that typed it (0 when unknown: then the US-layout key of an ASCII
// character). Characters code page 437 does not have are dropped.
void AppendSdlText(std::string_view utf8, uint8_t scan, std::deque<Key>& keys);

}  // namespace tvx::platform
