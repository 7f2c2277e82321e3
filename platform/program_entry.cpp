#include "platform/program_entry.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <exception>
#include <iostream>

#include "platform/command_line.h"
#include "platform/data_folder.h"
#include "platform/version.h"

namespace tvx::platform {
namespace {

// A host for the message alone: the window (or, headless, the script) and a clock; null when
// there is nothing to show it on.
std::unique_ptr<Host> MessageHost(const HostOptions& o) {
  HostParts parts;
  parts.headless = o.headless;
  std::string ignored;  // standard error has said what went wrong already
  if (o.headless) {
    if (o.script.empty()) return nullptr;
    parts.script = std::make_unique<Script>();
    if (!parts.script->LoadFile(o.script, &ignored)) return nullptr;
    RealClock real;
    parts.clock = std::make_unique<VirtualClock>(real.Now());
  } else {
    parts.frontend = MakeSdlFrontend("Tensiovex", &ignored, o.visualBell);
    if (!parts.frontend) return nullptr;
    parts.clock = std::make_unique<RealClock>();
  }
  return std::make_unique<Host>(std::move(parts));
}

}  // namespace

int EndBeforeScreen(const ProgramMain& m, const HostOptions& options, const std::string& why) {
  constexpr int kStatus = 2;
  std::cerr << m.name << ": " << why << std::endl;
  if (m.frontend != FrontendKind::Window || !m.showStartupFailure) return kStatus;
  std::unique_ptr<Host> host = MessageHost(options);
  if (!host) return kStatus;
  try {
    m.showStartupFailure(*host, Utf8ToCp437Line(why));
  } catch (const HostExit&) {
    // A script that ran out, or a window that went: the message has been shown as far as it could.
  }
  host->ReportExit(kStatus);
  return kStatus;
}

bool SettleHostOptions(const CLI::App& app, const ProgramMain& m, const SettingsFiles& files,
                       HostOptions* options, std::string* note, std::string* error) {
  note->clear();
  const auto settings = ReadSettings(files, SettingChecks{m.checkPort, CheckPrinterName}, error);
  if (!settings) return false;
  if (m.withPorts) {
    const struct {
      const char* option;
      const Setting& setting;
      std::string& value;
    } ports[] = {
        {"--com1", settings->com1, options->com1},
        {"--com2", settings->com2, options->com2},
        {"--lpt1", settings->lpt1, options->lpt1},
    };
    for (const auto& p : ports) {
      if (app.count(p.option) == 0 && p.setting.given()) p.value = p.setting.value;
    }
  }
  if (app.count("--workdir") == 0) {
    DataFolderPlaces places = HostDataFolderPlaces(*settings);
    places.newFolderConfig = m.newFolderConfig;
    const auto choice = ChooseDataFolder(places, DataFolderUse::Furnish, error);
    if (!choice) return false;
    options->workingFolder = choice->folder;
    *note = choice->note;
  }
  return true;
}

int RunProgramMain(int argc, char** argv, const ProgramMain& m, const std::function<int(Host&)>& body) {
  // A peer that has gone (the X server that closed the window's connection, a printer command
  // that ended) is an error its writer reports and handles; SIGPIPE would end the program at once
  // instead, in the middle of whatever it was doing.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{m.description, m.name};
  HostOptions options;
  AddHostOptions(app, options, m.withPorts);
  AddVersionFlag(app, m.name);
  constexpr int kUsage = 2;
  if (const auto status = ParseCommandLine(app, argc, argv, m.name, kUsage)) return *status;

  std::string error;
  std::string note;
  if (!SettleHostOptions(app, m, HostSettingsFiles(), &options, &note, &error)) {
    return EndBeforeScreen(m, options, error);
  }
  if (!note.empty()) std::cout << m.name << ": " << note << std::endl;

  auto host = BuildHost(options, m.frontend, m.serialFactory, &error, m.renderJob);
  // A window that cannot be opened (no display) can show nothing, and the message host finds so too.
  if (!host) return EndBeforeScreen(m, options, error);
  int status = 0;
  try {
    status = body(*host);
  } catch (const HostExit& e) {
    status = e.status;
  } catch (const std::exception& e) {
    // The window or terminal is given back before the message, so the message can be read.
    host.reset();
    std::cerr << m.name << ": " << e.what() << "\n";
    return 3;
  }
  host->ReportExit(status);
  return status;
}

}  // namespace tvx::platform
