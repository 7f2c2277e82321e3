#pragma once
// The guided measurement and the zero capture: what the Misura screens call.
#include <cstdint>

#include "frame/program.h"

namespace tvx {

// What the acquisition needs from the measurement screen: the pressure range of the recording
// and the manometer scale now on the screen (the live column is drawn against it).
struct AcquisitionLimits {
  uint16_t RangeUpper = 160;  // mmHg
  uint16_t RangeLower = 50;   // mmHg
  uint16_t ScaleTop = 250;    // mmHg at the top of the manometer scale
  uint16_t ScaleHeight = 300; // the scale's height in pixels
};

enum class AcquisitionOutcome : uint8_t {
  Recorded,  // the curves hold a new recording; AcquisitionFailed is clear
  TimedOut,  // the time-out message was shown and a key taken; AcquisitionFailed is set
  Aborted,   // Esc, "q" or a stalled pressure; no message; AcquisitionFailed is set
};

// The whole guided measurement: link, status query, pumping, stop pumping, recording, air
// release. AcquisitionFailed is clear afterwards only on success. An acquisition abandoned while
// recording has overwritten the curves, so it also clears MeasurementValid and
// MeasurementUnsaved.
AcquisitionOutcome RunAcquisition(Program& p, const AcquisitionLimits& limits);

// Reads the unit's pressure with the cuff open to air and takes it as ZeroOffset when it is
// settled and plausible (below 8 counts). Recorded means the link worked, whether or not the
// reading was taken; AcquisitionFailed is clear then and set otherwise.
AcquisitionOutcome CaptureZero(Program& p);

}  // namespace tvx
