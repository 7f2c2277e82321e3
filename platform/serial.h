#pragma once
#include <cstdint>
#include <string>

namespace tvx::platform {

// Why a port on a host device is a silent line, for the user to be told: a device that is
// fine but whose unit does not answer has no trouble of its own.
struct LineTrouble {
  enum class Kind : uint8_t {
    None,
    Missing,           // the device named is not there (unplugged, a pty that is gone)
    PermissionDenied,  // the user may not open it; `group` is the device's group
    Unusable,          // it is there but opens as no serial line (busy, not a terminal)
    Lost,              // it went away while it was open
    NoAdapter,         // nothing names the port, and the system lists no serial adapter
    SeveralAdapters,   // nothing names the port, and the system lists more than one
    Unnamed,           // nothing names the port, and the adapter rule is not for this one
  };
  Kind kind = Kind::None;
  std::string device;  // the path, where there is one
  std::string group;   // PermissionDenied: who may open it
};

// A serial port as the program sees the 8250 UART: line status (data ready, transmitter
// empty), the data register both ways, and the receive interrupt enable. A port whose device is
// missing or gone behaves as a silent line: nothing arrives and writes vanish.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Brings the port to 9,600 baud 8N1 with the modem lines up; false leaves a silent line.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool DataReady() = 0;
  [[nodiscard]] virtual uint8_t ReadData() = 0;
  // Both transmitter bits of the line status: holding register and shift register empty.
  virtual bool TransmitterEmpty() = 0;
  virtual void WriteData(uint8_t byte) = 0;
  virtual void SetReceiveInterrupt(bool on) = 0;
  virtual bool ReceiveInterruptEnabled() const = 0;
  // Lets the port catch up to program time `micros` (a simulated unit produces its bytes, a
  // device is read into the receive buffer). Called at every poll point.
  virtual void Advance(uint64_t micros) = 0;
  // Waits up to `micros` for a byte to arrive (a real wait on a device; on a simulated unit the
  // caller's clock moves instead).
  virtual void WaitReadable(uint64_t micros) = 0;
  // What the person at the cuff knows before a measurement: the pressure range the program asks
  // for. A real line has no use for it; the simulated unit's user pumps to suit it.
  virtual void NotePressureRange(uint16_t upperMmHg, uint16_t lowerMmHg) {
    (void)upperMmHg;
    (void)lowerMmHg;
  }
  // What kept the last Open from giving a line, or took it away since; None while the line is
  // up and for ports that cannot tell (the simulated unit, a port with nothing on it).
  virtual LineTrouble Trouble() const { return {}; }
};

// A port with nothing on it.
class SilentSerialPort final : public SerialPort {
 public:
  bool Open() override { return false; }
  void Close() override {}
  bool DataReady() override { return false; }
  uint8_t ReadData() override { return 0; }
  bool TransmitterEmpty() override { return true; }
  void WriteData(uint8_t) override {}
  void SetReceiveInterrupt(bool on) override { rxOn_ = on; }
  bool ReceiveInterruptEnabled() const override { return rxOn_; }
  void Advance(uint64_t) override {}
  void WaitReadable(uint64_t) override {}

 private:
  bool rxOn_ = false;
};

}  // namespace tvx::platform
