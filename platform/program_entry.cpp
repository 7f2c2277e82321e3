#include "platform/program_entry.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "platform/command_line.h"
#include "platform/data_folder.h"
#include "platform/version.h"

namespace tvx::platform {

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
    const auto choice = ChooseDataFolder(HostDataFolderPlaces(*settings), DataFolderUse::Furnish, error);
    if (!choice) return false;
    options->workingFolder = choice->folder;
    *note = choice->note;
  }
  return true;
}

int RunProgramMain(int argc, char** argv, const ProgramMain& m, const std::function<int(Host&)>& body) {
  CLI::App app{m.description, m.name};
  HostOptions options;
  AddHostOptions(app, options, m.withPorts);
  AddVersionFlag(app, m.name);
  constexpr int kUsage = 2;
  if (const auto status = ParseCommandLine(app, argc, argv, m.name, kUsage)) return *status;

  std::string error;
  std::string note;
  if (!SettleHostOptions(app, m, HostSettingsFiles(), &options, &note, &error)) {
    std::cerr << m.name << ": " << error << "\n";
    return 2;
  }
  if (!note.empty()) std::cout << m.name << ": " << note << std::endl;

  auto host = BuildHost(options, m.frontend, m.serialFactory, &error, m.renderJob);
  if (!host) {
    std::cerr << m.name << ": " << error << "\n";
    return 2;
  }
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
