#pragma once
#include <string_view>

#include "program/drive_check.h"
#include "program/program.h"

namespace tvx {

// Why the program cannot start (`why`: code page 437, one line of any length), on the text screen
// of the start-up messages, until a key.
void ShowStartupFailure(platform::Host& host, std::string_view why);

// Start-up, the main menu and the exit sequence of measure; returns the exit status.
int RunMeasure(Program& p);

// Reads Measure.cfg into AppConfig; false when it cannot be opened for reading and writing.
bool ReadConfig(Program& p);

// The main menu loop; returns when the user confirms the quit prompt.
void RunMainMenu(Program& p);

}  // namespace tvx
