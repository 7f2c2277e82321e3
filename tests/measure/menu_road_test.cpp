// The whole road of a measurement through the Misura menu with the simulated unit on COM1 and
// the virtual clock: the prompts, the acquisition, the analysis, and the results or the message
// of a failed analysis with the recorded curve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "analysis/analysis.h"
#include "measure/measure_menu.h"
#include "program/handlers.h"
#include "results/results_screen.h"
#include "screen/widgets.h"
#include "tests/golden.h"
#include "tests/results/screen_rig.h"
#include "unit/simulated_port.h"

namespace tvx {
namespace {

using testing::ScreenRig;

testing::PortMaker Unit(const unit::UnitSettings& s) {
  return [s](platform::Clock& clock) -> std::unique_ptr<platform::SerialPort> {
    return std::make_unique<unit::SimulatedUnitPort>(s, clock);
  };
}

// Start, a key at the cuff and at the pump, then program time for the whole acquisition.
const std::string kStart = "key s\nkey Enter\nkey Enter\n";
const std::string kAcquire = "wait 600000\n";

struct Road {
  Road(const unit::UnitSettings& s, const std::string& script, uint16_t upper = 160, uint16_t lower = 50,
       uint8_t flags = 0, uint8_t cfgZero = 4)
      : rig(kVga, script, Unit(s)) {
    std::ofstream(rig.folder.path() / "Measure.cfg", std::ios::binary) << "411" << char(cfgZero);
    rig.p().measure.RangeUpper = upper;
    rig.p().measure.RangeLower = lower;
    rig.p().StatusFlags = flags;
    returned = rig.Run(MeasureMenu);
  }
  uint8_t flags() { return rig.p().StatusFlags; }
  ScreenRig rig;
  bool returned = false;
};

// The dialog frame right of the Misura menu as it stands when the menu waits for its first key.
bool ShowsMisuraScreen(ScreenRig& rig) {
  ScreenRig ref(rig.s().DisplayMode);
  ref.p().measure = rig.p().measure;
  ref.Run(MeasureMenu);
  const Rect16 f = rig.s().Layout.DialogFrameRect;
  return testing::SameArea(ref.fb(), rig.fb(), 106, f.y, f.x + f.width - 106, f.height);
}

constexpr uint8_t kValidUnsaved = status::MeasurementValid | status::MeasurementUnsaved;

TEST(MeasureRoad, NormalMeasurementReachesTheResults) {
  unit::UnitSettings s;
  s.zero = 5;
  Road road(s, kStart + kAcquire, 160, 50, 0, 5);
  ASSERT_TRUE(road.returned) << road.rig.events.str();
  EXPECT_EQ(road.flags() & kValidUnsaved, kValidUnsaved);
  EXPECT_EQ(road.flags() & status::AcquisitionFailed, 0);
  EXPECT_FALSE(road.rig.p().menu.escape);
  const MeasurementRecord& r = road.rig.p().record;
  EXPECT_EQ(r.ZeroOffset, 5);  // from Measure.cfg, not the record's 4
  // Stamped when the acquisition ended, a minute into the run.
  EXPECT_EQ(r.MeasuredAt.year, 91);
  EXPECT_EQ(r.MeasuredAt.month, 3);
  EXPECT_EQ(r.MeasuredAt.day, 5);
  EXPECT_EQ(r.MeasuredAt.hour, 10);
  EXPECT_EQ(r.MeasuredAt.minute, 1);
  // The results are those of the analysis of the recorded (detrended) curves, as the analyse
  // tool reads them from a stored file, and near the simulated patient's pressures.
  MeasurementRecord again = r;
  again.Systolic = again.Diastolic = again.MeanPressure = again.PulseRate = 0;
  ASSERT_EQ(AnalyseRecalledRecording(again), AnalysisOutcome::Ok);
  EXPECT_EQ(again.Systolic, r.Systolic);
  EXPECT_EQ(again.Diastolic, r.Diastolic);
  EXPECT_EQ(again.MeanPressure, r.MeanPressure);
  EXPECT_EQ(again.PulseRate, r.PulseRate);
  EXPECT_LE(std::abs(int(r.Systolic) - 120), 8);
  EXPECT_LE(std::abs(int(r.Diastolic) - 80), 8);
  EXPECT_LE(std::abs(int(r.PulseRate) - 72), 3);
  // The sub-menu is gone and its frame cleared, ready for the results.
  const Rect16 f = road.rig.s().Layout.DialogFrameRect;
  EXPECT_EQ(road.rig.Count(road.rig.s().BackgroundColour, 106, f.y, f.x + f.width - 106, f.height),
            (f.x + f.width - 106) * f.height);
  ShowResults(road.rig.p());
  EXPECT_EQ(road.rig.p().results.SelectedBeat, r.BeatCount / 2);
  EXPECT_GT(road.rig.Count(11, 140, 205, 441, 228), 0);
}

struct Failure {
  const char* name;
  const char* golden;  // the picture of its message
  unit::UnitSettings unit;
  uint16_t upper, lower;
  AnalysisOutcome outcome;
};

unit::UnitSettings Patient(int sys, int dia, int hr = 72, double rate = 3) {
  unit::UnitSettings s;
  s.sys = sys;
  s.dia = dia;
  s.hr = hr;
  s.rate = rate;
  return s;
}

TEST(MeasureRoad, EachFailureShowsItsMessageAndThreeTheCurve) {
  const Failure cases[] = {
      {"deflation too fast", "too-few-samples", Patient(120, 80, 72, 30), 160, 50,
       AnalysisOutcome::TooFewSamples},
      {"range top below systolic", "upper-limit-too-low", Patient(160, 80), 140, 50,
       AnalysisOutcome::UpperLimitTooLow},
      {"range bottom above diastolic", "lower-limit-too-high", Patient(100, 50), 160, 80,
       AnalysisOutcome::LowerLimitTooHigh},
      {"too few beats to measure", "not-measurable", Patient(120, 80, 25, 6), 160, 50,
       AnalysisOutcome::NotMeasurable},
  };
  for (const Failure& c : cases) {
    // The script ends at the message's key wait: the screen shows the message.
    Road road(c.unit, kStart + kAcquire, c.upper, c.lower, kValidUnsaved);
    ASSERT_FALSE(road.returned) << c.name;
    EXPECT_EQ(road.flags() & kValidUnsaved, 0) << c.name;
    const OutcomeMessage* m = MessageFor(c.outcome);
    EXPECT_TRUE(testing::MatchesGolden(road.rig.fb(), 190, 40, (m->width + 4) * 8, 56, "measure",
                                       std::string("message-") + c.golden))
        << c.name;
    const bool curve = road.rig.Count(11, 0, 0, 640, 480) > 0;
    EXPECT_EQ(curve, m->plotsRecording) << c.name;
    if (curve) {
      EXPECT_EQ(road.rig.Count(11, 0, 0, 140, 480) + road.rig.Count(11, 581, 0, 59, 480), 0) << c.name;
    }

    // A key brings back the measurement screen with the sub-menu, and the range can be changed.
    Road on(c.unit, kStart + kAcquire + "key Enter\n", c.upper, c.lower);
    EXPECT_FALSE(on.returned);
    EXPECT_TRUE(ShowsMisuraScreen(on.rig)) << c.name;
  }
}

// Esc or q during the acquisition abandon it without a message: the measurement screen comes
// back and the sub-menu goes on. A previous measurement survives an abort before the recording,
// not one during it (its curves are overwritten).
TEST(MeasureRoad, EscOrQDuringTheAcquisitionAbandonsCleanly) {
  struct Case {
    const char* key;
    int atMs;
    bool validAfter;
  } cases[] = {{"Esc", 3000, true}, {"q", 3000, true}, {"q", 40000, false}, {"Esc", 40000, false}};
  for (const Case& c : cases) {
    Road road(unit::UnitSettings{}, kStart + "wait " + std::to_string(c.atMs) + "\nkey " + c.key + "\n", 160,
              50, kValidUnsaved);
    EXPECT_FALSE(road.returned);  // waits in the Misura menu
    EXPECT_NE(road.flags() & status::AcquisitionFailed, 0) << c.key << " " << c.atMs;
    EXPECT_EQ((road.flags() & status::MeasurementValid) != 0, c.validAfter) << c.key << " " << c.atMs;
    EXPECT_TRUE(ShowsMisuraScreen(road.rig)) << c.key << " " << c.atMs;
  }
}

// The previous measurement that survives an abort before the recording keeps the zero it was
// taken with (the one its pressures are read against and its file stores), not the zero the
// abandoned Start read from Measure.cfg; a recording that was begun takes the file's zero.
TEST(MeasureRoad, AnAbandonedStartLeavesThePreviousMeasurementItsZero) {
  struct Case {
    int atMs;
    bool validAfter;
    uint8_t zeroAfter;
  } cases[] = {{3000, true, 7}, {40000, false, 4}};
  for (const Case& c : cases) {
    const std::string script = kStart + "wait " + std::to_string(c.atMs) + "\nkey Esc\n";
    ScreenRig rig(kVga, script, Unit(unit::UnitSettings{}));
    std::ofstream(rig.folder.path() / "Measure.cfg", std::ios::binary) << "411" << char(4);
    rig.p().record.ZeroOffset = 7;
    rig.p().StatusFlags = kValidUnsaved;
    EXPECT_FALSE(rig.Run(MeasureMenu));
    EXPECT_EQ((rig.p().StatusFlags & status::MeasurementValid) != 0, c.validAfter) << c.atMs;
    EXPECT_EQ(rig.p().record.ZeroOffset, c.zeroAfter) << c.atMs;
  }
}

// A Measure.cfg that cannot give its fourth byte leaves the zero in force (the one start-up
// read), not the zero of a recalled measurement that the record still holds.
TEST(MeasureRoad, AShortConfigurationFileMeasuresWithTheZeroInForce) {
  for (const bool shortFile : {true, false}) {
    unit::UnitSettings s;
    s.zero = shortFile ? 4 : 5;
    ScreenRig rig(kVga, kStart + kAcquire, Unit(s));
    std::ofstream(rig.folder.path() / "Measure.cfg", std::ios::binary)
        << (shortFile ? std::string("421") : std::string("421") + char(5));
    rig.p().config.zeroOffset = 4;
    rig.p().record.ZeroOffset = 7;
    rig.p().StatusFlags = kValidUnsaved;
    ASSERT_TRUE(rig.Run(MeasureMenu)) << shortFile;
    EXPECT_EQ(rig.p().StatusFlags & kValidUnsaved, kValidUnsaved) << shortFile;
    EXPECT_EQ(rig.p().record.ZeroOffset, s.zero) << shortFile;
    EXPECT_EQ(rig.p().config.zeroOffset, s.zero) << shortFile;
  }
}

TEST(MeasureMenu, LeavesOnEscQOrTheEscItemWithEscapeClear) {
  for (const char* script :
       {"key Esc\n", "key Q\n", "key q\n", "key Down\nkey Down\nkey Down\nkey Enter\n"}) {
    ScreenRig rig(kVga, script);
    ASSERT_TRUE(rig.Run(MeasureMenu)) << script;
    EXPECT_FALSE(rig.p().menu.escape);
    const Rect16 f = rig.s().Layout.DialogFrameRect;
    EXPECT_EQ(rig.Count(rig.s().BackgroundColour, 106, f.y, f.x + f.width - 106, f.height),
              (f.x + f.width - 106) * f.height)
        << script;
  }
}

// The menu is 112 pixels wide centred on x 50: it starts at x = -6 and is clipped there.
TEST(MeasureMenu, MenuClippedAtTheLeftEdge) {
  ScreenRig rig;
  rig.Run(MeasureMenu);
  const int y = 70 + 14 + 5;  // inside the Range item
  EXPECT_EQ(rig.Pixel(0, y), rig.s().BackgroundColour);
  EXPECT_EQ(rig.Pixel(105, y), 15);
  EXPECT_EQ(rig.Pixel(106, y), rig.s().BackgroundColour);
  EXPECT_EQ(rig.Pixel(0, 77), rig.s().BackgroundColour ^ 7);  // Start is highlighted
}

}  // namespace
}  // namespace tvx
