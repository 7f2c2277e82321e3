#pragma once
// The version every program and tool shows with --version; it comes from the build's project
// version, so the package, the manual pages and the programs never disagree.
#include <string>

namespace CLI {
class App;
}

namespace tvx::platform {

std::string VersionText(const std::string& program);  // "tensiovex (Tensiovex for Linux) 1.0.0"
void AddVersionFlag(CLI::App& app, const std::string& program);

}  // namespace tvx::platform
