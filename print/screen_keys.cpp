/*
 * Ctrl-P must match in both scan and character code and is skipped under HelpOnly; F1 is
 * recognised by scan code alone.
 */
#include "print/screen_keys.h"

#include "platform/key.h"
#include "print/print_screen.h"
#include "program/handlers.h"

namespace tvx {

bool ServeScreenKey(Program& p, uint8_t code, uint8_t scan, ScreenKeys keys) {
  if (keys == ScreenKeys::PrintAndHelp && scan == platform::scan::kP && code == platform::kCtrlPCode) {
    PrintScreen(p);
    return true;
  }
  if (scan == platform::scan::kF1) {
    ShowHelp(p);
    return true;
  }
  return false;
}

}  // namespace tvx
