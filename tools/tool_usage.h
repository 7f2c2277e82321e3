#pragma once
// The tools' command lines are read as the programs' are.
#include "platform/command_line.h"

namespace tvx::tools {
using platform::ParseCommandLine;
}  // namespace tvx::tools
