#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cups.h"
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

// Builds the host from the options; null with `error` set when an option is wrong. A program
// that prints passes the renderer its CUPS printer draws the jobs with.
std::unique_ptr<Host> BuildHost(const HostOptions& options, FrontendKind kind,
                                const SerialFactory& serialFactory, std::string* error,
                                const JobRenderer& renderer = nullptr);

// A serial device or pty through termios; a silent line when it cannot be opened.
std::unique_ptr<SerialPort> MakeDeviceSerialPort(const std::string& path, Clock& clock);
// The printer named by --lpt1: "cups" (the default destination, also for an empty name),
// "cups:QUEUE", "cups-raw[:QUEUE]" (the stream unrendered), a file (jobs appended), a device,
// "|command", "offline".
std::unique_ptr<Printer> MakePrinter(const std::string& where, std::string* error,
                                     const JobRenderer& renderer = nullptr);
// What MakePrinter refuses, told without opening anything (for the settings files).
bool CheckPrinterName(const std::string& where, std::string* why);

}  // namespace tvx::platform
