// The one keyboard poll of every menu loop, and the clock box it keeps current.
#include "platform/key.h"
#include "program/handlers.h"
#include "screen/widgets.h"

namespace tvx {
namespace {

constexpr uint8_t kEscChar = 0x1B;

// A window the user closed reads as ESC in every menu, so whatever sub-menu is open unwinds to
// the main menu, which then treats the close as a confirmed quit (or asks first when the
// measurement is unsaved).
constexpr platform::Key kCloseKey{kEscChar, platform::scan::kEsc};

}  // namespace

uint8_t PollMenuKey(Program& p) {
  p.frame.keyTaken = false;
  const platform::DateTime now = p.host.clock().Now();
  const auto minute = static_cast<uint8_t>(now.minute);
  if (minute != p.frame.rememberedMinute) {
    p.frame.rememberedMinute = minute;
    DrawClock(p.screen, ClockPos);
  }

  std::optional<platform::Key> waiting = p.host.PeekKey();
  const bool closing = !waiting && p.host.closeRequested();
  if (!waiting && !closing) return 0;
  const platform::Key key = closing ? kCloseKey : *waiting;

  MenuInput& m = p.menu;
  if (key.code == kEscChar || key.scan == platform::scan::kQ) {
    m.enter = true;
    m.escape = true;
  } else if (key.scan == platform::scan::kEnter) {
    m.enter = true;
  } else if (key.scan == platform::scan::kLeft) {
    m.left = true;
  } else if (key.scan == platform::scan::kRight) {
    m.right = true;
  } else {
    // No wrap-around at either end of the menu.
    m.pending = m.current;
    if (key.scan == platform::scan::kUp && m.current != 0) m.pending = static_cast<uint16_t>(m.current - 1);
    if (key.scan == platform::scan::kDown && m.current != m.last)
      m.pending = static_cast<uint16_t>(m.current + 1);
  }
  m.scanCode = key.scan;
  if (!closing) p.host.TakeKey();
  p.frame.keyTaken = true;
  return key.code;
}

uint8_t WaitMenuKey(Program& p) {
  for (;;) {
    const uint8_t code = PollMenuKey(p);
    if (p.frame.keyTaken) {
      // While the window is closing every poll reads ESC; a loop that stays open on ESC must
      // not spin on it.
      if (p.host.closeRequested()) p.host.IdleWait();
      return code;
    }
    p.host.IdleWait();
  }
}

}  // namespace tvx
