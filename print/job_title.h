#pragma once
// The name a print queue shows for a job: what was printed, and for whom.
#include <string>
#include <string_view>

#include "program/program.h"

namespace tvx {

// "Tensiovex SCREEN CODE", the code being the selected patient's (left out when none is).
std::string PrintJobTitle(const Program& p, std::string_view screen);

// The screen Ctrl-P prints now: the main menu's item whose handler runs, or the main menu
// itself (its results when a measurement is shown).
std::string_view ScreenBeingPrinted(const Program& p);

}  // namespace tvx
