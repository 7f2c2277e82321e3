/*
 * Checks how SDL keyboard input turns into BIOS key codes. A press goes through TranslateSdlKey,
 * which either gives the finished key, asks for an action of the window, or answers Text with a
 * scan code alone. In the Text case the character comes separately as UTF-8, and AppendSdlText
 * joins it to that scan code. The tables cover both halves, and a further test holds the first
 * half to the key names that scripts use.
 */
#include "platform/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>

using tvx::platform::AppendSdlText;
using tvx::platform::Key;
using tvx::platform::KeyFromName;
using tvx::platform::SdlKeyAction;
using tvx::platform::SdlKeyResult;
using tvx::platform::TranslateSdlKey;

namespace {

// The scancode is the position of the key on the keyboard and the keycode is what the layout puts
// there. Both are given so that a case can make them disagree.
SDL_Keysym Press(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.scancode = sc;
  k.sym = sym;
  k.mod = mod;
  return k;
}

// For presses that are complete by themselves, with no text to wait for.
SdlKeyResult Produces(uint8_t code, uint8_t scan) { return {SdlKeyAction::Key, Key{code, scan}}; }

// The key is compared whatever the action is, so a case that produces no key must still get an
// empty one back.
struct KeyCase {
  const char* what;
  SDL_Keysym press;
  SdlKeyResult want;
};

}  // namespace

TEST(SdlKeys, KeyPressesHaveTheirBiosCodes) {
  // Ctrl with a letter gives its low five bits: Q is 0x51, so the code is 0x11. Left Alt gives
  // code 0 with the letter's scan code, while right Alt is left to the layout, which needs it to
  // type characters. In the AZERTY case the scancode is that of A but the keycode is q, and even
  // the scan code expected is 0x10, the one of Q.
  const KeyCase cases[] = {
      {"Enter", Press(SDL_SCANCODE_RETURN, SDLK_RETURN), Produces(0x0D, 0x1C)},
      {"keypad Enter", Press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), Produces(0x0D, 0x1C)},
      {"Ctrl-Enter", Press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL), Produces(0x0A, 0x1C)},
      {"Esc", Press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), Produces(0x1B, 0x01)},
      {"Backspace", Press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), Produces(0x08, 0x0E)},
      {"Tab", Press(SDL_SCANCODE_TAB, SDLK_TAB), Produces(0x09, 0x0F)},
      {"Shift-Tab", Press(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), Produces(0x00, 0x0F)},
      {"Del", Press(SDL_SCANCODE_DELETE, SDLK_DELETE), Produces(0x7F, 0x53)},
      {"Ins", Press(SDL_SCANCODE_INSERT, SDLK_INSERT), Produces(0x00, 0x52)},
      {"Up", Press(SDL_SCANCODE_UP, SDLK_UP), Produces(0x00, 0x48)},
      {"Down", Press(SDL_SCANCODE_DOWN, SDLK_DOWN), Produces(0x00, 0x50)},
      {"Left", Press(SDL_SCANCODE_LEFT, SDLK_LEFT), Produces(0x00, 0x4B)},
      {"Right", Press(SDL_SCANCODE_RIGHT, SDLK_RIGHT), Produces(0x00, 0x4D)},
      {"Home", Press(SDL_SCANCODE_HOME, SDLK_HOME), Produces(0x00, 0x47)},
      {"End", Press(SDL_SCANCODE_END, SDLK_END), Produces(0x00, 0x4F)},
      {"PgUp", Press(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), Produces(0x00, 0x49)},
      {"PgDn", Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), Produces(0x00, 0x51)},
      {"Ctrl-PgUp", Press(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_RCTRL), Produces(0x00, 0x84)},
      {"F1", Press(SDL_SCANCODE_F1, SDLK_F1), Produces(0x00, 0x3B)},
      {"F10", Press(SDL_SCANCODE_F10, SDLK_F10), Produces(0x00, 0x44)},
      {"Shift-F1", Press(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT), Produces(0x00, 0x54)},
      {"Alt-F10", Press(SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT), Produces(0x00, 0x71)},
      {"Ctrl-P", Press(SDL_SCANCODE_P, SDLK_p, KMOD_LCTRL), Produces(0x10, 0x19)},
      {"Ctrl-Shift-Q", Press(SDL_SCANCODE_Q, SDLK_q, KMOD_RCTRL | KMOD_LSHIFT), Produces(0x11, 0x10)},
      {"Alt-Q", Press(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT), Produces(0x00, 0x10)},
      // On a layout that moves the letters the letter counts, not the key it sits on.
      {"Ctrl-Q on AZERTY", Press(SDL_SCANCODE_A, SDLK_q, KMOD_LCTRL), Produces(0x11, 0x10)},
      {"keypad 8, Num Lock off", Press(SDL_SCANCODE_KP_8, SDLK_KP_8), Produces(0x00, 0x48)},
      {"keypad . , Num Lock off", Press(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), Produces(0x7F, 0x53)},
      {"keypad 8, Num Lock on",
       Press(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM),
       {SdlKeyAction::Text, Key{0, 0x48}}},
      {"letter: its text follows", Press(SDL_SCANCODE_A, SDLK_a), {SdlKeyAction::Text, Key{0, 0x1E}}},
      {"Shift-letter", Press(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), {SdlKeyAction::Text, Key{0, 0x1E}}},
      {"Space", Press(SDL_SCANCODE_SPACE, SDLK_SPACE), {SdlKeyAction::Text, Key{0, 0x39}}},
      {"AltGr types (right Alt)",
       Press(SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_RALT),
       {SdlKeyAction::Text, Key{0, 0x27}}},
      {"Ctrl-digit has no code", Press(SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL), {SdlKeyAction::Swallow, {}}},
      {"Ctrl-Alt-letter", Press(SDL_SCANCODE_P, SDLK_p, KMOD_LCTRL | KMOD_LALT), {SdlKeyAction::Swallow, {}}},
      {"Shift alone", Press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), {SdlKeyAction::Ignore, {}}},
      {"F12", Press(SDL_SCANCODE_F12, SDLK_F12), {SdlKeyAction::Snapshot, {}}},
      {"Ctrl-F12", Press(SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL), {SdlKeyAction::Snapshot, {}}},
      {"F11", Press(SDL_SCANCODE_F11, SDLK_F11), {SdlKeyAction::ToggleFullScreen, {}}},
      {"Alt-Enter", Press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), {SdlKeyAction::ToggleFullScreen, {}}},
  };
  for (const KeyCase& c : cases) {
    const SdlKeyResult got = TranslateSdlKey(c.press);
    // Compared as integers so that a mismatch is printed as two plain numbers.
    EXPECT_EQ(static_cast<int>(got.action), static_cast<int>(c.want.action)) << c.what;
    EXPECT_EQ(got.key.code, c.want.key.code) << c.what;
    EXPECT_EQ(got.key.scan, c.want.key.scan) << c.what;
  }
}

// The window and a script must mean the same key by the same name.
TEST(SdlKeys, AgreeWithTheScriptNames) {
  // Only keys that are complete on the press are listed. Plain letters and Space answer Text with
  // code 0, so they could not equal the full key a script name gives.
  const std::pair<const char*, SDL_Keysym> cases[] = {
      {"Enter", Press(SDL_SCANCODE_RETURN, SDLK_RETURN)},
      {"Esc", Press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
      {"F1", Press(SDL_SCANCODE_F1, SDLK_F1)},
      {"F2", Press(SDL_SCANCODE_F2, SDLK_F2)},
      {"F10", Press(SDL_SCANCODE_F10, SDLK_F10)},
      {"Up", Press(SDL_SCANCODE_UP, SDLK_UP)},
      {"Down", Press(SDL_SCANCODE_DOWN, SDLK_DOWN)},
      {"Left", Press(SDL_SCANCODE_LEFT, SDLK_LEFT)},
      {"Right", Press(SDL_SCANCODE_RIGHT, SDLK_RIGHT)},
      {"PgUp", Press(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)},
      {"PgDn", Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)},
      {"Home", Press(SDL_SCANCODE_HOME, SDLK_HOME)},
      {"End", Press(SDL_SCANCODE_END, SDLK_END)},
      {"Ins", Press(SDL_SCANCODE_INSERT, SDLK_INSERT)},
      {"Del", Press(SDL_SCANCODE_DELETE, SDLK_DELETE)},
      {"Backspace", Press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)},
      {"Tab", Press(SDL_SCANCODE_TAB, SDLK_TAB)},
      {"Ctrl-Enter", Press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)},
      {"Ctrl-P", Press(SDL_SCANCODE_P, SDLK_p, KMOD_LCTRL)},
      {"Ctrl-Q", Press(SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL)},
      {"Alt-Q", Press(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT)},
  };
  for (const auto& [name, press] : cases) {
    Key want;
    // A name the script does not know ends the test here, since want would hold nothing to compare
    // with.
    ASSERT_TRUE(KeyFromName(name, &want)) << name;
    const SdlKeyResult got = TranslateSdlKey(press);
    EXPECT_EQ(got.action, SdlKeyAction::Key) << name;
    EXPECT_EQ(got.key, want) << name;
  }
}

TEST(SdlKeys, TypedTextBecomesCodePage437) {
  struct TextCase {
    const char* utf8;
    // The scan code remembered from the press, or 0 when the text came without one.
    uint8_t scan;
    std::vector<Key> want;
  };
  // With scan code 0 each character is looked up by itself: "x1" gives 0x2D for x and 0x02 for 1,
  // while à is not ASCII and keeps 0. In the broken sequence 0xC3 announces a second byte from
  // 0x80 to 0xBF. 0x28 is not one, so only 0xC3 is dropped and 0x28 is read again as an opening
  // parenthesis.
  const TextCase cases[] = {
      {"a", 0x1E, {{'a', 0x1E}}},
      {"A", 0x1E, {{'A', 0x1E}}},
      // The Italian keyboard's accented letters, with the scan codes of their keys.
      {"\xC3\xA0", 0x28, {{0x85, 0x28}}},  // à
      {"\xC3\xA8", 0x1A, {{0x8A, 0x1A}}},  // è
      {"\xC3\xB2", 0x27, {{0x95, 0x27}}},  // ò
      {"\xC3\xB9", 0x2B, {{0x97, 0x2B}}},  // ù
      {"\xC3\xA9", 0x1A, {{0x82, 0x1A}}},  // é
      {"\xC2\xB0", 0x28, {{0xF8, 0x28}}},  // °
      // Text without a key of its own (an input method) takes the US key of an ASCII character.
      {"x1", 0, {{'x', 0x2D}, {'1', 0x02}}},
      {"\xC3\xA0", 0, {{0x85, 0x00}}},
      // What code page 437 cannot show is dropped, never turned into another character.
      {"\xE2\x82\xAC", 0x12, {}},      // €
      {"\xF0\x9F\x98\x80", 0, {}},     // an emoji
      {"\xC3", 0, {}},                 // cut short
      {"\x80z", 0, {{'z', 0x2C}}},     // a stray continuation byte
      {"\xC3\x28", 0, {{'(', 0x0A}}},  // a broken sequence keeps what follows
  };
  for (const TextCase& c : cases) {
    // A new queue for each case, because AppendSdlText adds to what is already there.
    std::deque<Key> keys;
    AppendSdlText(c.utf8, c.scan, keys);
    // Equal sizes are required before the loop, which uses one index for both lists. For text that
    // is dropped whole this is the entire check.
    ASSERT_EQ(keys.size(), c.want.size()) << c.utf8;
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i], c.want[i]) << c.utf8 << " #" << i;
    }
  }
}
