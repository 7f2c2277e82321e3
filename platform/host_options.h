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

// udev's links to the serial adapters plugged in, one per adapter port, named after the device.
inline constexpr char kSerialAdapterFolder[] = "/dev/serial/by-id";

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
  // Where the system lists its serial adapters, for a port nothing names (tests give their own).
  std::string serialAdapters = kSerialAdapterFolder;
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
// The serial adapters listed in `folder`, sorted: the entries that lead to a character device.
std::vector<std::string> ListSerialAdapters(const std::string& folder);
// The port COM`number` when nothing names its device: at every open, the one serial adapter
// listed in `folder`; with none or several, a silent line that says which.
std::unique_ptr<SerialPort> MakeAdapterSerialPort(const std::string& folder, int number, Clock& clock);
// A port nothing names that takes no adapter: a silent line that says so.
std::unique_ptr<SerialPort> MakeUnnamedSerialPort(Clock& clock);
// The printer named by --lpt1: "cups" (the default destination, also for an empty name),
// "cups:QUEUE", "cups-raw[:QUEUE]" (the stream unrendered), a file (jobs appended), a device,
// "|command", "offline".
std::unique_ptr<Printer> MakePrinter(const std::string& where, std::string* error,
                                     const JobRenderer& renderer = nullptr);
// What MakePrinter refuses, told without opening anything (for the settings files).
bool CheckPrinterName(const std::string& where, std::string* why);

}  // namespace tvx::platform
