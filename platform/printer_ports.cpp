// The printer port's back ends: a file, a device, a command, or a printer that is off.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/cups.h"
#include "platform/host_options.h"
#include "platform/timing.h"

namespace tvx::platform {
namespace {

namespace ps = printer_status;

// A printer that cannot take a byte now (a device out of paper, a command that has stopped
// reading) reports busy instead of holding the program in a write that never returns: the
// drivers then wait for it only as long as they wait for any busy printer. A busy status read
// gives the printer a real moment to take the byte, so that limit is one of real time even on
// the virtual clock of a scripted run (a slow print command is not taken for a stalled one).
uint8_t WritableStatus(int fd) {
  pollfd p{fd, POLLOUT, 0};
  const int r = ::poll(&p, 1, static_cast<int>(timing::kPrinterBusyPoll / timing::kMillisecond));
  if (r < 0) return errno == EINTR ? ps::kSelected : (ps::kIoError | ps::kSelected);
  if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return ps::kIoError | ps::kSelected;
  if (r == 0 || (p.revents & POLLOUT) == 0) return ps::kSelected;  // busy
  return ps::kReady;
}

// Writes one byte to a descriptor opened without blocking. The drivers send a byte only after
// the status said the printer takes it; should the descriptor still refuse it, it is given the
// busy limit to take it. False when the byte could not be delivered.
bool WriteByte(int fd, uint8_t byte) {
  for (;;) {
    const ssize_t n = ::write(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(timing::kPrinterBusyLimit / timing::kMillisecond)) > 0 &&
          (p.revents & POLLOUT) != 0) {
        continue;
      }
    }
    return false;
  }
}

// Appends every byte of every job to a file (or writes to a device such as /dev/usb/lp0). A
// write that fails reports an I/O error, so the program's drivers count it as a failed byte.
class FilePrinter final : public Printer {
 public:
  FilePrinter(std::string path, bool device) : path_(std::move(path)), device_(device) {}
  ~FilePrinter() override { CloseFile(); }

  uint8_t Initialise() override {
    CloseFile();
    error_ = false;
    return Status();
  }
  uint8_t Status() override {
    if (error_) return ps::kIoError | ps::kSelected;
    if (fd_ < 0) Open();
    return fd_ < 0 ? (ps::kIoError | ps::kSelected) : WritableStatus(fd_);
  }
  uint8_t Output(uint8_t byte) override {
    if (fd_ < 0) Open();
    if (fd_ >= 0 && WriteByte(fd_, byte)) return ps::kReady;
    if (fd_ >= 0) error_ = true;
    return ps::kIoError | ps::kSelected;
  }
  bool EndJob() override {
    const bool ok = !error_ && fd_ >= 0 && (device_ || ::fsync(fd_) == 0 || errno == EINVAL);
    CloseFile();
    return ok;
  }

 private:
  void Open() {
    const int flags = device_ ? (O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                              : (O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    fd_ = ::open(path_.c_str(), flags, 0644);
  }
  void CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  bool device_;
  int fd_ = -1;
  bool error_ = false;
};

// Pipes each job to a command (for example "lp -o raw"), started when the job's first byte is
// sent. A command that cannot be started, stops reading or ends with a failure is a printer error.
class CommandPrinter final : public Printer {
 public:
  explicit CommandPrinter(std::string command) : command_(std::move(command)) {}
  ~CommandPrinter() override { Finish(); }

  uint8_t Initialise() override {
    Finish();
    error_ = false;
    return ps::kReady;
  }
  uint8_t Status() override {
    if (error_) return ps::kIoError | ps::kSelected;
    return pipe_ == nullptr ? ps::kReady : WritableStatus(::fileno(pipe_));
  }
  uint8_t Output(uint8_t byte) override {
    if (error_) return Status();
    if (pipe_ == nullptr) {
      // A command that has gone away must not end the program with SIGPIPE.
      std::signal(SIGPIPE, SIG_IGN);
      pipe_ = ::popen(command_.c_str(), "w");
      if (pipe_ == nullptr) {
        error_ = true;
        return Status();
      }
      // The bytes go to the pipe itself, never through the stream's buffer, so a command that
      // stops reading shows as a busy printer rather than a write that never returns.
      const int fd = ::fileno(pipe_);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    if (!WriteByte(::fileno(pipe_), byte)) error_ = true;
    return Status();
  }
  bool EndJob() override { return Finish() && !error_; }

 private:
  bool Finish() {
    if (pipe_ == nullptr) return true;
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) error_ = true;
    return ok;
  }
  std::string command_;
  FILE* pipe_ = nullptr;
  bool error_ = false;
};

// A printer that is switched on but has no paper.
class OfflinePrinter final : public Printer {
 public:
  uint8_t Initialise() override { return Status(); }
  uint8_t Status() override { return ps::kOutOfPaper | ps::kSelected; }
  uint8_t Output(uint8_t) override { return Status(); }
  bool EndJob() override { return false; }
};

}  // namespace

bool CheckPrinterName(const std::string& where, std::string* why) {
  for (const std::string prefix : {"cups:", "cups-raw:"}) {
    if (where.rfind(prefix, 0) != 0) continue;
    const std::string queue = where.substr(prefix.size());
    // CUPS names a queue with up to 127 printable characters, none of them a space, "/" or "#".
    const bool named = !queue.empty() && queue.size() <= 127 &&
                       queue.find_first_of(" /#\t\"'") == std::string::npos &&
                       std::all_of(queue.begin(), queue.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (!named) {
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation): built once, as the loop ends
      *why = prefix + "QUEUE wants the name of a CUPS queue, not '" + queue + "'";
      return false;
    }
  }
  if (where == "|") {
    *why = "|command needs a command";
    return false;
  }
  return true;
}

std::unique_ptr<Printer> MakePrinter(const std::string& where, std::string* error,
                                     const JobRenderer& renderer) {
  if (std::string why; !CheckPrinterName(where, &why)) {
    *error = "--lpt1 " + why;
    return nullptr;
  }
  if (where == "offline") return std::make_unique<OfflinePrinter>();
  if (where.empty() || where == "cups") return MakeCupsPrinter("", false, renderer);
  if (where == "cups-raw") return MakeCupsPrinter("", true, nullptr);
  for (const std::string prefix : {"cups:", "cups-raw:"}) {
    if (where.rfind(prefix, 0) == 0)
      return MakeCupsPrinter(where.substr(prefix.size()), prefix == "cups-raw:", renderer);
  }
  if (where[0] == '|') return std::make_unique<CommandPrinter>(where.substr(1));
  struct stat st {};
  const bool device = ::stat(where.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  return std::make_unique<FilePrinter>(where, device);
}

}  // namespace tvx::platform
