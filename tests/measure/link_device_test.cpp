// The serial port on a host device: a pty stands in for the unit's cable.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "measure/acquisition.h"
#include "platform/host_options.h"
#include "tests/measure/link_rig.h"

namespace tvx {
namespace {

using testing::LinkRig;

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

}  // namespace
}  // namespace tvx
