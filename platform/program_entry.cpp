/*
 * Turns a command line into a program run and an exit status: the options are parsed, a data
 * folder is chosen when none was given, the host is built and the body runs on it. Failing to get
 * a folder or host gives 2, a standard exception from the body 3; otherwise the body or a HostExit
 * sets the status.
 */
#include "platform/program_entry.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "platform/data_folder.h"
#include "platform/version.h"

namespace tvx::platform {

int RunProgramMain(int argc, char** argv, const ProgramMain& m, const std::function<int(Host&)>& body) {
  CLI::App app{m.description};
  HostOptions options;
  AddHostOptions(app, options, m.withPorts);
  AddVersionFlag(app, m.name);
  CLI11_PARSE(app, argc, argv);

  if (app.count("--workdir") == 0) {
    std::string error;
    const auto choice = ChooseDataFolder(HostDataFolderPlaces(), &error);
    if (!choice) {
      std::cerr << m.name << ": " << error << "\n";
      return 2;
    }
    options.workingFolder = choice->folder;
    if (!choice->note.empty()) std::cout << m.name << ": " << choice->note << std::endl;
  }

  std::string error;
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
  // Reached after a normal return or a HostExit; the exception path has already released the host.
  host->ReportExit(status);
  return status;
}

}  // namespace tvx::platform
