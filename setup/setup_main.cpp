// setup: writes the display adapter, printer and serial port of measure into Measure.cfg.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "platform/host_options.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  CLI::App app{"setup: chooses the display adapter, printer and serial port of measure (Measure.cfg)"};
  tvx::platform::HostOptions options;
  tvx::platform::AddHostOptions(app, options, false);
  CLI11_PARSE(app, argc, argv);

  std::string error;
  auto host = tvx::platform::BuildHost(options, tvx::platform::FrontendKind::Terminal, nullptr, &error);
  if (!host) {
    std::cerr << "setup: " << error << "\n";
    return 2;
  }
  int status = 0;
  try {
    status = tvx::setup::RunSetup(*host);
  } catch (const tvx::platform::HostExit& e) {
    status = e.status;
  } catch (const std::exception& e) {
    // The terminal is given back before the message, so the message can be read.
    host.reset();
    std::cerr << "setup: " << e.what() << "\n";
    return 3;
  }
  host->ReportExit(status);
  return status;
}
