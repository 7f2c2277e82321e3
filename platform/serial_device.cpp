// The serial port on a host device or pty: termios raw 9,600 baud 8N1, no flow control,
// non-blocking. The device is looked up and opened afresh each time the program opens its link,
// so a unit that was plugged in (or a pty that was made) after the program started is found, and
// one that was unplugged and plugged in again is opened again. A device that cannot be opened,
// or that goes away (a read error, a hang-up), is a silent line until the next open: nothing
// arrives and writes vanish, and the program takes its time-out path; the port keeps why, for the
// program to tell. A device the user may not open is the one case the user can mend, so that one
// is also told on standard error, with the remedy.
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "platform/host_options.h"

namespace tvx::platform {
namespace {

// Where the port's device is, looked up at every open; nothing, with `why` set, when there is
// no device to open.
using LocateDevice = std::function<std::optional<std::string>(LineTrouble* why)>;

// The group that may open the device; serial devices belong to dialout, which is also the
// answer when the device is root's own.
std::string DeviceGroup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_gid != 0) {
    if (const struct group* g = ::getgrgid(st.st_gid); g && g->gr_name) return g->gr_name;
  }
  return "dialout";
}

LineTrouble OpenFailure(const std::string& path, int error) {
  LineTrouble t;
  t.device = path;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      t.kind = LineTrouble::Kind::Missing;
      break;
    case EACCES:
    case EPERM:
      t.kind = LineTrouble::Kind::PermissionDenied;
      t.group = DeviceGroup(path);
      break;
    default:
      t.kind = LineTrouble::Kind::Unusable;
      break;
  }
  return t;
}

class DeviceSerialPort final : public SerialPort {
 public:
  DeviceSerialPort(LocateDevice locate, Clock& clock) : locate_(std::move(locate)), clock_(clock) {}
  ~DeviceSerialPort() override { Close(); }

  bool Open() override {
    Close();
    trouble_ = {};
    const std::optional<std::string> path = locate_(&trouble_);
    if (!path) return false;
    path_ = *path;
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      trouble_ = OpenFailure(path_, errno);
      if (trouble_.kind == LineTrouble::Kind::PermissionDenied && !toldPermission_) TellPermission();
      return false;
    }
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) {
      Unusable();
      return false;
    }
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN 1 a non-blocking read tells the cases apart: EAGAIN is no byte yet, 0 a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
      Unusable();
      return false;
    }
    // DTR and RTS up, as the program's modem control asks; a pty has no modem lines (ENOTTY).
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd_, TIOCMBIS, &lines);
    ::tcflush(fd_, TCIOFLUSH);
    rx_.clear();
    tx_.clear();
    return true;
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    tx_.clear();
  }

  // The line status shows what the last poll point brought in (Advance). Reading the device here
  // as well would let a unit that sends without pause keep the receive loop going for ever.
  bool DataReady() override {
    if (rx_.empty()) PullOnce();
    return !rx_.empty();
  }

  uint8_t ReadData() override {
    if (rx_.empty()) return 0;
    const uint8_t b = rx_.front();
    rx_.pop_front();
    return b;
  }

  bool TransmitterEmpty() override {
    Push();
    if (!tx_.empty()) return false;
    if (fd_ < 0) return true;
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return true;
    return queued == 0;
  }

  void WriteData(uint8_t byte) override {
    if (fd_ < 0) return;
    if (tx_.size() < kBufferLimit) tx_.push_back(byte);
    Push();
  }

  void SetReceiveInterrupt(bool on) override { rxOn_ = on; }
  bool ReceiveInterruptEnabled() const override { return rxOn_; }
  LineTrouble Trouble() const override { return trouble_; }

  void Advance(uint64_t) override {
    pulledSinceAdvance_ = false;
    Pull();
    Push();
  }

  // The slice is slept whole: bytes wait in the device's buffer until the next poll point (a
  // millisecond at most in the acquisition), so the program wakes once a pass rather than at
  // every byte. A hang-up shows at the next read.
  void WaitReadable(uint64_t micros) override { clock_.Sleep(micros); }

 private:
  // Bytes held for the program; past this the device's own buffer holds the rest.
  static constexpr size_t kBufferLimit = 4096;

  void LineGone() {
    Close();
    trouble_ = LineTrouble{LineTrouble::Kind::Lost, path_, {}};
  }

  void Unusable() {
    Close();
    trouble_ = LineTrouble{LineTrouble::Kind::Unusable, path_, {}};
  }

  // Once per port: the program retries at every measurement, and one explanation is enough.
  void TellPermission() {
    toldPermission_ = true;
    const std::string& owner = trouble_.group;
    std::cerr << "serial port " << path_ << ": permission denied. The port belongs to the group " << owner
              << "; add the user to it (sudo adduser $USER " << owner
              << ") and log in again. Until then the port is a silent line." << std::endl;
  }

  // One read between two poll points at most when the buffer ran dry.
  void PullOnce() {
    if (pulledSinceAdvance_) return;
    pulledSinceAdvance_ = true;
    Pull();
  }

  void Pull() {
    if (fd_ < 0 || rx_.size() >= kBufferLimit) return;
    uint8_t buf[1024];
    const size_t room = kBufferLimit - rx_.size();
    const ssize_t n = ::read(fd_, buf, room < sizeof buf ? room : sizeof buf);
    if (n > 0) {
      rx_.insert(rx_.end(), buf, buf + n);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      // A hang-up or EIO: the other end has gone (a pty whose master closed, an unplugged
      // adapter).
      LineGone();
    }
  }

  void Push() {
    while (fd_ >= 0 && !tx_.empty()) {
      const uint8_t b = tx_.front();
      const ssize_t n = ::write(fd_, &b, 1);
      if (n == 1) {
        tx_.pop_front();
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
      } else {
        LineGone();
      }
    }
  }

  LocateDevice locate_;
  std::string path_;  // the device of the last open
  Clock& clock_;
  int fd_ = -1;
  bool rxOn_ = false;
  bool pulledSinceAdvance_ = false;
  bool toldPermission_ = false;
  LineTrouble trouble_;
  std::deque<uint8_t> rx_;
  std::deque<uint8_t> tx_;
};

}  // namespace

std::vector<std::string> ListSerialAdapters(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A link left behind by a device that is gone leads nowhere and is no adapter.
    struct stat st {};
    if (::stat(it->path().c_str(), &st) == 0 && S_ISCHR(st.st_mode)) found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::unique_ptr<SerialPort> MakeDeviceSerialPort(const std::string& path, Clock& clock) {
  return std::make_unique<DeviceSerialPort>([path](LineTrouble*) { return path; }, clock);
}

std::unique_ptr<SerialPort> MakeAdapterSerialPort(const std::string& folder, int number, Clock& clock) {
  auto toldSeveral = std::make_shared<bool>(false);
  auto locate = [folder, number, toldSeveral](LineTrouble* why) -> std::optional<std::string> {
    const std::vector<std::string> adapters = ListSerialAdapters(folder);
    if (adapters.size() == 1) return adapters.front();
    why->kind = adapters.empty() ? LineTrouble::Kind::NoAdapter : LineTrouble::Kind::SeveralAdapters;
    why->device = folder;
    // Which one is the unit's is for the person who set the machine up to say; the names help.
    if (!adapters.empty() && !*toldSeveral) {
      *toldSeveral = true;
      std::cerr << "serial port COM" << number << ": " << adapters.size() << " serial adapters in " << folder
                << ":";
      for (const std::string& a : adapters) std::cerr << " " << a;
      std::cerr << "; name the unit's with --com" << number << ". Until then the port is a silent line."
                << std::endl;
    }
    return std::nullopt;
  };
  return std::make_unique<DeviceSerialPort>(std::move(locate), clock);
}

std::unique_ptr<SerialPort> MakeUnnamedSerialPort(Clock& clock) {
  return std::make_unique<DeviceSerialPort>(
      [](LineTrouble* why) -> std::optional<std::string> {
        why->kind = LineTrouble::Kind::Unnamed;
        return std::nullopt;
      },
      clock);
}

}  // namespace tvx::platform
