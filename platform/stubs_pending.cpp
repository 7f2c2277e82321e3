// Stand-ins until the real back ends land.
#include "platform/host_options.h"

namespace tvx::platform {

// A null result with *error set reports that there is no front end; the string argument is
// ignored.
std::unique_ptr<Frontend> MakeSdlFrontend(const std::string&, std::string* error) {
  *error = "the window front end is not built yet";
  return nullptr;
}

std::unique_ptr<Frontend> MakeTerminalFrontend(std::string* error) {
  *error = "the terminal front end is not built yet";
  return nullptr;
}

// The path is ignored: the port's Open returns false, and its transmitter always reads as empty.
std::unique_ptr<SerialPort> MakeDeviceSerialPort(const std::string&, Clock&) {
  return std::make_unique<SilentSerialPort>();
}

namespace {
// Every call answers ready and output bytes are dropped, so printing appears to succeed.
class NullPrinter final : public Printer {
 public:
  uint8_t Initialise() override { return printer_status::kReady; }
  uint8_t Status() override { return printer_status::kReady; }
  uint8_t Output(uint8_t) override { return printer_status::kReady; }
};
}  // namespace

// Never returns null and never writes to the error string.
std::unique_ptr<Printer> MakePrinter(const std::string&, const std::string&, std::string*) {
  return std::make_unique<NullPrinter>();
}

}  // namespace tvx::platform
