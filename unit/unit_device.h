#pragma once
// The measuring unit's side of the link: it answers the access request and the status query,
// streams frames from the patient model while asked to, and shows its fault on demand. Time is
// given by the caller in microseconds (program time in the same process, real time on a pty);
// bytes leave at the line's pace, one every 1.04 ms.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "unit/patient_model.h"
#include "unit/settings.h"

namespace tvx::unit {

class UnitDevice {
 public:
  // Receives each byte the unit puts on the line; `endsFrame` marks the last byte of a frame.
  using Sink = std::function<void(uint8_t byte, bool endsFrame)>;

  explicit UnitDevice(const UnitSettings& s);

  // The range the program will ask for; the simulated user pumps to about 40 mmHg above its top
  // when no peak was given.
  void NoteRange(uint16_t upperMmHg, uint16_t lowerMmHg);

  // A byte from the program, fully arrived at `now`.
  void Receive(uint8_t byte, uint64_t now);
  // Emits every byte that has fully left the unit by `now`.
  void Transmit(uint64_t now, const Sink& sink);
  // Stress pace: frames back to back, up to `maxBytes`, as fast as the line takes them.
  void StressFill(uint64_t now, size_t maxBytes, const Sink& sink);
  // When Transmit will next have something (UINT64_MAX: nothing until a byte comes).
  uint64_t NextEventTime() const;

  bool streaming() const { return streaming_; }
  bool lineGone() const { return gone_; }
  uint64_t framesSent() const { return framesSent_; }
  uint32_t streams() const { return streams_; }
  int peakFor() const;

  // With no byte from the program for this long, the unit stops streaming on its own: so a
  // zeroing or an abandoned measurement (which send no stop) does not leave it talking forever.
  static constexpr uint64_t kSilenceStop = 3'000'000;

 private:
  enum class Rx : uint8_t { Idle, AccessPrefix, AccessBlock, Stop, StatusEcho };
  struct Out {
    uint8_t byte;
    uint64_t readyAt;
    bool endsFrame;
  };
  void Command(uint8_t byte, uint64_t now);
  void Queue(uint8_t byte, uint64_t at, bool endsFrame = false);
  void QueueFrame(uint64_t at);
  void StartStream(uint64_t now);
  void Emit(const Out& o, const Sink& sink);
  uint64_t FrameDue() const;

  UnitSettings s_;
  std::optional<uint16_t> rangeUpper_;
  Random noise_;
  std::optional<PatientModel> model_;

  Rx rx_ = Rx::Idle;
  size_t accessIndex_ = 0;
  bool accessMatch_ = true;
  uint8_t statusSent_ = 0;

  bool streaming_ = false;
  uint64_t streamStart_ = 0;
  uint64_t frameNo_ = 0;
  uint64_t lastHeard_ = 0;
  std::optional<uint64_t> unplugAt_;
  bool gone_ = false;

  std::deque<Out> queue_;
  uint64_t txFree_ = 0;
  uint64_t framesSent_ = 0;
  uint32_t streams_ = 0;
};

}  // namespace tvx::unit
