#pragma once
#include "program/program.h"

namespace tvx {

// Start-up, the main menu and the exit sequence of measure; returns the exit status.
int RunMeasure(Program& p);

// Probes the drive named by the first character of CurrentPath and sets or clears
// DriveNotReady and WriteProtected.
void CheckDrive(Program& p);

// Reads Measure.cfg into AppConfig; false when it cannot be opened for reading and writing.
bool ReadConfig(Program& p);

// The main menu loop; returns when the user confirms the quit prompt.
void RunMainMenu(Program& p);

}  // namespace tvx
