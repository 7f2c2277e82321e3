#pragma once
#include "program/program.h"

namespace tvx {

// Prints the whole screen with the configured driver. A job the printer did not take beeps a
// second time and is told in a box for a moment; then the screen is as it was.
void PrintScreen(Program& p);

}  // namespace tvx
