// A whole acquisition in real time against tensiovex-unit on a real pty.
#include <gtest/gtest.h>

#include <thread>

#include "core/protocol.h"
#include "measure/acquisition.h"
#include "measure/link.h"
#include "platform/host_options.h"
#include "tests/measure/link_rig.h"
#include "tests/measure/unit_process.h"
#include "unit/patient_model.h"

namespace tvx {
namespace {

using testing::LinkRig;
using testing::UnitProcess;

TEST(AcquisitionOverPty, EveryFrameTheUnitSentArrivesAndTheRecordingIsUnbroken) {
  if (!UnitProcess::Built()) GTEST_SKIP() << "tensiovex-unit is not built";
  // A quick let-down keeps the run short: pumped to 160, then 20 mmHg a second.
  unit::UnitSettings s;
  s.peak = 160;
  s.rate = 20;
  s.seed = 3;
  UnitProcess unit({"--peak", "160", "--rate", "20", "--seed", "3"});
  const std::string pty = unit.Pty();
  ASSERT_FALSE(pty.empty()) << unit.firstLine;

  LinkRig rig(std::make_unique<platform::RealClock>(),
              [&](platform::Clock& c) { return platform::MakeDeviceSerialPort(pty, c); });
  Program& p = rig.p();
  p.measure.RangeUpper = 120;
  p.measure.RangeLower = 50;
  p.measure.ScaleTop = 200;
  ASSERT_EQ(RunAcquisition(p), AcquisitionOutcome::Recorded);

  // What the unit sent after the stop, while the receive interrupt was off, is still on the line.
  platform::SerialPort& port = p.host.serial(1);
  uint32_t afterwards = 0;
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (port.DataReady()) afterwards += port.ReadData() == protocol::kFrameSync;
  }
  ASSERT_EQ(unit.Stop(), 0) << unit.report;
  ASSERT_GT(unit.FramesSent(), 0) << unit.report;
  EXPECT_EQ(p.measure.link.framesReceived + afterwards, static_cast<uint32_t>(unit.FramesSent()));

  // The recording is a run of consecutive frames of the unit's own stream.
  const MeasurementRecord& r = p.record;
  ASSERT_GT(r.SampleCount, 100);
  unit::PatientModel model(s, 0, 160);
  std::vector<unit::UnitFrame> frames;
  for (long i = 0; i < unit.FramesSent(); ++i) frames.push_back(model.Next());
  size_t k = 0;
  while (k < frames.size() && !(frames[k].pressure == r.CuffPressure[0] &&
                                frames[k].pulse == r.PulseWave[0] && frames[k + 1].pulse == r.PulseWave[1])) {
    ++k;
  }
  ASSERT_LT(k + r.SampleCount, frames.size() + 1);
  for (uint16_t i = 0; i < r.SampleCount; ++i) {
    ASSERT_EQ(r.CuffPressure[i], frames[k + i].pressure) << i;
    ASSERT_EQ(r.PulseWave[i], frames[k + i].pulse) << i;
  }
  // Every second tail byte of the same run. The recording may begin in the tail of the frame
  // before its first pressure sample, with either parity.
  std::vector<uint8_t> tails;
  for (const unit::UnitFrame& f : frames) tails.insert(tails.end(), f.phono.begin(), f.phono.end());
  auto keptFrom = [&](size_t first) {
    for (uint16_t j = 0; j < r.PhonoCount; ++j) {
      if (first + 2 * j >= tails.size() || r.PhonoWave[j] != tails[first + 2 * j]) return false;
    }
    return true;
  };
  bool found = false;
  for (size_t first = k == 0 ? 0 : 6 * (k - 1); first <= 6 * k + 1 && !found; ++first)
    found = keptFrom(first);
  EXPECT_TRUE(found);
  EXPECT_NEAR(r.PhonoCount, 3 * r.SampleCount, 6);
}

}  // namespace
}  // namespace tvx
