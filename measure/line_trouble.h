#pragma once
// Why the serial port is a silent line, told under the time-out message when the trouble is the
// port's device rather than the unit: the device is missing, the user may not open it, it went
// away, or nothing names it.
#include <string>

#include "platform/serial.h"
#include "screen/widgets.h"

namespace tvx {

// The widest line of the box, in characters.
inline constexpr uint16_t kLineTroubleWidth = 40;
// Under the time-out box, sharing its lower edge.
inline constexpr Point kLineTroubleOrigin{190, 155};

// The box's two lines, each ended by "&", in code page 437; empty when the port has no trouble
// of its own to tell. `portNumber` is the port the measurement used (1 or 2).
std::string LineTroubleText(const platform::LineTrouble& trouble, int portNumber);

}  // namespace tvx
