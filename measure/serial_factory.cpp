#include "measure/serial_factory.h"

#include "platform/host_options.h"
#include "unit/patient_model.h"
#include "unit/settings.h"
#include "unit/simulated_port.h"

namespace tvx {
namespace {

bool IsSimulated(const std::string& where) { return where == "sim" || where.rfind("sim:", 0) == 0; }

bool ParseSimulated(const std::string& where, unit::UnitSettings* settings, std::string* error) {
  const std::string_view list = where.size() > 4 ? std::string_view(where).substr(4) : std::string_view();
  if (unit::ParseUnitSettings(list, settings, error)) return true;
  *error = "sim: " + *error;
  return false;
}

}  // namespace

bool CheckSerialPortName(const std::string& where, std::string* why) {
  unit::UnitSettings settings;
  return !IsSimulated(where) || ParseSimulated(where, &settings, why);
}

std::unique_ptr<platform::SerialPort> OpenSerialPort(const std::string& where, platform::Clock& clock,
                                                     std::string* error) {
  if (IsSimulated(where)) {
    unit::UnitSettings settings;
    if (!ParseSimulated(where, &settings, error)) return nullptr;
    // The start of the program's clock picks the run's first seed: a new one for every run on
    // the real clock, the same one for every run of a headless script with a given --clock.
    const uint64_t start =
        static_cast<uint64_t>(platform::SecondsFromCivil(clock.Now())) ^ (clock.Micros() << 20);
    unit::ChooseRunSeed(settings, static_cast<uint32_t>(unit::Random(start).Next()));
    return std::make_unique<unit::SimulatedUnitPort>(settings, clock);
  }
  return platform::MakeDeviceSerialPort(where, clock);
}

}  // namespace tvx
