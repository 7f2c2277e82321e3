#pragma once
// The guided measurement and the zero capture: what the Misura screens call.
#include <cstdint>

#include "program/program.h"

namespace tvx {

enum class AcquisitionOutcome : uint8_t {
  Recorded,  // the curves hold a new recording; AcquisitionFailed is clear
  TimedOut,  // the time-out message was shown and a key taken; AcquisitionFailed is set
  Aborted,   // Esc, "q" or a stalled pressure; no message; AcquisitionFailed is set
};

// The whole guided measurement over the port of AppConfig: link, status query, pumping, stop
// pumping, recording, air release. It reads the range (RangeUpper, RangeLower) and the manometer
// scale on the screen (ScaleTop, ScaleHeight) from the MeasureState. AcquisitionFailed is clear
// afterwards only on success. An acquisition abandoned while recording has overwritten the
// curves, so it also clears MeasurementValid and MeasurementUnsaved.
AcquisitionOutcome RunAcquisition(Program& p);

// Reads the unit's pressure with the cuff open to air and takes it as ZeroOffset when it is
// settled and plausible (below 8 counts). Recorded means the link worked, whether or not the
// reading was taken; AcquisitionFailed is clear then and set otherwise.
AcquisitionOutcome CaptureZero(Program& p);

}  // namespace tvx
