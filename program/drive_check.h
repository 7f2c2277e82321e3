#pragma once
#include "program/program.h"

namespace tvx {

// Probes the drive named by the first character of CurrentPath and sets or clears
// DriveNotReady and WriteProtected.
void CheckDrive(Program& p);

}  // namespace tvx
