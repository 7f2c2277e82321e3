#pragma once
#include "program/drive_check.h"
#include "program/program.h"

namespace tvx {

// Start-up, the main menu and the exit sequence of measure; returns the exit status.
int RunMeasure(Program& p);

// Reads Measure.cfg into AppConfig; false when it cannot be opened for reading and writing.
bool ReadConfig(Program& p);

// The main menu loop; returns when the user confirms the quit prompt.
void RunMainMenu(Program& p);

}  // namespace tvx
