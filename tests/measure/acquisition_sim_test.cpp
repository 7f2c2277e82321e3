// Whole acquisitions against the simulated unit in program time: the normal road, the fault
// modes and the edges of the recording.
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "core/protocol.h"
#include "measure/acquisition.h"
#include "measure/link.h"
#include "tests/measure/link_rig.h"

namespace tvx {
namespace {

using testing::LinkRig;
constexpr uint64_t kSecond = LinkRig::kSecond;

unit::UnitSettings Sim(const std::string& list) {
  unit::UnitSettings s;
  std::string error;
  EXPECT_TRUE(unit::ParseUnitSettings(list, &s, &error)) << error;
  return s;
}

// A record that holds an analysed, unsaved measurement before the acquisition starts.
void MarkPreviousMeasurement(Program& p) {
  p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
  p.record.SampleCount = 1234;
}

TEST(Acquisition, DefaultUnitRecordsADeflationThatAnalysesNearItsSettings) {
  LinkRig rig;
  Program& p = rig.p();
  p.StatusFlags = status::AcquisitionFailed;
  ASSERT_EQ(RunAcquisition(p), AcquisitionOutcome::Recorded);
  EXPECT_EQ(p.StatusFlags & status::AcquisitionFailed, 0);
  EXPECT_TRUE(rig.keys->waits.empty()) << "no message";
  EXPECT_EQ(rig.host->beepCount(), 4u) << "one bell to stop pumping, three at the end";
  EXPECT_EQ(p.measure.link.phase, 4);
  EXPECT_FALSE(rig.sim->unit().streaming()) << "the stop command reached the unit";

  // From the range's top (160 mmHg, raw 137) down to its bottom (50 mmHg, raw 45) at 3 mmHg/s.
  const MeasurementRecord& r = p.record;
  EXPECT_NEAR(r.SampleCount, 110.0 / 3 * 48, 60);
  EXPECT_LE(r.CuffPressure[0], 137);
  EXPECT_GT(r.CuffPressure[r.SampleCount - 2], 45) << "the sample that reached the limit is the last";
  EXPECT_NEAR(r.PhonoCount, 3 * r.SampleCount, 3);
  for (uint16_t i = 0; i < r.SampleCount; ++i) ASSERT_NE(r.PulseWave[i], protocol::kFrameSync);

  auto analysed = std::make_unique<MeasurementRecord>(r);
  ASSERT_EQ(AnalyseNewRecording(*analysed), AnalysisOutcome::Ok);
  EXPECT_NEAR(analysed->Systolic, 120, 8);
  EXPECT_NEAR(analysed->Diastolic, 80, 8);
  EXPECT_NEAR(analysed->PulseRate, 72, 3);
}

TEST(Acquisition, UnitThatNeverAnswersTimesOutAfterSixteenAccessRequests) {
  LinkRig rig(Sim("fault=timeout"));
  Program& p = rig.p();
  MarkPreviousMeasurement(p);
  EXPECT_EQ(RunAcquisition(p), AcquisitionOutcome::TimedOut);
  ASSERT_EQ(rig.keys->waits.size(), 1u) << "the time-out message waits for a key";
  // Five opening bytes and 4 DelayUnits, then 16 attempts of 12 bytes, 3 DelayUnits and the
  // reply wait.
  EXPECT_NEAR(rig.keys->waits[0] / 1e6, 5 * 0.00104 + 0.16 + 16 * (12 * 0.00104 + 0.12 + 0.2), 0.05);
  EXPECT_EQ(p.StatusFlags, status::MeasurementValid | status::MeasurementUnsaved | status::AcquisitionFailed);
  EXPECT_EQ(p.record.SampleCount, 1234) << "curves untouched before recording";
  EXPECT_EQ(p.host.serial(1).ReceiveInterruptEnabled(), false);
}

TEST(Acquisition, AbortKeysDuringTheHandshake) {
  struct Case {
    platform::Key key;
    AcquisitionOutcome outcome;
  };
  const Case cases[] = {{{27, platform::scan::kEsc}, AcquisitionOutcome::Aborted},
                        {{'q', platform::scan::kQ}, AcquisitionOutcome::Aborted},
                        {{'Q', platform::scan::kQ}, AcquisitionOutcome::TimedOut}};
  for (const Case& c : cases) {
    LinkRig rig(Sim("fault=timeout"));
    rig.keys->Press(c.key, kSecond);
    EXPECT_EQ(RunAcquisition(rig.p()), c.outcome) << int(c.key.code);
    EXPECT_TRUE(rig.p().StatusFlags & status::AcquisitionFailed);
    EXPECT_EQ(rig.keys->waits.size(), c.outcome == AcquisitionOutcome::TimedOut ? 1u : 0u);
    if (c.outcome == AcquisitionOutcome::Aborted) {
      EXPECT_LT(rig.now(), 2 * kSecond);
    }
    EXPECT_FALSE(rig.p().measure.link.AbortRequested) << "cleared by CloseDeviceLink";
  }
}

TEST(Acquisition, StatusFaultTakesTheTimeOutPathBeforeStreaming) {
  LinkRig rig(Sim("fault=status"));
  MarkPreviousMeasurement(rig.p());
  EXPECT_EQ(RunAcquisition(rig.p()), AcquisitionOutcome::TimedOut);
  EXPECT_EQ(rig.keys->waits.size(), 1u);
  EXPECT_EQ(rig.sim->unit().streams(), 0u);
  EXPECT_TRUE(rig.p().StatusFlags & status::MeasurementValid);
  EXPECT_TRUE(rig.p().StatusFlags & status::AcquisitionFailed);
}

TEST(Acquisition, EscWhileRecordingAbandonsTheOverwrittenCurves) {
  LinkRig rig;
  Program& p = rig.p();
  MarkPreviousMeasurement(p);
  rig.keys->Press(platform::Key{27, platform::scan::kEsc}, 30 * kSecond);
  EXPECT_EQ(RunAcquisition(p), AcquisitionOutcome::Aborted);
  EXPECT_GT(p.record.SampleCount, 0);
  EXPECT_NE(p.record.SampleCount, 1234);
  EXPECT_EQ(p.StatusFlags, status::AcquisitionFailed);
  EXPECT_TRUE(rig.keys->waits.empty());
}

TEST(Acquisition, StuckValveAbortsWithoutAMessageAfterAboutFiftyFiveSeconds) {
  LinkRig rig(Sim("fault=stall"));
  Program& p = rig.p();
  MarkPreviousMeasurement(p);
  EXPECT_EQ(RunAcquisition(p), AcquisitionOutcome::Aborted);
  EXPECT_TRUE(rig.keys->waits.empty());
  // The pressure stays at the peak, above the range: phase 2 never ends, nothing was recorded.
  EXPECT_EQ(p.measure.link.phase, 2);
  EXPECT_EQ(p.StatusFlags, status::MeasurementValid | status::MeasurementUnsaved | status::AcquisitionFailed);
  EXPECT_EQ(p.record.SampleCount, 1234);
  // Pumping to 200 mmHg takes about 7.5 s after the handshake; then more than 100 periods of
  // 10 ticks pass with the pressure still.
  EXPECT_NEAR(rig.now() / 1e6, 0.3 + 7.5 + 101 * 10 * 0.054925, 1.5);
}

TEST(Acquisition, LineGoneWhileRecordingTimesOutAndAbandonsTheCurves) {
  LinkRig rig(Sim("fault=unplug@25"));
  Program& p = rig.p();
  MarkPreviousMeasurement(p);
  EXPECT_EQ(RunAcquisition(p), AcquisitionOutcome::TimedOut);
  ASSERT_EQ(rig.keys->waits.size(), 1u);
  EXPECT_TRUE(rig.sim->unit().lineGone());
  EXPECT_GT(p.record.SampleCount, 0);
  EXPECT_EQ(p.StatusFlags, status::AcquisitionFailed);
  // 12,287 passes of a millisecond without a byte after the line went.
  const double lastByte = 25.0 + 0.04 * 3 + 0.3;  // about: streaming started after the handshake
  EXPECT_NEAR(rig.keys->waits[0] / 1e6, lastByte + 12.287, 0.5);
}

TEST(Acquisition, LowerLimitAlreadyReachedEndsTheRecordingAtOnce) {
  LinkRig rig;
  Program& p = rig.p();
  p.measure.RangeUpper = 80;
  p.measure.RangeLower = 80;
  ASSERT_EQ(RunAcquisition(p), AcquisitionOutcome::Recorded);
  EXPECT_LE(p.record.SampleCount, 1);
  EXPECT_EQ(AnalyseNewRecording(p.record), AnalysisOutcome::TooFewSamples);
}

TEST(Acquisition, FullCurvesEndTheRecordingAboveTheLowerLimit) {
  LinkRig rig(Sim("rate=0.5"));
  Program& p = rig.p();
  ASSERT_EQ(RunAcquisition(p), AcquisitionOutcome::Recorded);
  // Three kept phono bytes a frame fill both curves together; whichever is first ends it.
  EXPECT_TRUE(p.record.SampleCount == MeasurementRecord::kSampleCapacity ||
              p.record.PhonoCount == MeasurementRecord::kPhonoCapacity);
  EXPECT_GE(p.record.SampleCount, MeasurementRecord::kSampleCapacity - 1);
  EXPECT_GT(RawToMmHg(p.record.CuffPressure[p.record.SampleCount - 1], 4), 100);
  EXPECT_LE(p.record.PhonoCount, MeasurementRecord::kPhonoCapacity);
}

TEST(Acquisition, PumpingTargetAboveTheLargestPressureByteIsCapped) {
  // RangeUpper 270 with zero offset 7: upper + 25 is 257, which no byte reaches.
  LinkRig rig(Sim("zero=7"));
  Program& p = rig.p();
  p.record.ZeroOffset = 7;
  p.measure.RangeUpper = 270;
  p.measure.ScaleTop = 350;
  EXPECT_EQ(RunAcquisition(p), AcquisitionOutcome::Recorded);
  EXPECT_EQ(rig.host->beepCount(), 4u);
}

TEST(Acquisition, LineNoiseNeverHangsOrCrashes) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    LinkRig rig(Sim("fault=garbage,seed=" + std::to_string(seed)));
    const AcquisitionOutcome o = RunAcquisition(rig.p());
    EXPECT_TRUE(o == AcquisitionOutcome::Recorded || o == AcquisitionOutcome::Aborted) << seed;
    EXPECT_LT(rig.now(), 200 * kSecond);
  }
}

// Neither an abandoned measurement nor a zeroing sends the stop, so the unit is still streaming
// when the next link opens: its frames wait on the line ahead of the ready reply, and the link
// must still come up at once.
TEST(Acquisition, StartedAgainWhileTheUnitStillStreams) {
  struct Case {
    const char* before;
    bool zeroFirst;
  };
  for (const Case& c : {Case{"Esc while pumping", false}, Case{"a zeroing", true}}) {
    LinkRig rig;
    Program& p = rig.p();
    if (c.zeroFirst) {
      ASSERT_EQ(CaptureZero(p), AcquisitionOutcome::Recorded) << c.before;
    } else {
      rig.keys->Press(platform::Key{27, platform::scan::kEsc}, 5 * kSecond);
      ASSERT_EQ(RunAcquisition(p), AcquisitionOutcome::Aborted) << c.before;
    }
    ASSERT_TRUE(rig.sim->unit().streaming()) << c.before;
    EXPECT_EQ(RunAcquisition(p), AcquisitionOutcome::Recorded) << c.before;
    EXPECT_TRUE(rig.keys->waits.empty()) << c.before << ": no time-out message";
    EXPECT_EQ(p.StatusFlags & status::AcquisitionFailed, 0) << c.before;
    EXPECT_EQ(rig.sim->unit().streams(), 2u) << c.before;
    EXPECT_GT(p.record.SampleCount, 1000) << c.before;
  }
}

TEST(Acquisition, SilentPortTimesOut) {
  LinkRig rig(std::make_unique<platform::VirtualClock>(platform::DateTime{}),
              [](platform::Clock&) { return std::make_unique<platform::SilentSerialPort>(); });
  EXPECT_EQ(RunAcquisition(rig.p()), AcquisitionOutcome::TimedOut);
}

}  // namespace
}  // namespace tvx
