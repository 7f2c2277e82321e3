// Stand-in until the real back end lands.
#include "platform/host_options.h"

namespace tvx::platform {

std::unique_ptr<SerialPort> MakeDeviceSerialPort(const std::string&, Clock&) {
  return std::make_unique<SilentSerialPort>();
}

}  // namespace tvx::platform
