// The printer port's back ends as the drivers meet them: a device or a command that stops taking
// bytes shows as a busy printer (which the drivers wait for only up to their limit) instead of
// holding the program in a write that never returns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host_options.h"
#include "tests/test_host.h"

namespace tvx {
namespace {

namespace ps = platform::printer_status;

// A pseudo-terminal whose other end nobody reads: a character device that, once its buffer is
// full, takes no more bytes, like a printer out of paper behind a USB port.
struct StalledDevice {
  int master = -1;
  std::string path;
  StalledDevice() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    path = ::ptsname(master);
    termios t{};
    const int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
      path.clear();
      return;
    }
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
  }
  ~StalledDevice() {
    if (master >= 0) ::close(master);
  }
};

// Sends bytes the way the drivers do, a status read before each, until the printer says busy.
uint8_t SendUntilBusy(platform::Printer& printer, size_t limit) {
  uint8_t status = printer.Status();
  for (size_t i = 0; i < limit && (status & ps::kNotBusy) != 0; ++i) {
    printer.Output(0x55);
    status = printer.Status();
  }
  return status;
}

TEST(PrinterPorts, ADeviceThatStopsTakingBytesIsBusyNotAHang) {
  StalledDevice device;
  if (device.path.empty()) GTEST_SKIP() << "no pseudo-terminals here";
  std::string error;
  auto printer = platform::MakePrinter(device.path, &error);
  ASSERT_NE(printer, nullptr) << error;
  printer->Initialise();
  const uint8_t status = SendUntilBusy(*printer, 4u << 20);
  EXPECT_EQ(status & ps::kNotBusy, 0) << "the device never filled up";
  EXPECT_EQ(status & (ps::kIoError | ps::kOutOfPaper | ps::kTimeout), 0);
}

TEST(PrinterPorts, ACommandThatStopsReadingIsBusyNotAHang) {
  std::string error;
  auto printer = platform::MakePrinter("|sleep 0.3", &error);
  ASSERT_NE(printer, nullptr) << error;
  printer->Initialise();
  const uint8_t status = SendUntilBusy(*printer, 4u << 20);
  EXPECT_EQ(status & ps::kNotBusy, 0) << "the pipe never filled up";
  EXPECT_EQ(status & (ps::kIoError | ps::kOutOfPaper | ps::kTimeout), 0);
}

TEST(PrinterPorts, Lpt1NamesACupsQueueOrRefusesWhatCannotBeOne) {
  for (const char* where : {"", "cups", "cups:Ufficio_2", "cups-raw", "cups-raw:laser.piano-1"}) {
    std::string error;
    EXPECT_NE(platform::MakePrinter(where, &error), nullptr) << where << ": " << error;
  }
  for (const char* where : {"cups:", "cups-raw:", "cups:a b", "cups:x/y", "cups:#1"}) {
    std::string error;
    EXPECT_EQ(platform::MakePrinter(where, &error), nullptr) << where;
    EXPECT_NE(error.find("QUEUE"), std::string::npos) << where << ": " << error;
  }
}

// A CUPS server that takes the connection and never answers: the job fails within the printer's
// bound, and the program goes on.
TEST(PrinterPorts, ACupsServerThatDoesNotAnswerFailsTheJob) {
  testing::TestFolder folder;
  const std::string path = folder.str() + "/silent.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ::setenv("CUPS_SERVER", path.c_str(), 1);

  std::string error;
  auto printer = platform::MakePrinter("cups-raw:tvx", &error);
  ASSERT_NE(printer, nullptr) << error;
  printer->Initialise();
  for (const char b : std::string("\x1B"
                                  "Ex\x0C"))
    printer->Output(static_cast<uint8_t>(b));
  EXPECT_FALSE(printer->EndJob());
  // The next job starts afresh.
  EXPECT_EQ(printer->Initialise() & ps::kIoError, 0);
  ::close(listener);
}

}  // namespace
}  // namespace tvx
