/*
 * Joins the program's UART calls to the simulated unit through two queues: written bytes wait
 * until their arrival time, and the unit's bytes wait to be read. Advance moves both directions
 * forward to a given time, and DataReady calls it, so polling is what drives the unit.
 */
#include "unit/simulated_port.h"

#include <algorithm>

#include "core/protocol.h"

namespace tvx::unit {

SimulatedUnitPort::SimulatedUnitPort(const UnitSettings& s, platform::Clock& clock)
    : unit_(s), clock_(clock) {
  advancedTo_ = clock_.Micros();
}

bool SimulatedUnitPort::Open() {
  Advance(clock_.Micros());
  rx_.clear();
  return !unit_.lineGone();
}

void SimulatedUnitPort::Deliver(uint8_t byte) {
  if (rx_.size() >= kReceiveBuffer) {
    rx_.pop_front();
    ++overruns_;
  }
  rx_.push_back(byte);
}

void SimulatedUnitPort::Advance(uint64_t micros) {
  if (micros < advancedTo_) micros = advancedTo_;
  const auto sink = [this](uint8_t b, bool) { Deliver(b); };
  // The unit hears the program's bytes in order with its own output, byte time by byte time.
  while (!toUnit_.empty() && toUnit_.front().arrives <= micros) {
    const Pending p = toUnit_.front();
    toUnit_.pop_front();
    // Output due before this byte arrives must leave first, since the byte may stop the stream or
    // queue a reply.
    unit_.Transmit(p.arrives, sink);
    unit_.Receive(p.byte, p.arrives);
  }
  unit_.Transmit(micros, sink);
  advancedTo_ = micros;
}

bool SimulatedUnitPort::DataReady() {
  Advance(clock_.Micros());
  return !rx_.empty();
}

uint8_t SimulatedUnitPort::ReadData() {
  if (rx_.empty()) return 0;
  const uint8_t b = rx_.front();
  rx_.pop_front();
  return b;
}

bool SimulatedUnitPort::TransmitterEmpty() { return clock_.Micros() >= txBusyUntil_; }

void SimulatedUnitPort::WriteData(uint8_t byte) {
  const uint64_t now = clock_.Micros();
  // Bytes written while the line is busy line up behind one another, each arriving one byte time
  // after the previous.
  const uint64_t start = std::max(now, txBusyUntil_);
  txBusyUntil_ = start + protocol::kByteMicros;
  if (unit_.lineGone()) return;
  toUnit_.push_back(Pending{byte, txBusyUntil_});
}

void SimulatedUnitPort::WaitReadable(uint64_t micros) {
  if (clock_.IsVirtual()) return;  // the caller's pause moves virtual time itself
  const uint64_t now = clock_.Micros();
  uint64_t until = now + micros;
  // Wakes early for the unit's next event, so a long wait does not delay its bytes.
  until = std::min(until, unit_.NextEventTime());
  if (!toUnit_.empty()) until = std::min(until, toUnit_.front().arrives);
  if (until > now) clock_.Sleep(until - now);
}

void SimulatedUnitPort::NotePressureRange(uint16_t upperMmHg, uint16_t lowerMmHg) {
  unit_.NoteRange(upperMmHg, lowerMmHg);
}

}  // namespace tvx::unit
