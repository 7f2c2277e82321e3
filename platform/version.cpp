/*
 * Joins a program name with TVX_VERSION and hands the text to CLI11 as the reply to --version.
 */
#include "platform/version.h"

#include <CLI/CLI.hpp>

namespace tvx::platform {

std::string VersionText(const std::string& program) {
  return program + " (Tensiovex for Linux) " + TVX_VERSION;
}

void AddVersionFlag(CLI::App& app, const std::string& program) {
  app.set_version_flag("--version", VersionText(program), "print the version and exit");
}

}  // namespace tvx::platform
