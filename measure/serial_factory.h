#pragma once
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/serial.h"

namespace tvx {

// The serial port named by --com1/--com2: "sim[:key=value,...]" for the simulated unit in this
// process, otherwise a device or pty path.
std::unique_ptr<platform::SerialPort> OpenSerialPort(const std::string& where, platform::Clock& clock,
                                                     std::string* error);
// What OpenSerialPort refuses, told without opening anything (for the settings files).
bool CheckSerialPortName(const std::string& where, std::string* why);

}  // namespace tvx
