// The overview, its time and pressure scales, the beat window and the design units, checked
// pixel by pixel where the layout is exact.
#include "results/plot.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "screen/design.h"
#include "screen/widgets.h"
#include "tests/results/record_fixture.h"
#include "tests/results/screen_rig.h"

namespace tvx {
namespace {

using testing::BeatRecordShape;
using testing::MakeBeatRecord;
using testing::ScreenRig;

constexpr uint8_t kCurve = 11;
constexpr uint8_t kWhite = 15;

// A record with n samples whose cuff pressure in mmHg is given sample by sample (zero offset 0,
// so a raw count d reads floor(6d / 5); the values used are all reachable).
void SetCuffMmHg(MeasurementRecord& r, const std::vector<uint16_t>& mmHg) {
  r.ZeroOffset = 0;
  for (size_t i = 0; i < mmHg.size(); ++i) {
    uint16_t d = 0;
    while (d * 6 / 5 < mmHg[i]) ++d;
    ASSERT_EQ(d * 6 / 5, mmHg[i]) << "unreachable pressure " << mmHg[i];
    r.CuffPressure[i] = static_cast<uint8_t>(d);
  }
}

using testing::ShowsNumber3;

TEST(ValueToY, MapsBetweenReferenceAndHeightTruncatingTowardsZero) {
  ScreenRig rig;
  rig.p().results.Scale = PlotScale{130, 60, 168};
  rig.s().PanelOrigin = Point{0, 100};
  // clang-format off
  struct Case {
    int16_t v, y;
  } cases[] = {
      {130, 100}, {100, 184}, {70, 268},
      {40, 268},   // below the range: held at the height
      {190, -68},  // above the reference: not limited
      {131, 98},   // -2.8 truncates to -2
      {129, 102},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(ValueToY(rig.p().screen, rig.p().results.Scale, c.v), c.y) << "v " << c.v;
  rig.p().results.Scale.range = 0;  // a flat curve lies on the origin line
  EXPECT_EQ(ValueToY(rig.p().screen, rig.p().results.Scale, 40), 100);
}

TEST(DesignUnits, PointsTruncateAndHeightsRoundHalvesUp) {
  struct Case {
    uint8_t mode;
    int16_t h, height;
  } cases[] = {{kCga, 40, 50}, {kVga, 40, 120}, {kCga, 1, 1}, {kEga, 1, 2},
               {kCga, 7, 9},   {kCga, 12, 15},  {kCga, 2, 3}, {kVga, 105, 315}};
  for (const Case& c : cases) {
    ScreenRig rig(c.mode);
    EXPECT_EQ(DesignHeight(rig.s(), c.h), c.height) << int(c.mode) << " " << c.h;
  }
  ScreenRig cga(kCga);
  cga.s().PanelOrigin = Point{80, 20};
  const Point pt = DesignPoint(cga.s(), 50, 7);  // 7 * 5 / 4 = 8.75
  EXPECT_EQ(pt.x, 130);
  EXPECT_EQ(pt.y, 28);
}

TEST(DrawGauge, TicksAreColour7InReplaceMode) {
  ScreenRig rig;  // VGA: a design row is 3 pixels
  rig.s().PanelOrigin = Point{80, 48};
  DrawGauge(rig.s());
  // Long tick at design y 20 (screen 108) from design x 80 to 99, short one at 15 from 90.
  for (int x = 160; x <= 179; ++x) EXPECT_EQ(rig.Pixel(x, 108), 7) << x;
  EXPECT_EQ(rig.Pixel(170, 93), 7);
  EXPECT_EQ(rig.Pixel(169, 93), 0);
  EXPECT_EQ(rig.Pixel(231, 108), 7);  // right of the tube, design x 151
  EXPECT_EQ(rig.s().WriteMode, kReplace);
}

// The overview panel and the pressure bar where the layout puts them, on every adapter.
TEST(PlotRecordingOverview, PanelAndBarSpans) {
  struct Case {
    uint8_t mode;
    int top, bottom, bar;
  } cases[] = {
      {kCga, 100, 194, 178}, {kVga, 205, 432, 388}, {kEga, 145, 296, 268}, {kHercules, 145, 296, 268}};
  for (const Case& c : cases) {
    ScreenRig rig(c.mode);
    rig.p().record = *MakeBeatRecord();
    PlotRecordingOverview(rig.p().screen, rig.p().record, rig.p().results);
    rig.s().PanelOrigin.y = static_cast<int16_t>(30 * rig.u() + 28);
    DrawPressureScale(rig.p().screen, rig.p().record);
    EXPECT_EQ(rig.Pixel(120, c.top), kWhite) << int(c.mode);
    EXPECT_EQ(rig.Pixel(120, c.bottom), kWhite) << int(c.mode);
    EXPECT_NE(rig.Pixel(120, c.bottom + 1), kWhite) << int(c.mode);
    EXPECT_NE(rig.Pixel(120, c.top + 1), kWhite) << int(c.mode);
    // Three rows of bar, white but for the XOR notches (black on the bar).
    for (int y = c.bar; y < c.bar + 3; ++y) {
      const int white = rig.Count(kWhite, 140, y, 440, 1);
      EXPECT_EQ(white + rig.Count(0, 140, y, 440, 1), 440) << int(c.mode) << " row " << y;
      EXPECT_GT(white, 350) << int(c.mode);
    }
  }
}

// 440 + 36 samples: one sample per column; the curve starts every column at its own sample.
TEST(PlotRecordingOverview, OneSamplePerColumnAndTheTailNeverDrawn) {
  ScreenRig rig;
  MeasurementRecord& r = rig.p().record;
  r.SampleCount = 476;
  for (int i = 0; i < 476; ++i) r.PulseWave[i] = i % 2 ? 160 : 100;
  for (int i = 441; i < 476; ++i) r.PulseWave[i] = 255;  // never shown
  r.PulseBaseline = 130;
  r.PulseMax = 160;
  r.PulseMin = 100;
  PlotRecordingOverview(rig.p().screen, rig.p().record, rig.p().results);
  const int y0 = 26 * 12 + 25;
  for (int j = 0; j <= 440; ++j) {
    const int y = y0 + (j % 2 ? -84 : 84);
    EXPECT_EQ(rig.Pixel(140 + j, y), kCurve) << "column " << 140 + j;
  }
  EXPECT_EQ(rig.Count(kCurve, 0, 0, 640, y0 - 84), 0);  // the 255s would lie far above
  EXPECT_EQ(rig.Count(kCurve, 581, 0, 59, 480), 0);
  EXPECT_EQ(rig.Count(kCurve, 0, 0, 140, 480), 0);
}

TEST(PlotRecordingOverview, LongRecordingCoversExactly440Columns) {
  ScreenRig rig;
  BeatRecordShape shape;
  shape.samples = 2900;
  shape.beats = 70;
  rig.p().record = *MakeBeatRecord(shape);
  PlotRecordingOverview(rig.p().screen, rig.p().record, rig.p().results);
  for (int x = 140; x <= 580; ++x) EXPECT_GT(rig.Count(kCurve, x, 0, 1, 480), 0) << x;
  EXPECT_EQ(rig.Count(kCurve, 581, 0, 59, 480), 0);
  EXPECT_EQ(rig.Count(kCurve, 0, 0, 140, 480), 0);
}

TEST(DrawTimeScale, TicksEveryUnitLabelsEveryFifth) {
  ScreenRig rig;
  rig.p().record.SampleCount = 500;  // 10 units, 44 pixels each
  const int y = 200;
  rig.s().PanelOrigin = Point{140, y};
  DrawTimeScale(rig.p().screen, rig.p().record, rig.p().results);
  EXPECT_EQ(rig.p().results.TimeScaleSeconds, 10);
  for (int k = 0; k <= 10; ++k) {
    const int x = 140 + 44 * k;
    const bool major = k % 5 == 0;
    EXPECT_EQ(rig.Pixel(x, y - 3), kWhite) << k;
    EXPECT_EQ(rig.Pixel(x, y - 6) == kWhite, major) << k;
    EXPECT_EQ(rig.Pixel(x + 1, y - 3), 0) << k;
  }
  for (int x = 140; x <= 580; ++x) EXPECT_EQ(rig.Pixel(x, y), kWhite) << x;
  EXPECT_EQ(rig.Pixel(581, y), 0);
  EXPECT_TRUE(ShowsNumber3(rig, 0, 116, y - 19));
  EXPECT_TRUE(ShowsNumber3(rig, 5, 336, y - 19));
  EXPECT_TRUE(ShowsNumber3(rig, 10, 556, y - 19));
  EXPECT_GT(rig.Count(kWhite, 582, y - 6, 32, 13), 0);  // "Sec."
}

TEST(DrawTimeScale, FewerThan50SamplesDrawNothing) {
  ScreenRig rig;
  rig.p().record.SampleCount = 49;
  rig.s().PanelOrigin = Point{140, 200};
  const platform::Framebuffer before = rig.fb();
  DrawTimeScale(rig.p().screen, rig.p().record, rig.p().results);
  EXPECT_TRUE(testing::SameScreen(before, rig.fb()));
}

// A cuff pressure falling from 187 to 38 mmHg over 440 shown samples (one column each).
struct FallingCuff {
  FallingCuff() {
    MeasurementRecord& r = rig.p().record;
    r.SampleCount = 476;
    std::vector<uint16_t> mmHg;
    for (int i = 0; i < 476; ++i) {
      const int d = 156 - std::min(i, 440) * 124 / 440;  // raw 156 (187 mmHg) down to 32 (38)
      mmHg.push_back(static_cast<uint16_t>(d * 6 / 5));
    }
    pressures = mmHg;
    SetCuffMmHg(r, mmHg);
    r.MeanPressure = 0;  // no mean pointer
    r.BeatTrough[0] = 2000;
    rig.s().PanelOrigin.y = y;
    DrawPressureScale(rig.p().screen, rig.p().record);
  }
  // Where the notch of level L must stand: the middle of the run of samples that had the level
  // exactly, just before the first sample below it.
  int NotchColumn(uint16_t level) const {
    int below = 4;
    while (pressures[below] >= level) ++below;
    int run = 0;
    while (below - 1 - run >= 4 && pressures[below - 1 - run] == level) ++run;
    return 140 + (below - 1 - run / 2);
  }
  ScreenRig rig;
  std::vector<uint16_t> pressures;
  const int16_t y = 300;
};

TEST(DrawPressureScale, NotchesEvery5MmHgAndTheLabelsOfTheText) {
  FallingCuff f;
  std::set<int> black;
  for (int x = 140; x < 580; ++x) {
    const uint8_t c = f.rig.Pixel(x, f.y);
    ASSERT_TRUE(c == kWhite || c == 0) << x;
    if (c == 0) {
      black.insert(x);
      EXPECT_EQ(f.rig.Pixel(x, f.y + 2), 0) << x;  // notches are 3 rows high
    }
  }
  std::set<int> expected;
  const std::set<int> labelled = {180, 160, 140, 120, 110, 100, 90, 80, 70, 60, 50, 40};
  for (int level = 180; level >= 40; level -= 5) {
    const int x = f.NotchColumn(static_cast<uint16_t>(level));
    const bool even = level % 10 == 0;
    for (int c = 0; c < (even ? 3 : 1); ++c) expected.insert(x + c);
    const auto lx = static_cast<int16_t>(x - 16);
    if (even) {
      const bool shown = labelled.count(level) != 0;
      EXPECT_EQ(ShowsNumber3(f.rig, static_cast<uint16_t>(level), lx, static_cast<int16_t>(f.y + 2)), shown)
          << level;
      if (!shown) {
        EXPECT_EQ(f.rig.Count(kWhite, lx, f.y + 3, 24, 13), 0) << level;
      }
    }
    if (even && level < 100) {
      // The blank hundreds cell of a label below 100 is background, not a black box.
      EXPECT_EQ(f.rig.Count(f.rig.s().BackgroundColour, lx, f.y + 3, 8, 13), 8 * 13) << level;
    }
  }
  EXPECT_EQ(black, expected);
  EXPECT_GT(f.rig.Count(kWhite, 582, f.y - 6, 32, 13), 0);  // "mmHG"
  EXPECT_EQ(f.rig.s().WriteMode, kReplace);
}

TEST(DrawPressureScale, ADropOf10MmHgMakesTwoNotchesOneSampleApart) {
  ScreenRig rig;
  MeasurementRecord& r = rig.p().record;
  r.SampleCount = 476;  // one column per sample
  std::vector<uint16_t> mmHg(476, 90);
  for (int i = 0; i < 50; ++i) mmHg[i] = 104;
  mmHg[50] = 100;
  SetCuffMmHg(r, mmHg);
  r.MeanPressure = 0;
  const int16_t y = 300;
  rig.s().PanelOrigin.y = y;
  DrawPressureScale(rig.p().screen, rig.p().record);
  // 100 at sample 50 (3 pixels from 190), 95 at sample 51 (1 pixel at 191, XOR-ed back).
  for (int x = 140; x < 580; ++x) {
    const bool notch = x == 190 || x == 192;
    EXPECT_EQ(rig.Pixel(x, y), notch ? 0 : kWhite) << x;
  }
  EXPECT_TRUE(ShowsNumber3(rig, 100, 174, y + 2));
}

// The scan runs up to and including sample M = N - 36: a drop there still makes its notch, one a
// sample later does not.
TEST(DrawPressureScale, ScanIncludesTheLastShownSample) {
  for (int dropAt : {440, 441}) {
    ScreenRig rig;
    MeasurementRecord& r = rig.p().record;
    r.SampleCount = 476;
    std::vector<uint16_t> mmHg(476, 100);
    for (int i = dropAt; i < 476; ++i) mmHg[i] = 90;
    SetCuffMmHg(r, mmHg);
    r.MeanPressure = 0;
    const int16_t y = 300;
    rig.s().PanelOrigin.y = y;
    DrawPressureScale(rig.p().screen, rig.p().record);
    // The run of 100s from sample 4 to 439 puts the notch at its middle, 439 - 218 = 221.
    EXPECT_EQ(rig.Count(0, 140, y, 440, 1), dropAt == 440 ? 3 : 0) << dropAt;
    if (dropAt == 440) {
      EXPECT_EQ(rig.Pixel(361, y), 0);
    }
  }
}

// The three pointers stand only where their glyph's own x is at most 580.
TEST(DrawPressureScale, PointersOnlyUpToTheRightEnd) {
  struct Case {
    uint16_t systolicTrough, diastolicTrough;
    bool meanBelow;
    bool systolic, mean, diastolic;
  } cases[] = {
      {100, 300, true, true, true, true},
      {440, 300, false, true, false, true},    // at 580: drawn
      {100, 448, false, true, false, true},    // 588 - 8 = 580: drawn
      {441, 449, false, false, false, false},  // 581 and 581: both past the end
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    MeasurementRecord& r = rig.p().record;
    r.SampleCount = 476;
    std::vector<uint16_t> mmHg(476, 120);
    if (c.meanBelow) {
      for (int i = 200; i < 476; ++i) mmHg[i] = 80;
    }
    SetCuffMmHg(r, mmHg);
    r.MeanPressure = 100;
    r.SystolicBeat = 1;
    r.DiastolicBeat = 2;
    r.BeatTrough[1] = c.systolicTrough;
    r.BeatTrough[2] = c.diastolicTrough;
    const int16_t y = 300;
    rig.s().PanelOrigin.y = y;
    DrawPressureScale(rig.p().screen, rig.p().record);
    auto glyphAt = [&](uint8_t glyph, int x) {
      ScreenRig ref;
      DrawChar(ref.s(), glyph, static_cast<int16_t>(x), y - 14);
      // Rows above "mmHG", which stands at (582, y - 7).
      return ref.Count(kWhite, x, y - 14, 8, 7) > 0 && testing::SameArea(rig.fb(), ref.fb(), x, y - 14, 8, 7);
    };
    const int sx = c.systolicTrough * 440 / 440 + 140;
    const int dx = c.diastolicTrough + 140 - 8;
    EXPECT_EQ(glyphAt(253, sx), c.systolic) << sx;
    EXPECT_EQ(glyphAt(255, dx), c.diastolic) << dx;
    // The mean pointer: the first sample below the mean is 200, no run at the mean itself.
    EXPECT_EQ(glyphAt(254, 199 + 140 - 4), c.mean);
    if (!c.mean) {
      EXPECT_EQ(rig.Count(kWhite, 330, y - 14, 16, 14), 0);
    }
  }
}

TEST(PlotBeatWindow, WindowFills200PixelsWithLabelsInHundredths) {
  struct Case {
    uint16_t period;  // start distance d of the beats
    uint16_t labels[5];
  } cases[] = {
      {40, {0, 26, 52, 78, 104}},  // 50 samples, 4 pixels each: 50 / 48 s
      {48, {0, 31, 62, 93, 125}},  // 60 samples, 3 pixels and 20 extra
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    BeatRecordShape shape;
    shape.period = c.period;
    rig.p().record = *MakeBeatRecord(shape);
    const int16_t x0 = 170;
    const int16_t y0 = 5 * 12 + 8;
    rig.s().PanelOrigin = Point{x0, y0};
    PlotBeatWindow(rig.p().screen, rig.p().record, rig.p().results, 10);
    for (int x = x0; x <= x0 + 200; ++x) EXPECT_GT(rig.Count(kCurve, x, 0, 1, 480), 0) << x;
    EXPECT_EQ(rig.Count(kCurve, x0 + 201, 0, 100, 480), 0);
    // The peak on the origin line, the trough 8 RowUnits below, nothing beyond either.
    EXPECT_GT(rig.Count(kCurve, x0, y0, 201, 1), 0);
    EXPECT_EQ(rig.Count(kCurve, x0, 0, 201, y0), 0);
    EXPECT_GT(rig.Count(kCurve, x0, y0 + 96, 201, 1), 0);
    EXPECT_EQ(rig.Count(kCurve, x0, y0 + 97, 201, 100), 0);
    const uint16_t n = static_cast<uint16_t>(c.period + c.period / 4);
    for (uint16_t i = 0; i < 5; ++i) {
      EXPECT_EQ(BeatWindowLabel(n, i), c.labels[i]);
      EXPECT_TRUE(ShowsNumber3(rig, c.labels[i], static_cast<int16_t>(x0 - 8 + 50 * i),
                               static_cast<int16_t>(y0 + 96 + 8)))
          << i;
    }
  }
}

TEST(DrawBeatMarker, TwiceLeavesTheScreenUnchanged) {
  ScreenRig rig;
  rig.p().record = *MakeBeatRecord();
  PlotRecordingOverview(rig.p().screen, rig.p().record, rig.p().results);
  const platform::Framebuffer before = rig.fb();
  DrawBeatMarker(rig.p().screen, rig.p().record, 7);
  EXPECT_FALSE(testing::SameScreen(before, rig.fb()));
  DrawBeatMarker(rig.p().screen, rig.p().record, 7);
  EXPECT_TRUE(testing::SameScreen(before, rig.fb()));
}

}  // namespace
}  // namespace tvx
