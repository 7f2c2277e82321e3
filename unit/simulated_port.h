#pragma once
// The simulated unit on a serial port of this process: the UART the program sees, with the unit
// behind it paced by the program's clock (virtual time in headless runs, real time otherwise).
#include <cstdint>
#include <deque>

#include "platform/clock.h"
#include "platform/serial.h"
#include "unit/unit_device.h"

namespace tvx::unit {

class SimulatedUnitPort final : public platform::SerialPort {
 public:
  SimulatedUnitPort(const UnitSettings& s, platform::Clock& clock);

  bool Open() override;
  void Close() override {}
  bool DataReady() override;
  uint8_t ReadData() override;
  bool TransmitterEmpty() override;
  void WriteData(uint8_t byte) override;
  void SetReceiveInterrupt(bool on) override { rxOn_ = on; }
  bool ReceiveInterruptEnabled() const override { return rxOn_; }
  void Advance(uint64_t micros) override;
  void WaitReadable(uint64_t micros) override;
  void NotePressureRange(uint16_t upperMmHg, uint16_t lowerMmHg) override;

  const UnitDevice& unit() const { return unit_; }
  uint64_t overruns() const { return overruns_; }

  // Bytes held for the program while its receive interrupt is off, as a UART with a deep FIFO
  // would; beyond this the oldest are lost.
  static constexpr size_t kReceiveBuffer = 4096;

 private:
  struct Pending {
    uint8_t byte;
    uint64_t arrives;
  };
  void Deliver(uint8_t byte);

  UnitDevice unit_;
  platform::Clock& clock_;
  std::deque<uint8_t> rx_;
  std::deque<Pending> toUnit_;
  uint64_t txBusyUntil_ = 0;
  uint64_t advancedTo_ = 0;
  uint64_t overruns_ = 0;
  bool rxOn_ = false;
};

}  // namespace tvx::unit
