/*
 * Builds the code and scan code pair of a key, either from one character or from a name.
 * KeyFromName tries the fixed table, then the Ctrl- and Alt- prefixes, then a single character,
 * and leaves `out` untouched when it returns false.
 */
#include "platform/key.h"

#include <cctype>
#include <cstring>

namespace tvx::platform {
namespace {

// Scan codes of the main block by ASCII character (US layout), 0 when unknown.
uint8_t ScanOfChar(uint8_t c) {
  static constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2B};
  static constexpr const char* kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; kRows[r][i] != 0; ++i) {
      // Both strings of a row run in parallel, so a shifted character shares its key's scan code:
      // 'd' and 'D' sit at index 2 of the third row, giving 0x1E + 2 = 0x20.
      if (kRows[r][i] == static_cast<char>(c) || kShifted[r][i] == static_cast<char>(c)) {
        return static_cast<uint8_t>(kFirst[r] + i);
      }
    }
  }
  if (c == ' ') return scan::kSpace;
  return 0;
}

struct Named {
  const char* name;
  Key key;
};

constexpr Named kNamed[] = {
    {"Enter", {0x0D, scan::kEnter}},
    {"Esc", {0x1B, scan::kEsc}},
    {"F1", {0x00, scan::kF1}},
    {"F2", {0x00, 0x3C}},
    {"F10", {0x00, 0x44}},
    {"Up", {0x00, scan::kUp}},
    {"Down", {0x00, scan::kDown}},
    {"Left", {0x00, scan::kLeft}},
    {"Right", {0x00, scan::kRight}},
    {"PgUp", {0x00, scan::kPgUp}},
    {"PgDn", {0x00, scan::kPgDn}},
    {"Home", {0x00, scan::kHome}},
    {"End", {0x00, scan::kEnd}},
    {"Ins", {0x00, scan::kIns}},
    {"Backspace", {0x08, scan::kBackspace}},
    {"Del", {0x7F, scan::kDel}},
    {"Tab", {0x09, scan::kTab}},
    {"Space", {0x20, scan::kSpace}},
    {"Ctrl-Enter", {0x0A, scan::kEnter}},
};

}  // namespace

// A character outside the layout keeps its code and gets scan code 0.
Key KeyFromChar(uint8_t c) { return Key{c, ScanOfChar(c)}; }

bool KeyFromName(const char* name, Key* out) {
  // The table must come first: the prefix rule below accepts just one letter and would refuse
  // "Ctrl-Enter".
  for (const Named& n : kNamed) {
    if (std::strcmp(n.name, name) == 0) {
      *out = n.key;
      return true;
    }
  }
  // Ctrl-letter gives the control code with the letter's scan code; Alt-letter gives code 0.
  if ((std::strncmp(name, "Ctrl-", 5) == 0 || std::strncmp(name, "Alt-", 4) == 0)) {
    const bool ctrl = name[0] == 'C';
    const char* rest = name + (ctrl ? 5 : 4);
    if (std::strlen(rest) == 1 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
      const uint8_t lower = static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(rest[0])));
      out->scan = ScanOfChar(lower);
      // "Ctrl-C" and "Ctrl-c" both give code 3 with scan code 0x2E; "Alt-c" gives code 0 with the
      // same scan code.
      out->code = ctrl ? static_cast<uint8_t>(lower - 'a' + 1) : 0;
      return true;
    }
    return false;
  }
  if (std::strlen(name) == 1) {
    *out = KeyFromChar(static_cast<uint8_t>(name[0]));
    return true;
  }
  return false;
}

}  // namespace tvx::platform
