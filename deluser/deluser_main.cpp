// deluser: removes users from the user list of measure (USER.NME).
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "deluser/deluser.h"
#include "platform/host_options.h"

int main(int argc, char** argv) {
  CLI::App app{
      "deluser: removes users, named by their access code, from the user list of measure (USER.NME)"};
  tvx::platform::HostOptions options;
  tvx::platform::AddHostOptions(app, options, false);
  CLI11_PARSE(app, argc, argv);

  std::string error;
  auto host = tvx::platform::BuildHost(options, tvx::platform::FrontendKind::Terminal, nullptr, &error);
  if (!host) {
    std::cerr << "deluser: " << error << "\n";
    return 2;
  }
  int status = 0;
  try {
    status = tvx::deluser::RunDeluser(*host);
  } catch (const tvx::platform::HostExit& e) {
    status = e.status;
  } catch (const std::exception& e) {
    // The terminal is given back before the message, so the message can be read.
    host.reset();
    std::cerr << "deluser: " << e.what() << "\n";
    return 3;
  }
  host->ReportExit(status);
  return status;
}
