#pragma once
// deluser: removes users, named by their access code, from the user list of measure.
#include "platform/host.h"

namespace tvx::deluser {

// The exit status when the user interrupts the program or the terminal goes away.
inline constexpr int kInterruptedStatus = 130;

// Runs the program on the host's text screen; returns the exit status (0 when the user ends it).
int RunDeluser(platform::Host& host);

}  // namespace tvx::deluser
