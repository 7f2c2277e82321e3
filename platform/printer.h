#pragma once
#include <cstdint>
#include <string>

namespace tvx::platform {

// BIOS printer status bits.
namespace printer_status {
inline constexpr uint8_t kTimeout = 0x01;
inline constexpr uint8_t kIoError = 0x08;
inline constexpr uint8_t kSelected = 0x10;
inline constexpr uint8_t kOutOfPaper = 0x20;
inline constexpr uint8_t kAcknowledge = 0x40;
inline constexpr uint8_t kNotBusy = 0x80;
inline constexpr uint8_t kReady = kNotBusy | kSelected;
}  // namespace printer_status

// The first parallel port with the BIOS printer services: initialise, read status, print one
// byte. Each returns the status byte after the operation.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual uint8_t Initialise() = 0;
  virtual uint8_t Status() = 0;
  virtual uint8_t Output(uint8_t byte) = 0;
  // Called when the program has sent a whole job (a file printer flushes, a command printer
  // closes its pipe). Returns false when the job could not be delivered.
  [[nodiscard]] virtual bool EndJob() { return true; }
  // Names the job being sent (a print queue shows it); a port without queues ignores it.
  virtual void SetJobTitle(const std::string& title) { (void)title; }
};

}  // namespace tvx::platform
