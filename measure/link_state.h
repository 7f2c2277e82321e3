#pragma once
// The state the serial link shares between the main line and its two handlers (the receive
// handler once per byte, the tick handler 18.2 times a second). Each value has one writer, and
// the handlers run only at the program's poll points, so nothing needs a lock. IdlePasses,
// StallPeriods, BlinkOn, RedrawPending and AbortRequested are the given names and keep their
// spelling; the other members are named by the rule of the README (lowerCamelCase).
#include <cstdint>

namespace tvx::platform {
class SerialPort;
}

namespace tvx {

// The step of a measurement the phase box names, as an index into PhaseLabels.
enum AcquisitionPhase : uint8_t {
  kNoPhase = 0,
  kPumping = 1,
  kStopPumping = 2,
  kRecording = 3,
  kReleaseAir = 4,
};

enum class FrameParse : uint8_t {
  Idle,           // in the tail of a frame: phono bytes
  AwaitPressure,  // a sync came: the next byte is the cuff pressure
  AwaitPulse,     // then the pulse channel
};

struct LinkState {
  // Written by the receive handler.
  uint8_t livePressure = 0;  // the last pressure byte, recording or not
  FrameParse parser = FrameParse::Idle;
  // Alternates on every frame-tail byte while recording; never reset, so the alternation runs
  // on across frames and measurements.
  bool phonoKeep = false;
  // This frame's pressure went into the curve, so its pulse byte belongs at the same index.
  bool pulseDue = false;
  uint32_t framesReceived = 0;  // syncs seen by the handler since the program started

  // Written by the main line (and cleared by the receive handler on every byte).
  uint16_t IdlePasses = 0;
  bool recording = false;
  bool AbortRequested = false;
  AcquisitionPhase phase = kNoPhase;
  bool sending = false;  // a command byte is on its way: the keep-alive waits

  // Written by the tick handler; the main line clears RedrawPending and StallPeriods.
  uint8_t StallPeriods = 0;
  bool BlinkOn = false;
  bool RedrawPending = false;
  uint8_t tickCount = 0;

  // The live pressure column.
  uint8_t lastShownPressure = 0;
  bool falling = false;
  uint16_t columnHeight = 0;  // pixels

  platform::SerialPort* port = nullptr;  // while the link is open
};

}  // namespace tvx
