#pragma once
// One of the built programs run as a whole process in a folder, with a script; its standard
// output, its event lines and its exit status.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tvx::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

struct ProcessRun {
  int status = -1;
  std::string out;     // the system's text output
  std::string events;  // beep / snap / exit lines
};

// `program` (a name in the build folder) --headless in `work` with the script and the extra
// options; the script and the two outputs are kept in `scratch`. The account's settings file of
// whoever runs the tests is not read: a port or printer named there would change the run.
inline ProcessRun RunHeadless(const std::string& program, const std::filesystem::path& scratch,
                              const std::filesystem::path& work, const std::string& script,
                              const std::string& options = "") {
  const std::filesystem::path scriptPath = scratch / "run.script";
  WriteFile(scriptPath, script);
  const std::string command = "XDG_CONFIG_HOME='" + (scratch / "no-settings").string() + "' '" +
                              std::string(TVX_BUILD_DIR) + "/" + program + "' --headless " + options +
                              " --workdir '" + work.string() + "' --script '" + scriptPath.string() + "' >'" +
                              (scratch / "out").string() + "' 2>'" + (scratch / "err").string() +
                              "' </dev/null";
  const int raw = std::system(command.c_str());
  ProcessRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(scratch / "out");
  r.events = ReadFile(scratch / "err");
  return r;
}

}  // namespace tvx::testing
