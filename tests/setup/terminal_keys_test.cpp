// Terminal keys as the BIOS of the text-mode programs reports them.
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#ifndef NCURSES_WIDECHAR
// Defined before curses.h is read, because the header decides by this macro whether to declare its
// wide-character part.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace tvx::platform {
namespace {

TEST(TerminalKeys, TranslateToCharacterAndScanCode) {
  struct Case {
    // Holds either a curses KEY_ code or a Unicode code point. The two ranges overlap, KEY_UP
    // being 259, which is also U+0103, so `function` has to say which one is meant.
    uint32_t key;
    bool function;
    Key bios;
  };
  // Each pair is character, then scan code. The same number can differ by origin: plain 0x7F is
  // Backspace (0x08, 0x0E), while KEY_DC gives 0x7F with scan code 0x53.
  const Case cases[] = {
      {KEY_UP, true, {0x00, 0x48}},        {KEY_DOWN, true, {0x00, 0x50}},  {KEY_LEFT, true, {0x00, 0x4B}},
      {KEY_RIGHT, true, {0x00, 0x4D}},     {KEY_PPAGE, true, {0x00, 0x49}}, {KEY_NPAGE, true, {0x00, 0x51}},
      {KEY_F(1), true, {0x00, 0x3B}},      {KEY_F(10), true, {0x00, 0x44}}, {KEY_DC, true, {0x7F, 0x53}},
      {KEY_BACKSPACE, true, {0x08, 0x0E}}, {KEY_ENTER, true, {0x0D, 0x1C}}, {KEY_RESIZE, true, {0x00, 0x00}},
      {'\r', false, {0x0D, 0x1C}},         {'\n', false, {0x0D, 0x1C}},     {0x1B, false, {0x1B, 0x01}},
      {0x7F, false, {0x08, 0x0E}},         {0x08, false, {0x08, 0x0E}},     {'\t', false, {0x09, 0x0F}},
      {0x10, false, {0x10, 0x19}},  // Ctrl-P
      {'s', false, {'s', 0x1F}},           {'S', false, {'S', 0x1F}},       {'4', false, {'4', 0x05}},
      {' ', false, {' ', 0x39}},           {U'è', false, {0x8A, 0x00}},     {U'€', false, {0x00, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalKeyToBios(c.key, c.function), c.bios) << c.key << (c.function ? " (function key)" : "");
  }
  // Alt leaves the character 0 and reports only the position of the Q key, 0x10.
  EXPECT_EQ(AltKey('q'), (Key{0x00, 0x10}));
}

}  // namespace
}  // namespace tvx::platform
