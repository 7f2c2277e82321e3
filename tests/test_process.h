#pragma once
// One of the built programs run as a whole process in a folder, with a script; its standard
// output, its event lines and its exit status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// `program` (a path) started with `args`, its input /dev/null, its output and errors to `out`;
// the test waits for it and sends it its signals.
inline pid_t StartProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Whether `path` comes to hold `text` (a snapshot is written while the test watches).
inline bool ShowsWithin(const std::filesystem::path& path, const std::string& text, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path) && ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace tvx::testing
