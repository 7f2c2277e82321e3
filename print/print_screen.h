#pragma once
#include "program/program.h"

namespace tvx {

void PrintScreen(Program& p);  // prints the whole screen with the configured driver; beeps on failure

}  // namespace tvx
