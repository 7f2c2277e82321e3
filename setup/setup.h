#pragma once
// setup: chooses the display adapter, the printer and the serial port of measure and writes them
// into the first three bytes of Measure.cfg.
#include "platform/host.h"

namespace tvx::setup {

// The exit status when the user interrupts the program or the terminal goes away: nothing has
// been written.
inline constexpr int kInterruptedStatus = 130;

// Runs the program on the host's text screen; returns the exit status (0 after S or N).
int RunSetup(platform::Host& host);

}  // namespace tvx::setup
