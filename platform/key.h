#pragma once
#include <cstdint>

namespace tvx::platform {

// A key as the PC BIOS reports it: the character code (0 for extended keys such as arrows and
// function keys) and the keyboard scan code.
struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Scan codes the program tests by name.
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kQ = 0x10;
inline constexpr uint8_t kR = 0x13;
inline constexpr uint8_t kT = 0x14;
inline constexpr uint8_t kU = 0x16;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kP = 0x19;
inline constexpr uint8_t kS = 0x1F;
inline constexpr uint8_t kZ = 0x2C;
inline constexpr uint8_t kM = 0x32;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;
inline constexpr uint8_t kF12 = 0x86;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
}  // namespace scan

// The character code of Ctrl-P, the print key of every menu; its scan code is that of P.
inline constexpr uint8_t kCtrlPCode = 0x10;

// Translates a key name of the script language ("Enter", "Ctrl-P", "a", ...) to its BIOS key.
// Returns false for an unknown name.
bool KeyFromName(const char* name, Key* out);

// The BIOS key of a printable code page 437 character typed without modifiers.
Key KeyFromChar(uint8_t cp437);

}  // namespace tvx::platform
