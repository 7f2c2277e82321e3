// The serial port on a host device: the adapter a port nothing names takes, why a port is a
// silent line, and a device found again at the next open after it went away.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host_options.h"
#include "tests/test_host.h"
#include "tests/test_process.h"

namespace tvx::platform {
namespace {

namespace fs = std::filesystem;
using Kind = LineTrouble::Kind;

// A pty standing in for an adapter: the port opens the slave by its name, as a device node.
class Pty {
 public:
  Pty() {
    char name[128];
    int slave = -1;
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    ::close(slave);
    name_ = name;
  }
  ~Pty() { Unplug(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  const std::string& name() const { return name_; }
  // The other end goes: the slave reads EIO, as an adapter that was pulled out.
  void Unplug() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // What the port sent, after a moment.
  std::string Received() {
    ::usleep(20000);
    char buf[64];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

 private:
  int master_ = -1;
  std::string name_;
};

void Send(SerialPort& port, const std::string& bytes) {
  for (const char c : bytes) port.WriteData(static_cast<uint8_t>(c));
  port.Advance(0);
}

TEST(SerialAdapters, APortNothingNamesTakesTheOneAdapterTheSystemLists) {
  Pty a;
  Pty b;
  ASSERT_FALSE(a.name().empty());
  testing::TestFolder scratch;
  testing::WriteFile(scratch.path() / "notes.txt", "not a device");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in the folder, target
    bool made;                                               // the folder exists
    Kind kind;
  };
  const std::string file = (scratch.path() / "notes.txt").string();
  const Case cases[] = {
      {"no folder (no adapter was ever plugged in)", {}, false, Kind::NoAdapter},
      {"an empty folder", {}, true, Kind::NoAdapter},
      {"one adapter", {{"usb-FTDI_A-if00-port0", a.name()}}, true, Kind::None},
      {"one adapter and a link left by one that is gone",
       {{"usb-FTDI_A-if00-port0", a.name()}, {"usb-Gone-if00", "/dev/pts/tvx-gone"}},
       true,
       Kind::None},
      {"a link to something that is no device", {{"usb-odd", file}}, true, Kind::NoAdapter},
      {"two adapters",
       {{"usb-FTDI_A-if00-port0", a.name()}, {"usb-FTDI_B-if00-port0", b.name()}},
       true,
       Kind::SeveralAdapters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = scratch.path() / "by-id";
    fs::remove_all(folder);
    if (c.made) fs::create_directories(folder);
    for (const auto& [name, target] : c.links) fs::create_symlink(target, folder / name);
    RealClock clock;
    auto port = MakeAdapterSerialPort(folder.string(), 1, clock);
    EXPECT_EQ(port->Open(), c.kind == Kind::None);
    EXPECT_EQ(port->Trouble().kind, c.kind);
    if (c.kind != Kind::None) continue;
    Send(*port, "\x55\x0D");
    EXPECT_EQ(a.Received(), "\x55\x0D") << "the bytes go to the one adapter";
  }
}

TEST(SerialAdapters, AnAdapterPluggedInLaterIsFoundAtTheNextOpenAndOnePulledOutIsLost) {
  testing::TestFolder scratch;
  const fs::path folder = scratch.path() / "by-id";
  const fs::path link = folder / "usb-FTDI_A-if00-port0";
  RealClock clock;
  auto port = MakeAdapterSerialPort(folder.string(), 1, clock);
  EXPECT_FALSE(port->Open());
  EXPECT_EQ(port->Trouble().kind, Kind::NoAdapter);

  auto first = std::make_unique<Pty>();
  fs::create_directories(folder);
  fs::create_symlink(first->name(), link);
  ASSERT_TRUE(port->Open());
  Send(*port, "A");
  EXPECT_EQ(first->Received(), "A");

  // Pulled out while the port is open: the next read fails, and the port says which device went.
  first->Unplug();
  fs::remove(link);
  port->Advance(0);
  EXPECT_FALSE(port->DataReady());
  EXPECT_EQ(port->Trouble().kind, Kind::Lost);
  EXPECT_EQ(port->Trouble().device, link.string());
  EXPECT_FALSE(port->Open());
  EXPECT_EQ(port->Trouble().kind, Kind::NoAdapter);

  // Plugged in again (udev makes the same link to a new node): the next open takes it.
  Pty second;
  fs::create_symlink(second.name(), link);
  ASSERT_TRUE(port->Open());
  EXPECT_EQ(port->Trouble().kind, Kind::None);
  Send(*port, "B");
  EXPECT_EQ(second.Received(), "B");
}

// COM1 takes the adapter whenever nothing names it; COM2 only while COM1 is unnamed too, so that
// one adapter answers whichever port setup chose, and nothing goes to it unasked beside a
// named COM1.
TEST(SerialAdapters, COM2TakesTheAdapterOnlyWhileCOM1IsUnnamedToo) {
  Pty adapter;
  Pty other;
  testing::TestFolder scratch;
  fs::create_directories(scratch.path() / "by-id");
  fs::create_symlink(adapter.name(), scratch.path() / "by-id" / "usb-FTDI_A-if00-port0");
  struct Case {
    std::string com1, com2;
    Kind com1Kind, com2Kind;
    std::string com1Gets, com2Gets;  // which pty the port's bytes reach
  };
  const Case cases[] = {
      {"", "", Kind::None, Kind::None, "adapter", "adapter"},
      {other.name(), "", Kind::None, Kind::Unnamed, "other", ""},
      {"", other.name(), Kind::None, Kind::None, "adapter", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("com1 '" + c.com1 + "', com2 '" + c.com2 + "'");
    HostOptions o;
    o.headless = true;
    o.workingFolder = scratch.str();
    o.com1 = c.com1;
    o.com2 = c.com2;
    o.serialAdapters = (scratch.path() / "by-id").string();
    std::string error;
    auto host = BuildHost(o, FrontendKind::Window, nullptr, &error);
    ASSERT_NE(host, nullptr) << error;
    for (int number : {1, 2}) {
      SerialPort& port = host->serial(number);
      const std::string& gets = number == 1 ? c.com1Gets : c.com2Gets;
      EXPECT_EQ(port.Open(), !gets.empty()) << "COM" << number;
      EXPECT_EQ(port.Trouble().kind, number == 1 ? c.com1Kind : c.com2Kind) << "COM" << number;
      if (gets.empty()) continue;
      Send(port, "x");
      EXPECT_EQ((gets == "adapter" ? adapter : other).Received(), "x") << "COM" << number;
      port.Close();
    }
  }
}

// What a named device that does not open is, as the port tells it. The permission case runs as
// an ordinary account: as root, a child that has become nobody tries the device.
TEST(DevicePort, SaysWhyTheDeviceIsASilentLine) {
  testing::TestFolder scratch;
  RealClock clock;
  struct Case {
    std::string path;
    Kind kind;
  };
  testing::WriteFile(scratch.path() / "notes.txt", "not a device");
  const Case cases[] = {{"/nonexistent/ttyUSB0", Kind::Missing},
                        {(scratch.path() / "no-such-tty").string(), Kind::Missing},
                        {(scratch.path() / "notes.txt").string(), Kind::Unusable},
                        {scratch.str(), Kind::Unusable}};
  for (const Case& c : cases) {
    auto port = MakeDeviceSerialPort(c.path, clock);
    EXPECT_FALSE(port->Open()) << c.path;
    EXPECT_EQ(port->Trouble().kind, c.kind) << c.path;
    EXPECT_EQ(port->Trouble().device, c.path);
  }

  // A device node the account may not open: the group that may, from the node itself.
  const fs::path device = scratch.path() / "ttyS9";
  testing::WriteFile(device, "");
  const bool root = ::geteuid() == 0;
  const uid_t nobody = 65534;
  if (root) {
    const struct group* dialout = ::getgrnam("dialout");
    ASSERT_EQ(::chown(device.c_str(), nobody, dialout ? dialout->gr_gid : nobody), 0);
  }
  ASSERT_EQ(::chmod(device.c_str(), 0), 0);
  struct stat st {};
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  const struct group* owner = ::getgrgid(st.st_gid);
  const std::string expected = st.st_gid != 0 && owner ? owner->gr_name : "dialout";

  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(result[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
    // The remedy it also writes on standard error is not this test's business.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    RealClock childClock;
    auto port = MakeDeviceSerialPort(device.string(), childClock);
    const bool opened = port->Open();
    const LineTrouble t = port->Trouble();
    const std::string said = std::string(opened ? "opened" : "refused") + " " +
                             std::to_string(static_cast<int>(t.kind)) + " " + t.group;
    (void)!::write(result[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(result[1]);
  std::string said;
  char buf[128];
  for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(result[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not become nobody";
  EXPECT_EQ(said, "refused " + std::to_string(static_cast<int>(Kind::PermissionDenied)) + " " + expected);
}

}  // namespace
}  // namespace tvx::platform
