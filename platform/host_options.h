#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace CLI {
class App;
}

namespace tvx::platform {

// The host options shared by measure, setup and deluser (the programs themselves take none).
struct HostOptions {
  bool headless = false;
  std::string script;
  bool realtime = false;
  std::vector<std::string> drives;  // "X=FOLDER"
  std::string com1;
  std::string com2;
  std::string lpt1;
  std::string clockStart;  // "YYYY-MM-DDTHH:MM" start of the virtual clock
  std::string workingFolder = ".";
  bool visualBell = false;  // a beep flashes the window (or terminal) instead of sounding
};

void AddHostOptions(CLI::App& app, HostOptions& options, bool withPorts);

// Opens the serial port named by `where` (a device or pty path, or "sim[:...]"), or reports why
// not. Programs that link the simulated unit pass a factory that knows "sim".
using SerialFactory =
    std::function<std::unique_ptr<SerialPort>(const std::string& where, Clock& clock, std::string* error)>;

enum class FrontendKind { Window, Terminal };

// Builds the host from the options; null with `error` set when an option is wrong.
std::unique_ptr<Host> BuildHost(const HostOptions& options, FrontendKind kind,
                                const SerialFactory& serialFactory, std::string* error);

// A serial device or pty through termios; a silent line when it cannot be opened.
std::unique_ptr<SerialPort> MakeDeviceSerialPort(const std::string& path, Clock& clock);
// The printer named by --lpt1: a file (jobs appended), a device, "|command", "offline"; an empty
// name is the file LPT1.PRN in the working folder.
std::unique_ptr<Printer> MakePrinter(const std::string& where, const std::string& workingFolder,
                                     std::string* error);

}  // namespace tvx::platform
