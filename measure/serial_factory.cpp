#include "measure/serial_factory.h"

#include "platform/host_options.h"
#include "unit/settings.h"
#include "unit/simulated_port.h"

namespace tvx {

std::unique_ptr<platform::SerialPort> OpenSerialPort(const std::string& where, platform::Clock& clock,
                                                     std::string* error) {
  if (where == "sim" || where.rfind("sim:", 0) == 0) {
    unit::UnitSettings settings;
    const std::string_view list = where.size() > 4 ? std::string_view(where).substr(4) : std::string_view();
    if (!unit::ParseUnitSettings(list, &settings, error)) {
      *error = "sim: " + *error;
      return nullptr;
    }
    return std::make_unique<unit::SimulatedUnitPort>(settings, clock);
  }
  return platform::MakeDeviceSerialPort(where, clock);
}

}  // namespace tvx
