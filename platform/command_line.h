#pragma once
// The command line of a program or tool: --help (and --version) print and end with status 0 as
// the option library has them; every usage error ends with one line on standard error, naming
// the command and the fault, and the command's documented status rather than the library's own
// codes.
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace tvx::platform {

// Nothing when the tool goes on; otherwise the status it ends with.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, std::string_view tool,
                                           int usageStatus) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    std::string what = e.what();
    for (char& c : what) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::cerr << tool << ": " << what << " (--help for usage)\n";
    return usageStatus;
  }
}

}  // namespace tvx::platform
