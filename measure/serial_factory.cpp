#include "measure/serial_factory.h"

#include "platform/host_options.h"

namespace tvx {

std::unique_ptr<platform::SerialPort> OpenSerialPort(const std::string& where, platform::Clock& clock,
                                                     std::string* error) {
  if (where.rfind("sim", 0) == 0) {
    *error = "the simulated unit is not built yet";
    return nullptr;
  }
  return platform::MakeDeviceSerialPort(where, clock);
}

}  // namespace tvx
