// The results screen: values, date and time, geometry on the four adapters, and the stepping of
// the beat view with its wrap rules.
#include "results/results_screen.h"

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "program/handlers.h"
#include "results/plot.h"
#include "screen/widgets.h"
#include "tests/analysis/synthetic_recording.h"
#include "tests/results/record_fixture.h"
#include "tests/results/screen_rig.h"

namespace tvx {
namespace {

using testing::MakeBeatRecord;
using testing::ScreenRig;

ScreenRig& WithResults(ScreenRig& rig, const MeasurementRecord& r) {
  rig.p().record = r;
  rig.p().StatusFlags = status::MeasurementValid;
  ShowResults(rig.p());
  return rig;
}

// The wide value field and its highlight as ShowResults leaves them, drawn on a fresh screen.
bool ShowsWideValue(ScreenRig& rig, uint16_t value, int16_t y) {
  ScreenRig ref(rig.s().DisplayMode);
  DrawWideNumber3(ref.s(), value, 488, y);
  ref.s().CurrentColour = 7;
  ref.s().WriteMode = kXor;
  ref.s().FillBox(480, static_cast<int16_t>(y + 1), 56, 12);
  return testing::SameArea(rig.fb(), ref.fb(), 488, y + 1, 48, 12);
}

bool ShowsTwoDigits(ScreenRig& rig, uint8_t value, int16_t x, int16_t y) {
  ScreenRig ref(rig.s().DisplayMode);
  DrawTwoDigits(ref.s(), value / 10, value % 10, x, y);
  return testing::SameArea(rig.fb(), ref.fb(), x, y + 1, 16, 13);
}

TEST(ShowResults, ValuesOfTheAnalysisDateAndTime) {
  // A recording of the model analysed as a new measurement is: what the panel shows is what the
  // analysis put in the record.
  auto rec = testing::MakeRecording(testing::RecordingModel{});
  ASSERT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::Ok);
  rec->MeasuredAt = TimeStamp{91, 3, 5, 9, 7};
  ScreenRig rig;
  WithResults(rig, *rec);
  const int16_t top = 60;
  EXPECT_TRUE(ShowsWideValue(rig, rec->Systolic, top + 14));
  EXPECT_TRUE(ShowsWideValue(rig, rec->Diastolic, top + 28));
  EXPECT_TRUE(ShowsWideValue(rig, rec->MeanPressure, top + 42));
  EXPECT_TRUE(ShowsWideValue(rig, rec->PulseRate, top + 56));
  EXPECT_FALSE(ShowsWideValue(rig, static_cast<uint16_t>(rec->Systolic + 1), top + 14));
  // 03/05/91 and 09:07.
  EXPECT_TRUE(ShowsTwoDigits(rig, 3, 544, top + 28));
  EXPECT_TRUE(ShowsTwoDigits(rig, 5, 568, top + 28));
  EXPECT_TRUE(ShowsTwoDigits(rig, 91, 592, top + 28));
  EXPECT_TRUE(ShowsTwoDigits(rig, 9, 552, top + 56));
  EXPECT_TRUE(ShowsTwoDigits(rig, 7, 576, top + 56));
  EXPECT_EQ(rig.p().results.SelectedBeat, rec->BeatCount / 2);
}

TEST(ShowResults, YearOfTheNextCenturyByItsLastTwoDigits) {
  auto rec = MakeBeatRecord();
  rec->MeasuredAt = TimeStamp{105, 12, 31, 23, 59};
  ScreenRig rig;
  WithResults(rig, *rec);
  EXPECT_TRUE(ShowsTwoDigits(rig, 5, 592, 60 + 28));
  EXPECT_TRUE(ShowsTwoDigits(rig, 12, 544, 60 + 28));
  EXPECT_TRUE(ShowsTwoDigits(rig, 59, 576, 60 + 56));
}

TEST(ShowResults, ScaleBarLabelledSystolicMiddleDiastolic) {
  ScreenRig rig;
  WithResults(rig, *MakeBeatRecord());  // 120 / 80
  for (auto [value, y] : {std::pair{120, 60 + 1}, {100, 60 + 48}, {80, 60 + 96 + 1}}) {
    ScreenRig ref;
    DrawNumber3(ref.s(), static_cast<uint16_t>(value), 120, static_cast<int16_t>(y));
    EXPECT_TRUE(testing::SameArea(rig.fb(), ref.fb(), 120, y + 1, 24, 13)) << value;
  }
  // The dotted grid is white, one pixel in eight from the top of each line.
  EXPECT_EQ(rig.Pixel(220, 65), 15);
  EXPECT_EQ(rig.Pixel(220, 66), rig.s().BackgroundColour);
  EXPECT_EQ(rig.Pixel(220, 73), 15);
}

TEST(ShowResults, NothingWithoutAValidMeasurement) {
  ScreenRig rig;
  rig.p().record = *MakeBeatRecord();
  const platform::Framebuffer before = rig.fb();
  ShowResults(rig.p());
  EXPECT_TRUE(testing::SameScreen(before, rig.fb()));
}

// The frames where the layout puts them, from the adapter's RowUnit.
TEST(ShowResults, GeometryOnEveryAdapter) {
  struct Case {
    uint8_t mode;
    int top, beatBottom, overviewTop, overviewBottom;
  } cases[] = {
      {kCga, 25, 95, 100, 194},
      {kVga, 60, 186, 205, 432},
      {kEga, 40, 134, 145, 296},
      {kHercules, 40, 134, 145, 296},
  };
  for (const Case& c : cases) {
    ScreenRig rig(c.mode);
    WithResults(rig, *MakeBeatRecord());
    for (int x : {100, 389, 400, 619}) EXPECT_EQ(rig.Pixel(x, c.top), 15) << int(c.mode) << " x " << x;
    EXPECT_EQ(rig.Pixel(200, c.beatBottom), 15) << int(c.mode);
    EXPECT_EQ(rig.Pixel(500, c.top + 70), 15) << int(c.mode);  // values panel bottom
    EXPECT_EQ(rig.Pixel(110, c.overviewTop), 15) << int(c.mode);
    EXPECT_EQ(rig.Pixel(110, c.overviewBottom), 15) << int(c.mode);
    EXPECT_EQ(rig.Pixel(100, (c.overviewTop + c.overviewBottom) / 2), 15) << int(c.mode);
  }
}

TEST(BeatStepping, WrapsOverBeats1ToKMinus1) {
  ScreenRig rig;
  WithResults(rig, *MakeBeatRecord());  // K = 20
  uint16_t& sel = rig.p().results.SelectedBeat;
  EXPECT_EQ(sel, 10);
  for (int i = 0; i < 9; ++i) NextBeat(rig.p());
  EXPECT_EQ(sel, 19);
  NextBeat(rig.p());
  EXPECT_EQ(sel, 1);
  PreviousBeat(rig.p());
  EXPECT_EQ(sel, 19);
  PreviousBeat(rig.p());
  EXPECT_EQ(sel, 18);
  rig.p().menu.right = true;
  rig.p().menu.left = true;
  NextBeat(rig.p());
  PreviousBeat(rig.p());
  EXPECT_FALSE(rig.p().menu.right);
  EXPECT_FALSE(rig.p().menu.left);
}

// The marker is removed before each move: Right then Left gives back the first view exactly,
// with its one marker; a step leaves the marker on the new beat only.
TEST(BeatStepping, RightThenLeftLeavesExactlyOneMarker) {
  for (uint8_t mode : {kCga, kVga}) {
    ScreenRig rig(mode);
    WithResults(rig, *MakeBeatRecord());
    const platform::Framebuffer first = rig.fb();
    NextBeat(rig.p());
    EXPECT_FALSE(testing::SameScreen(first, rig.fb()));
    PreviousBeat(rig.p());
    EXPECT_TRUE(testing::SameScreen(first, rig.fb())) << int(mode);
  }
  ScreenRig rig;
  const auto rec = MakeBeatRecord();
  WithResults(rig, *rec);
  const int y = 17 * 12 + 26;  // a row of the marker below the overview's top
  const int m = rec->SampleCount - 36;
  auto column = [&](uint16_t k) { return rec->BeatTrough[k] * 440 / m + 140; };
  const uint8_t before10 = rig.Pixel(column(10), y);
  const uint8_t before11 = rig.Pixel(column(11), y);
  NextBeat(rig.p());
  EXPECT_EQ(rig.Pixel(column(10), y), before10 ^ 7);
  EXPECT_EQ(rig.Pixel(column(11), y), before11 ^ 7);
}

TEST(BeatStepping, AMeasurementWithoutBeatsToStepToIsLeftAlone) {
  ScreenRig rig;
  auto rec = MakeBeatRecord();
  rec->BeatCount = 1;
  WithResults(rig, *rec);
  const platform::Framebuffer before = rig.fb();
  NextBeat(rig.p());
  PreviousBeat(rig.p());
  EXPECT_TRUE(testing::SameScreen(before, rig.fb()));
  EXPECT_EQ(rig.p().results.SelectedBeat, 0);
}

}  // namespace
}  // namespace tvx
