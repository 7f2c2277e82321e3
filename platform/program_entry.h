#pragma once
// The common main of measure, setup and deluser: the host options, the host, the program run
// on it, and the exit status with its closing event line.
#include <functional>
#include <string>
#include <string_view>

#include "platform/host_options.h"
#include "platform/settings_file.h"

namespace tvx::platform {

struct ProgramMain {
  std::string name;         // "tensiovex"
  std::string description;  // the --help headline
  FrontendKind frontend = FrontendKind::Window;
  bool withPorts = false;  // --com1, --com2, --lpt1
  SerialFactory serialFactory;
  JobRenderer renderJob;   // how the CUPS printer draws a job (measure); null: it cannot
  SettingCheck checkPort;  // what a com1 or com2 of the settings files may be; null: anything
  // The program's own screen for why it ends before it starts (the reason in code page 437);
  // null: standard error alone tells it.
  std::function<void(Host&, std::string_view why)> showStartupFailure;
  // The Measure.cfg a data folder made for a new account is given (its bytes, the program's own
  // format); empty for a program that never makes one.
  std::string newFolderConfig;
};

// What the command line left open, from the settings files (com1, com2, lpt1) and the data
// folder (without --workdir). False with the message the program ends with, status 2, before
// any window or terminal is taken; `note` is what to say on standard output (the data folder
// chosen), empty when nothing.
bool SettleHostOptions(const CLI::App& app, const ProgramMain& m, const SettingsFiles& files,
                       HostOptions* options, std::string* note, std::string* error);

int RunProgramMain(int argc, char** argv, const ProgramMain& m, const std::function<int(Host&)>& body);

// Every error that ends the program before its screen goes here: it is said on standard error,
// as always, and a window program shows it in its window too (through showStartupFailure, until a
// key) when there is a display, since a program started from the desktop menu has no terminal
// anyone reads; with --headless, only when a script drives the program. Returns the exit status,
// 2.
int EndBeforeScreen(const ProgramMain& m, const HostOptions& options, const std::string& why);

}  // namespace tvx::platform
