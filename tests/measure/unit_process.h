#pragma once
// tensiovex-unit as a child process: its pty, and its closing report.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tvx::testing {

class UnitProcess {
 public:
  // Built beside the test and benchmark programs.
  static std::string Binary() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tensiovex-unit").string();
  }
  static bool Built() { return std::filesystem::exists(Binary()); }

  explicit UnitProcess(const std::vector<std::string>& options) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> args{Binary(), "--pty"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~UnitProcess() {
    Stop();
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  // The pty path from the first line, "PTY /dev/pts/N"; empty if none came within 5 s.
  std::string Pty() {
    std::string line;
    pollfd p{out_, POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
      char buf[128];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    firstLine = line.substr(0, line.find('\n'));
    return firstLine.rfind("PTY ", 0) == 0 ? firstLine.substr(4) : std::string();
  }

  // SIGTERM, then the exit status and what the unit said on standard error.
  int Stop() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    char buf[512];
    ssize_t n;
    while ((n = ::read(err_, buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(n));
    return status_;
  }

  // The "frames sent N" of the closing report.
  long FramesSent() const {
    const size_t at = report.find("frames sent ");
    return at == std::string::npos ? -1 : std::stol(report.substr(at + 12));
  }

  std::string firstLine;
  std::string report;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int status_ = -1;
};

}  // namespace tvx::testing
