// The serial port on a host device: a pty stands in for the unit's cable.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "measure/acquisition.h"
#include "measure/link.h"
#include "platform/host_options.h"
#include "tests/measure/link_rig.h"
#include "tests/measure/unit_process.h"

namespace tvx {
namespace {

using testing::LinkRig;
using testing::UnitProcess;

TEST(DevicePort, RawBytesBothWaysThenSilenceWhenTheOtherEndGoes) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);  // the port opens the slave by its name, as measure --com1 /dev/pts/N does
  platform::RealClock clock;
  auto port = platform::MakeDeviceSerialPort(name, clock);
  ASSERT_TRUE(port->Open());

  // Every byte value crosses unchanged: no echo, no line editing, no flow-control characters.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(::write(master, all.data(), all.size()), 256);
  std::vector<uint8_t> got;
  for (int tries = 0; tries < 100 && got.size() < 256; ++tries) {
    port->Advance(0);
    while (port->DataReady()) got.push_back(port->ReadData());
    port->WaitReadable(1000);
  }
  EXPECT_EQ(got, all);
  for (uint8_t b : {0x11, 0x13, 0x0D, 0x23}) port->WriteData(b);
  port->Advance(0);
  uint8_t back[8];
  usleep(10000);
  ASSERT_EQ(::read(master, back, sizeof back), 4);
  EXPECT_EQ(back[0], 0x11);
  EXPECT_EQ(back[2], 0x0D);
  EXPECT_TRUE(port->TransmitterEmpty());

  // The unit's end goes away: reads fail, and the port is a silent line from then on.
  ::close(master);
  port->Advance(0);
  EXPECT_FALSE(port->DataReady());
  port->WriteData(0x01);
  EXPECT_TRUE(port->TransmitterEmpty());
  EXPECT_FALSE(port->Open()) << "the pty is gone";
}

TEST(DevicePort, MissingDeviceIsASilentLineAndTheAcquisitionTimesOut) {
  LinkRig rig(std::make_unique<platform::VirtualClock>(platform::DateTime{}), [](platform::Clock& c) {
    return platform::MakeDeviceSerialPort("/nonexistent/tensiovex-line", c);
  });
  EXPECT_EQ(RunAcquisition(rig.p()), AcquisitionOutcome::TimedOut);
  EXPECT_EQ(rig.keys->waits.size(), 1u);
}

// The unit's cable pulled out and put back, without restarting the program: tensiovex-unit on a
// pty linked at the path the port names, stopped (the link goes with it) and started again (a
// new pty behind the same path).
TEST(DevicePort, AUnitThatWentAwayIsOpenedAgainAtTheNextStart) {
  if (!UnitProcess::Built()) GTEST_SKIP() << "tensiovex-unit is not built";
  testing::TestFolder scratch;
  const std::string path = (scratch.path() / "ttyTensiovex").string();
  LinkRig rig(std::make_unique<platform::RealClock>(),
              [&](platform::Clock& c) { return platform::MakeDeviceSerialPort(path, c); });
  Program& p = rig.p();
  platform::SerialPort& port = p.host.serial(1);
  auto handshake = [&] {
    const LinkResult r = OpenDeviceLink(p);
    CloseDeviceLink(p);
    return r;
  };

  auto unit = std::make_unique<UnitProcess>(std::vector<std::string>{"--link", path});
  ASSERT_FALSE(unit->Pty().empty()) << unit->firstLine;
  ASSERT_EQ(handshake(), LinkResult::Ok);

  // The port is still open when the unit goes: the next read finds the line gone.
  ASSERT_EQ(unit->Stop(), 0) << unit->report;
  for (int i = 0; i < 50 && port.Trouble().kind == platform::LineTrouble::Kind::None; ++i) {
    port.Advance(0);
    port.WaitReadable(1000);
  }
  EXPECT_EQ(port.Trouble().kind, platform::LineTrouble::Kind::Lost);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.Trouble().kind, platform::LineTrouble::Kind::Missing);

  unit = std::make_unique<UnitProcess>(std::vector<std::string>{"--link", path});
  ASSERT_FALSE(unit->Pty().empty()) << unit->firstLine;
  EXPECT_EQ(handshake(), LinkResult::Ok) << "the same path, a new device behind it";
  EXPECT_EQ(port.Trouble().kind, platform::LineTrouble::Kind::None);
  EXPECT_EQ(unit->Stop(), 0) << unit->report;
}

}  // namespace
}  // namespace tvx
