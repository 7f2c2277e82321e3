// measure: the Tensiovex measuring program.
#include <CLI/CLI.hpp>
#include <iostream>

#include "frame/program.h"
#include "frame/startup.h"
#include "measure/serial_factory.h"
#include "platform/host_options.h"

int main(int argc, char** argv) {
  CLI::App app{"measure: blood pressure and pulse wave measurement with the Tensiovex unit"};
  tvx::platform::HostOptions options;
  tvx::platform::AddHostOptions(app, options, true);
  CLI11_PARSE(app, argc, argv);

  std::string error;
  auto host = tvx::platform::BuildHost(options, tvx::platform::FrontendKind::Window, tvx::OpenSerialPort, &error);
  if (!host) {
    std::cerr << "measure: " << error << "\n";
    return 2;
  }
  int status = 0;
  try {
    tvx::Program program(*host);
    status = tvx::RunMeasure(program);
  } catch (const tvx::platform::HostExit& e) {
    status = e.status;
  }
  host->ReportExit(status);
  return status;
}
