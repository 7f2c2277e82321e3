#pragma once
// The two keys every menu answers alike: Ctrl-P prints the whole screen (with its box when the
// printer refuses the job) and F1 shows the help pages. Here, not in program/, because printing
// the screen needs the print drivers, which sit above the Program object.
#include <cstdint>

#include "program/program.h"

namespace tvx {

enum class ScreenKeys : uint8_t {
  PrintAndHelp,
  // For a screen whose Ctrl-P means something of its own (the user list hands it to the clinical
  // table) or that never printed (the range panel).
  HelpOnly,
};

// Serves the key read by the menu keyboard (its character code and scan code) when it is one of
// those `keys` answers; true when it was, and the loop has nothing more to do with it.
bool ServeScreenKey(Program& p, uint8_t code, uint8_t scan, ScreenKeys keys = ScreenKeys::PrintAndHelp);

}  // namespace tvx
