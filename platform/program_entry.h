#pragma once
// The common main of measure, setup and deluser: the host options, the host, the program run
// on it, and the exit status with its closing event line.
#include <functional>
#include <string>

#include "platform/host_options.h"

namespace tvx::platform {

struct ProgramMain {
  std::string name;         // "measure"
  std::string description;  // the --help headline
  FrontendKind frontend = FrontendKind::Window;
  bool withPorts = false;  // --com1, --com2, --lpt1
  SerialFactory serialFactory;
  JobRenderer renderJob;  // how the CUPS printer draws a job (measure); null: it cannot
};

int RunProgramMain(int argc, char** argv, const ProgramMain& m, const std::function<int(Host&)>& body);

}  // namespace tvx::platform
