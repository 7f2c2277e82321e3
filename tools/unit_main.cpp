// tensiovex-unit: the simulated Tensiovex unit on a new pty, for measure --com1 /dev/pts/N (or
// the --link path). It paces itself as a unit on a 9,600-baud line would, serves until stopped,
// and on SIGINT or SIGTERM says on standard error how many frames it sent and ends with status 0.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>

#include "platform/version.h"
#include "tools/tool_usage.h"
#include "unit/patient_model.h"
#include "unit/settings.h"
#include "unit/unit_device.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

uint64_t NowMicros() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now() - start).count());
}

struct Pty {
  int master = -1;
  int slave = -1;  // held open so the master never reads EIO while the program is away
  std::string name;
};

bool OpenPty(Pty* pty, std::string* error) {
  pty->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty->master < 0 || ::grantpt(pty->master) != 0 || ::unlockpt(pty->master) != 0) {
    *error = std::string("cannot make a pty: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (::ptsname_r(pty->master, name, sizeof name) != 0) {
    *error = "cannot name the pty";
    return false;
  }
  pty->name = name;
  pty->slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty->slave < 0) {
    *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  // Raw from the start: no echo, no line editing, whatever the program does later.
  termios t{};
  ::tcgetattr(pty->slave, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  ::tcsetattr(pty->slave, TCSANOW, &t);
  return true;
}

void ClosePty(Pty* pty) {
  if (pty->slave >= 0) ::close(pty->slave);
  if (pty->master >= 0) ::close(pty->master);
  pty->slave = pty->master = -1;
}

// The --link path is a symbolic link we own: an existing link is replaced, anything else is left
// alone and refused.
bool MakeLink(const std::string& path, const std::string& target, std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      *error = path + " exists and is not a symbolic link; not replacing it";
      return false;
    }
    ::unlink(path.c_str());
  }
  if (::symlink(target.c_str(), path.c_str()) != 0) {
    *error = "cannot make the link " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void RemoveLink(const std::string& path, const std::string& target) {
  char buf[256];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n > 0 && std::string(buf, static_cast<size_t>(n)) == target) ::unlink(path.c_str());
}

struct Outgoing {
  uint8_t byte;
  bool endsFrame;
};

int RunUnit(int argc, char** argv) {
  CLI::App app{"tensiovex-unit: the simulated Tensiovex unit on a new pty"};
  tvx::platform::AddVersionFlag(app, "tensiovex-unit");
  bool pty = false;
  std::string link;
  std::string values[8];
  const char* keys[8] = {"sys", "dia", "hr", "seed", "peak", "rate", "zero", "fault"};
  const char* help[8] = {"systolic pressure, mmHg (default 120)",
                         "diastolic pressure, mmHg (default 80)",
                         "heart rate, beats per minute (default 72)",
                         "seed of the patient's variations (default: from the time, +1 each start)",
                         "pressure the user pumps to, mmHg (default 220)",
                         "let-down rate, mmHg per second (default 3)",
                         "raw pressure count with the cuff open to air (default 4)",
                         "none, timeout, status, stall, garbage or unplug@SECONDS (default none)"};
  bool stress = false;
  app.add_flag("--pty", pty, "serve on a new pty (printed as \"PTY /dev/pts/N\")")->required();
  app.add_option("--link", link, "also make PATH a symbolic link to the pty");
  for (int i = 0; i < 8; ++i) app.add_option(std::string("--") + keys[i], values[i], help[i]);
  app.add_flag("--stress", stress, "send frames back to back as fast as the pty takes them");
  if (const auto status = tvx::tools::ParseCommandLine(app, argc, argv, "tensiovex-unit", 2)) return *status;

  tvx::unit::UnitSettings settings;
  std::string error;
  for (int i = 0; i < 8; ++i) {
    if (!values[i].empty() && !tvx::unit::SetUnitSetting(settings, keys[i], values[i], &error)) {
      std::cerr << "tensiovex-unit: --" << error << "\n";
      return 2;
    }
  }
  if (!tvx::unit::CheckUnitSettings(settings, &error)) {
    std::cerr << "tensiovex-unit: " << error << "\n";
    return 2;
  }
  settings.stress = stress;
  // Without --seed every run measures a new patient: the first seed comes from the time.
  const auto wall = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  tvx::unit::ChooseRunSeed(settings, static_cast<uint32_t>(tvx::unit::Random(wall).Next()));

  Pty line;
  if (!OpenPty(&line, &error) || (!link.empty() && !MakeLink(link, line.name, &error))) {
    std::cerr << "tensiovex-unit: " << error << "\n";
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  std::cout << "PTY " << line.name << std::endl;

  tvx::unit::UnitDevice unit(settings);
  std::deque<Outgoing> out;
  uint64_t framesWritten = 0;
  uint64_t bytesDropped = 0;
  constexpr size_t kOutLimit = size_t{64} * 1024;  // a unit nobody listens to loses what does not fit
  const tvx::unit::UnitDevice::Sink sink = [&](uint8_t b, bool endsFrame) {
    if (out.size() >= kOutLimit) {
      ++bytesDropped;
      return;
    }
    out.push_back(Outgoing{b, endsFrame});
  };

  while (!gStop) {
    const uint64_t now = NowMicros();
    if (line.master >= 0) {
      uint8_t buf[256];
      const ssize_t n = ::read(line.master, buf, sizeof buf);
      for (ssize_t i = 0; i < n; ++i) {
        unit.Transmit(now, sink);
        unit.Receive(buf[i], now);
      }
      unit.Transmit(now, sink);
      if (settings.stress && out.size() < 4096) unit.StressFill(now, 4096, sink);
      while (!out.empty()) {
        uint8_t chunk[512];
        size_t k = 0;
        for (; k < out.size() && k < sizeof chunk; ++k) chunk[k] = out[k].byte;
        const ssize_t w = ::write(line.master, chunk, k);
        if (w <= 0) break;
        for (ssize_t i = 0; i < w; ++i) {
          framesWritten += out.front().endsFrame;
          out.pop_front();
        }
      }
      if (unit.lineGone()) {
        // The cable is pulled: the program's side of the pty hangs up.
        ClosePty(&line);
      }
    }
    // Sleep until the unit has its next byte due, a byte comes, the pty takes more, or a signal.
    const uint64_t due = unit.NextEventTime();
    uint64_t wait = due > now ? due - now : 0;
    if (wait > 50'000) wait = 50'000;
    if (settings.stress && unit.streaming()) wait = 50'000;
    pollfd p{
        line.master,
        static_cast<short>(POLLIN | (out.empty() && !(settings.stress && unit.streaming()) ? 0 : POLLOUT)),
        0};
    const timespec ts{0, static_cast<long>(wait) * 1000};
    if (line.master >= 0) {
      ::ppoll(&p, 1, &ts, nullptr);
    } else {
      ::nanosleep(&ts, nullptr);
    }
  }

  if (!link.empty()) RemoveLink(link, line.name);
  ClosePty(&line);
  std::cerr << "tensiovex-unit: frames sent " << framesWritten << ", streams " << unit.streams();
  if (bytesDropped > 0) std::cerr << ", bytes dropped " << bytesDropped;
  std::cerr << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunUnit(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tensiovex-unit: " << e.what() << "\n";
    return 2;
  }
}
