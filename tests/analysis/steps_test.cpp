// Hand-computed cases for the integer steps that are easy to get wrong. Each expected value was
// worked out on paper from the method; the comments show the working where it is short.
#include "analysis/steps.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <numeric>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"

namespace tvx {
namespace {

PulseView View(const std::vector<uint8_t>& x, uint8_t baseline) {
  return PulseView(x.data(), static_cast<uint16_t>(x.size()), baseline);
}

TEST(Arithmetic, WrapsAndFloors) {
  EXPECT_EQ(Wrap8(-1), 255);
  EXPECT_EQ(Wrap8(256 + 7), 7);
  EXPECT_EQ(Signed8(200), -56);
  EXPECT_EQ(Signed8(-130), 126);
  EXPECT_EQ(Wrap16(-1), 65535);
  EXPECT_EQ(Signed16(40000), 40000 - 65536);
  EXPECT_EQ(FloorDiv(-1, 64), -1);
  EXPECT_EQ(FloorDiv(-64, 64), -1);
  EXPECT_EQ(FloorDiv(-65, 64), -2);
  EXPECT_EQ(FloorDiv(63, 64), 0);
}

// --- A: detrending ---

TEST(Detrend, NegativeSumIsFlooredNotTruncated) {
  // 66 samples of 100 but the first (101). Step 32: S = 0, x[32] stays 100; then
  // S = 0 - 101 + x[64] = -1. Step 33: floor(-1 / 64) = -1, 255 as a byte, so
  // x[33] = 100 - 255 = 101 (mod 256). Truncation would leave it at 100.
  std::vector<uint8_t> x(66, 100);
  x[0] = 101;
  DetrendCurve(x.data(), 66);
  EXPECT_EQ(x[32], 100);
  EXPECT_EQ(x[33], 101);
  EXPECT_EQ(x[0], 101);
  EXPECT_EQ(x[34], 100);
}

TEST(Detrend, RingTakesOutTheLocalMean) {
  // A ramp x[i] = i: before step i, S = 64 (i - 32), so every new sample is i - (i - 32) = 32.
  // The first and last 32 samples keep their values.
  std::vector<uint8_t> x(100);
  std::iota(x.begin(), x.end(), 0);
  DetrendCurve(x.data(), 100);
  for (int i = 0; i < 100; ++i) {
    const int expected = (i >= 32 && i <= 67) ? 32 : i;
    EXPECT_EQ(x[i], expected) << i;
  }
}

TEST(Detrend, ShortCurvesAndRecordingsAreLeftAlone) {
  std::vector<uint8_t> x(64);
  std::iota(x.begin(), x.end(), 0);
  const auto before = x;
  DetrendCurve(x.data(), 64);
  EXPECT_EQ(x, before);

  auto rec = std::make_unique<MeasurementRecord>();
  for (std::size_t i = 0; i < rec->PulseWave.size(); ++i) rec->PulseWave[i] = static_cast<uint8_t>(i);
  rec->SampleCount = 299;
  const auto pulse = rec->PulseWave;
  EXPECT_EQ(DetrendRecording(*rec), AnalysisOutcome::TooFewSamples);
  EXPECT_EQ(rec->PulseWave, pulse);
  rec->SampleCount = 300;
  EXPECT_EQ(DetrendRecording(*rec), AnalysisOutcome::Ok);
  EXPECT_EQ(rec->PulseWave[100], 32);
  EXPECT_EQ(rec->PulseWave[299], 299 % 256);

  // The phono channel is detrended too, over its own count.
  auto both = std::make_unique<MeasurementRecord>();
  both->SampleCount = 300;
  both->PhonoCount = 900;
  for (std::size_t i = 0; i < both->PhonoWave.size(); ++i) both->PhonoWave[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(DetrendRecording(*both), AnalysisOutcome::Ok);
  EXPECT_EQ(both->PhonoWave[100], 32);
  EXPECT_EQ(both->PhonoWave[800], 32);  // its window, 768 .. 831, holds 0 .. 63 again
  EXPECT_EQ(both->PhonoWave[899], 899 % 256);
  EXPECT_EQ(both->PhonoWave[900], 900 % 256);
}

// --- B, C: baseline and detector ---

TEST(Baseline, SumsFromTheFifthSampleAndDividesByN) {
  std::vector<uint8_t> x(37, 250);
  x[4] = 74;  // the only sample summed when n = 37
  const BaselineStats b = MeasureBaseline(x.data(), 37);
  EXPECT_EQ(b.baseline, 2);  // 74 / 37
  EXPECT_EQ(b.max, 74);
  EXPECT_EQ(b.min, 74);
}

TEST(Detector, AccIsFlooredBeforeTheStep) {
  // One sample 1 below the baseline. Step -32 reads x[0] ahead: A = -1, Acc = -1.
  // Step -31: v = S2 - floor(-1 / 64) = 0 - (-1) = 1.
  std::vector<uint8_t> x(40, 100);
  x[0] = 99;
  const PulseView view = View(x, 100);
  BeatDetector det(view);
  ASSERT_TRUE(det.Step());
  EXPECT_EQ(det.v(), 0);
  EXPECT_EQ(det.mark(), -31);
  ASSERT_TRUE(det.Step());
  EXPECT_EQ(det.v(), 1);
}

TEST(Detector, SampleLessBaselineIsASignedByte) {
  // x[0] = 250 on a baseline of 100. Steps -32 .. -1 carry A = 150 (x[0] entered ahead), so
  // Acc = 32 * 150 = 4,800 before step 0. Step 0: S2 = 150 read as a signed byte, -106;
  // v = -106 - floor(4,800 / 64) = -181. A plain difference would give 150 - 75 = 75.
  std::vector<uint8_t> x(40, 100);
  x[0] = 250;
  const PulseView view = View(x, 100);
  BeatDetector det(view);
  for (int step = -32; step <= 0; ++step) ASSERT_TRUE(det.Step());
  EXPECT_EQ(det.mark(), 1);
  EXPECT_EQ(det.v(), -181);
}

TEST(Detector, AZeroDoesNotEndTheUpstrokeStart) {
  // n = 40 (last step 7), baseline 100, x[1] = 103, x[5] = 101, x[30] = 120. The warm-up leaves
  // A = 24 and Acc = 160. Step 0: v = 0 - 2 = -2, the wait ends. Step 1: S2 = 3, v = 3 - 2 = 1:
  // U[0] = 1. Steps 2, 3: v = 3 - 3 = 0 and 3 - 3 = 0; step 4: 3 - 4 = -1: V[0] = 2.
  // The next upstroke start takes step 5 (S2 = 4, v = 4 - 4 = 0) and step 6 (4 - 4 = 0) as
  // part of it, since v <= 0 goes on; step 7 gives -1 and no step is left, so that beat is
  // not counted. Ending the upstroke start at v = 0 would have counted a second beat (5, 6).
  std::vector<uint8_t> x(40, 100);
  x[1] = 103;
  x[5] = 101;
  x[30] = 120;
  const Upstrokes up = DetectUpstrokes(View(x, 100));
  ASSERT_EQ(up.count, 1);
  EXPECT_EQ(up.start[0], 1);
  EXPECT_EQ(up.end[0], 2);
}

TEST(Detector, WaitStartsAtStepZeroAndSearchEndsWithTheSteps) {
  // n = 36 (last step at 3), baseline 100, x[1] = 160, x[3] = 40.
  // Warm-up: A = 60 at step -31, 0 again at step -29; Acc stays 120, so from step -29 on
  // v = 0 - floor(120 / 64) = -1. The v of step -1 is not tested: the wait takes step 0
  // (v = -1, mark 1). Step 1: S2 = 60, v = 59 > 0, so U[0] = 1. Step 2: v = 59 (a tie keeps
  // mark 2). Step 3: S2 = 0, v = -1, so V[0] = 2. No step is left for a second beat.
  // Testing step -1 would have given U[0] = 0.
  std::vector<uint8_t> x(36, 100);
  x[1] = 160;
  x[3] = 40;
  const Upstrokes up = DetectUpstrokes(View(x, 100));
  ASSERT_EQ(up.count, 1);
  EXPECT_EQ(up.start[0], 1);
  EXPECT_EQ(up.end[0], 2);

  // The last step allowed is at n - 33: from -32 to 3, 36 steps, and no more.
  const PulseView view = View(x, 100);
  BeatDetector det(view);
  int steps = 0;
  while (det.Step()) ++steps;
  EXPECT_EQ(steps, 36);
  EXPECT_EQ(det.mark(), 4);

  // Too short for the warm-up (last step -2): nothing is found, nothing is read out of range.
  std::vector<uint8_t> shortWave(31, 100);
  EXPECT_EQ(DetectUpstrokes(View(shortWave, 100)).count, 0);
}

// A train of pulses on a flat baseline: one beat is found for each pulse but the last, whose
// upstroke end lies beyond the last step.
std::unique_ptr<MeasurementRecord> PulseTrain(uint16_t pulses, uint16_t period, uint16_t n) {
  auto rec = std::make_unique<MeasurementRecord>();
  rec->SampleCount = n;
  rec->PulseWave.fill(100);
  rec->CuffPressure.fill(150);
  constexpr uint8_t kShape[] = {130, 160, 150, 140, 130, 120, 110};
  for (uint16_t p = 0; p < pulses; ++p) {
    for (size_t j = 0; j < sizeof kShape; ++j) {
      const size_t at = 40u + p * period + j;
      if (at < n) rec->PulseWave[at] = kShape[j];
    }
  }
  return rec;
}

TEST(FindBeats, NineBeatsGoOnEightAreNotMeasurable) {
  auto eight = PulseTrain(9, 40, 440);
  EXPECT_EQ(FindBeats(*eight), AnalysisOutcome::NotMeasurable);
  auto nine = PulseTrain(10, 40, 480);
  ASSERT_EQ(FindBeats(*nine), AnalysisOutcome::Ok);
  EXPECT_EQ(nine->BeatCount, 8);  // the last beat is dropped
  // Samples 4 .. 447: ten pulses of 7 samples (940 in all) and 374 samples of 100, over 480.
  EXPECT_EQ(nine->PulseBaseline, (100 * 374 + 10 * 940) / 480);
}

TEST(FindBeats, DetectionStopsAtOneHundredBeats) {
  auto rec = PulseTrain(120, 24, 2900);
  ASSERT_EQ(FindBeats(*rec), AnalysisOutcome::Ok);
  EXPECT_EQ(rec->BeatCount, 99);
  // The dropped hundredth beat keeps its peak, 24 samples after the 99th.
  EXPECT_EQ(rec->BeatPeak[99], rec->BeatPeak[98] + 24);
}

TEST(FindBeats, TooFewSamplesForABaselineAreNotMeasurable) {
  auto rec = std::make_unique<MeasurementRecord>();
  rec->SampleCount = 36;
  EXPECT_EQ(FindBeats(*rec), AnalysisOutcome::NotMeasurable);
  EXPECT_EQ(AnalyseRecalledRecording(*rec), AnalysisOutcome::NotMeasurable);
  EXPECT_EQ(rec->BeatCount, 0);
}

// --- D, E: peaks, troughs and feet ---

TEST(Feet, AFootInTheVirtualSamplesKeepsTheUpstrokeStartsAfterIt) {
  // Peak 0 at 2 with x[0..1] above the baseline: the foot search walks into the virtual
  // samples and stops at -1 (65,535). Compared unsigned, no later foot is above it.
  std::vector<uint8_t> x{120, 130, 150, 90, 95, 140, 100, 90, 110, 150, 100, 100};
  Upstrokes up;
  up.count = 3;
  up.start = {1, 4, 8};
  auto rec = std::make_unique<MeasurementRecord>();
  rec->BeatPeak[0] = 2;
  rec->BeatPeak[1] = 5;
  rec->BeatPeak[2] = 9;
  FindFeet(View(x, 100), up, *rec);
  EXPECT_EQ(rec->BeatStart[0], 65535);
  EXPECT_EQ(rec->BeatStart[1], 4);  // the foot would be 4 (x[4] = 95), but 4 < 65,535
  EXPECT_EQ(rec->BeatStart[2], 8);
  EXPECT_EQ(rec->BeatCount, 2);
}

TEST(Feet, AFootAfterThePreviousOneIsTaken) {
  std::vector<uint8_t> x{100, 90, 120, 150, 130, 90, 110, 140, 100, 100};
  Upstrokes up;
  up.count = 2;
  up.start = {2, 6};
  auto rec = std::make_unique<MeasurementRecord>();
  rec->BeatPeak[0] = 3;
  rec->BeatPeak[1] = 7;
  FindFeet(View(x, 100), up, *rec);
  EXPECT_EQ(rec->BeatStart[0], 1);  // x[2] > 100, x[1] = 90 stops it
  EXPECT_EQ(rec->BeatStart[1], 5);
}

TEST(PeaksAndTroughs, FirstMinimumAndLastPositionOfTheTrough) {
  //                      0   1    2    3   4   5   6   7    8    9
  std::vector<uint8_t> x{100, 140, 160, 90, 80, 80, 95, 150, 170, 100};
  Upstrokes up;
  up.count = 2;
  up.start = {1, 7};
  up.end = {3, 9};
  auto rec = std::make_unique<MeasurementRecord>();
  FindPeaksAndTroughs(View(x, 100), up, *rec);
  EXPECT_EQ(rec->BeatPeak[0], 2);
  EXPECT_EQ(rec->BeatTrough[0], 4);     // the first 80
  EXPECT_EQ(rec->BeatTroughEnd[0], 5);  // the last 80
  EXPECT_EQ(rec->BeatPeak[1], 8);
}

// --- F: level and span ---

struct LevelCase {
  const char* what;
  std::vector<uint8_t> x;
  int32_t b, e;
  uint8_t level;
  int32_t start, end;
};

TEST(LevelSpan, RaiseAndLowerProcedures) {
  const std::vector<LevelCase> cases{
      // L = 10 < x[e] = 12: L = 12, b = 1, c = 4, A = 56. l = 2, r = 5. 40 <= 50, l != b:
      // A += (12 - 40) * 3 = -28 < 0: finish with A0 = 56, c = 3, b = 2:
      // L = 12 + 56 / 3 = 30, remainder 2, 4 > 3 rounds up: 31.
      {"raise, finish rounds up", {10, 12, 40, 40, 12, 50, 50, 50}, 0, 4, 31, 2, 4},
      // L = 12, c = 5, A = 84; l = 1: A += (12 - 40) * 4 = -28: L = 12 + 84 / 4 = 33.
      {"raise, finish exact", {12, 40, 40, 40, 12, 50, 50, 50}, 0, 4, 33, 1, 4},
      // L = 12, b = 1, c = 3, A = 36, l = b = 1, r = 4. 30 > 24 takes the right with the full
      // count: A += (12 - 24) * 3 = 0. The else-branch runs (c = 4, e = 4, L = 24) and the loop
      // ends without the finish: e moves to 4, where a finish would have left it at 3.
      {"raise, area reaches exactly 0", {10, 30, 30, 12, 24, 99, 99, 99}, 0, 3, 24, 1, 4},
      // L = 60, c = 4, A = -80, l = 1, r = 4. 40 > 20 takes the right, r != e:
      // A += (60 - 20) * 3 = 40 > 0: finish, c = 3, e = 4: L = 60 - 80 / 3 = 34, remainder 2,
      // 4 > 3: 33.
      {"lower, finish", {0, 40, 60, 20, 20, 60, 5, 5}, 2, 5, 33, 2, 4},
      // L = 60, c = 5, A = -62, l = 1, r = 5. 55 <= 58 left: A = -42, b = 1, e = 5, L = 55.
      // Then x[0] = 58 = x[5]: the tie goes left: A = -57, c = 6, b = 0, L = 58. Then the
      // baseline 100 at -1 > 58 takes the right: A += 0, r = 4; 100 > 30: A += 28 * 5 = 83 > 0:
      // finish with A0 = -57, c = 5, e = 4: L = 58 - 57 / 5 = 47.
      {"lower, a tie goes to the left", {58, 55, 60, 30, 30, 58, 60, 5}, 2, 6, 47, 0, 4},
      // x[0] = 20 < x[3] = 30: L = 30, b = 1; A = -20 + 20 + 0 = 0: the higher foot is the level.
      {"zero area keeps the higher foot", {20, 10, 50, 30}, 0, 3, 30, 1, 3},
      // e < b: the span sums nothing, the level is the higher of x[b] and x[e].
      {"empty span", {5, 6, 7, 8, 9, 10, 11, 12}, 5, 3, 10, 5, 3},
      // The right end walks over samples equal to the level up to the last sample, where the
      // walk stops: L = 20, b = 1, e = 5.
      {"raise stops at the end of the recording", {10, 30, 30, 20, 20, 20}, 0, 3, 20, 1, 5},
      // x[b] = L, so the left end starts at b + 1: L = 50, c = 4, A = 10, l = 1, r = 4.
      // 60 > 30 takes the right, l != b: A += 20 * 3 = 70, e = 4, b = 1, L = 30. Then 60 <= 60
      // goes left with l = b: A += -30 * 4 = -50: finish with A0 = 70: 30 + 70 / 4 = 47
      // (remainder 2, 4 is not above 4). Starting at l = b would take the right at once and
      // give 48 with the span from 0.
      {"raise, the left end starts after a foot at the level", {50, 60, 60, 40, 30, 60, 60}, 0, 3, 47, 1, 4},
      // L = 10, c = 5, A = 40, l = 1, r = 5. 20 <= 20 goes left (l != b): A += -10 * 4 = 0:
      // c = 4, b = 1, L = 20, and the loop ends. A tie sent right would have moved e to 5.
      {"raise, a tie goes to the left", {10, 20, 30, 20, 10, 20, 50, 40}, 0, 4, 20, 1, 4},
      // L = 30, c = 4, A = 30, l = 1, r = 4. 50 > 30 right: A += 0 * 3, e = 4, b = 1. Then
      // 50 <= 50 left with l = b: A += -20 * 4 = -50: finish: 30 / 4 = 7 remainder 2; twice the
      // remainder equals c and does not round up: 37.
      {"raise, half a step does not round up", {30, 50, 50, 20, 30, 50, 50}, 0, 3, 37, 1, 4},
      // Differences are signed bytes: 0 - 150 counts as +106, so this span is raised, and the
      // walk has no room to the right at all.
      {"differences wrap", {100, 100, 100, 100, 0, 0, 0, 120, 150}, 3, 8, 150, 4, 8},
      // L = 150, b = 4, A = -360. 100 <= 120 goes left: A = -160, L = 100, e = 7. Then the
      // left end walks back over samples equal to the level, through the virtual samples, and
      // stops at -102.
      {"lower stops at the first virtual sample",
       {100, 100, 100, 100, 40, 40, 40, 120, 150},
       3,
       8,
       100,
       -102,
       7},
  };
  for (const auto& c : cases) {
    const auto result = LevelSpan(View(c.x, 100), c.b, c.e);
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(result->level, c.level) << c.what;
    EXPECT_EQ(result->start, c.start) << c.what;
    EXPECT_EQ(result->end, c.end) << c.what;
  }
}

TEST(LevelSpan, ACountOutsideOneTo127AtTheFinishIsNotMeasurable) {
  // Span 0 .. 129: c = 130. l = 1 (x[0] = L = 20), x[1] = 19 <= x[130] = 50, l != b: the count
  // c - 1 = 129 is -127 as a signed byte, A = 9 + 1 * -127 < 0: finish, c = 129 = -127.
  std::vector<uint8_t> x(131, 20);
  x[1] = 19;
  x[2] = 30;
  x[130] = 50;
  EXPECT_FALSE(LevelSpan(View(x, 100), 0, 129).has_value());

  auto rec = std::make_unique<MeasurementRecord>();
  rec->SampleCount = static_cast<uint16_t>(x.size());
  std::copy(x.begin(), x.end(), rec->PulseWave.begin());
  rec->BeatCount = 1;
  rec->BeatStart[0] = 0;
  rec->BeatStart[1] = 129;
  EXPECT_EQ(LevelBeats(View(x, 100), *rec), AnalysisOutcome::NotMeasurable);
}

TEST(LevelBeats, TheLastKeptBeatEndsAtTheDroppedBeatsFoot) {
  // BeatStart[1] is the foot of the dropped beat; beat 0 spans 0 .. 4 ("raise, finish exact").
  std::vector<uint8_t> x{12, 40, 40, 40, 12, 50, 50, 50};
  auto rec = std::make_unique<MeasurementRecord>();
  rec->BeatCount = 1;
  rec->BeatStart[0] = 0;
  rec->BeatStart[1] = 4;
  ASSERT_EQ(LevelBeats(View(x, 100), *rec), AnalysisOutcome::Ok);
  EXPECT_EQ(rec->BeatLevel[0], 33);
  EXPECT_EQ(rec->BeatStart[0], 1);
  EXPECT_EQ(rec->BeatEnd[0], 4);
  EXPECT_EQ(rec->BeatStart[1], 4);
}

// --- G: fall crossing ---

TEST(FallCrossing, KeepsTheNearerSampleAndStaysInTheRecording) {
  const std::vector<uint8_t> fall{100, 50, 40, 30, 20, 10, 100};
  // L = 25: the walk stops at 20 (j = 4); (25 - 20) + (25 - 30) = 0: a tie keeps the later.
  EXPECT_EQ(FallCrossing(View(fall, 100), 1, 25), 4);
  // L = 26: 6 + (-4) = 2 > 0: 30 is nearer, j = 3.
  EXPECT_EQ(FallCrossing(View(fall, 100), 1, 26), 3);
  // The sum is taken mod 256: (200 - 0) + (200 - 201) = 199, -57 as a signed byte: j stays.
  const std::vector<uint8_t> steep{210, 201, 0, 0};
  EXPECT_EQ(FallCrossing(View(steep, 100), 0, 200), 2);
  // Still above the level at the last sample: the walk stops there.
  const std::vector<uint8_t> rising{50, 60, 70, 80};
  EXPECT_EQ(FallCrossing(View(rising, 100), 0, 40), 3);
}

// --- H-Q: envelope and choice ---

TEST(Median, UnsignedAndSignedWithThePastTheEndCopy) {
  BeatBytes a{};
  BeatBytes m{};
  const uint8_t av[] = {5, 1, 9, 3, 200, 100, 50};
  std::copy(std::begin(av), std::end(av), a.begin());
  SmoothMedian3(a, m, 7);
  const uint8_t expected[] = {5, 5, 3, 9, 100, 100, 50, 50};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(m[k], expected[k]) << k;  // 200, 100, 50: unsigned
  // The last beat's median takes the past-the-end copy of its own amplitude: of 50, 100 and
  // 100 it is 100, where a 0 beyond the end would give 50.
  a[5] = 50;
  a[6] = 100;
  SmoothMedian3(a, m, 7);
  EXPECT_EQ(m[6], 100);

  BeatSignedBytes s{};
  BeatSignedBytes sm{};
  const int8_t sv[] = {-5, 100, -128, 127, 0};
  std::copy(std::begin(sv), std::end(sv), s.begin());
  SmoothMedian3(s, sm, 5);
  const int8_t sexpected[] = {-5, -5, 100, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(sm[k], sexpected[k]) << k;
}

TEST(Curvature, BothEndsAndTheMiddle) {
  BeatBytes m{};
  const uint8_t mv[] = {10, 20, 30, 40, 50, 40, 30, 20, 10};
  std::copy(std::begin(mv), std::end(mv), m.begin());
  m[9] = 10;  // past the end
  BeatSignedBytes d{};
  EnvelopeCurvature(m, 9, d);
  // k < 4: m[k+4] + m[k+1] - 2 m[k]; k = 4: m0 + m3 + m5 + m8 - 4 m4;
  // k >= 5: m[2k - 9] + m[9] - 2 m[k].
  const int8_t expected[] = {50, 30, 10, -10, -100, -50, -10, 10, 10};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(d[k], expected[k]) << k;

  BeatBytes spike{};
  spike[4] = 200;
  EnvelopeCurvature(spike, 9, d);
  EXPECT_EQ(d[0], -56);  // 200 as a signed byte
  EXPECT_EQ(d[3], -56);
  EXPECT_EQ(d[4], -32);  // -800 mod 256 = 224
}

struct RatioCase {
  const char* what;
  std::vector<uint8_t> m;
  AnalysisOutcome outcome;
  RatioPoints points;  // checked only for an ok outcome
};

TEST(RatioPoints, SearchesAndTheirFailures) {
  using O = AnalysisOutcome;
  const std::vector<RatioCase> cases{
      {"ordinary", {10, 20, 30, 45, 60, 80, 100, 90, 70, 55, 40, 30}, O::Ok, {O::Ok, 6, 3, 2, 2, 9, 8}},
      {"maximum at beat 3", {10, 20, 30, 100, 90, 80, 70, 60, 50}, O::NotMeasurable, {}},
      {"flat zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, O::NotMeasurable, {}},
      {"above 55 % down to beat 0", {60, 70, 80, 90, 100, 90, 70, 50, 40, 30}, O::UpperLimitTooLow, {}},
      {"55 % at beat 0, no 45 %", {50, 70, 80, 90, 100, 90, 70, 50, 40, 30}, O::UpperLimitTooLow, {}},
      // A 55 % point at beat 1 with a failed 45 % search leaves 45 % at 0: not equal, goes on.
      {"55 % at beat 1, no 45 %",
       {50, 52, 70, 90, 100, 90, 70, 50, 40, 30},
       O::Ok,
       {O::Ok, 4, 1, 0, 0, 7, 6}},
      // Values equal to the thresholds pass: 55 at beat 4, 45 at beat 3, 30 at beat 2 (the
      // 30 % point is 2 + 1), 60 at beat 8, and 75 at beat 7 (the 75 % point is 7 + 1).
      {"values at the thresholds",
       {10, 20, 30, 45, 55, 80, 100, 75, 60, 50, 40},
       O::Ok,
       {O::Ok, 6, 4, 3, 3, 8, 8}},
      // A failed 30 % search sets the point to 0, not 0 + 1.
      {"no 30 %", {35, 40, 50, 60, 100, 90, 70, 50, 40, 30}, O::Ok, {O::Ok, 4, 2, 1, 0, 7, 6}},
      {"75 % point at the last beat", {10, 20, 30, 45, 60, 100, 95, 90, 85, 80}, O::LowerLimitTooHigh, {}},
      {"maximum at the last beat", {10, 20, 30, 40, 50, 60, 70, 100}, O::LowerLimitTooHigh, {}},
      // Both limits fail: the upper one is tested first.
      {"both limits", {60, 70, 80, 90, 95, 96, 97, 100}, O::UpperLimitTooLow, {}},
  };
  for (const auto& c : cases) {
    BeatBytes m{};
    std::copy(c.m.begin(), c.m.end(), m.begin());
    const RatioPoints p = FindRatioPoints(m, static_cast<uint16_t>(c.m.size()));
    ASSERT_EQ(p.outcome, c.outcome) << c.what;
    if (c.outcome != O::Ok) continue;
    EXPECT_EQ(p.maxBeat, c.points.maxBeat) << c.what;
    EXPECT_EQ(p.point55, c.points.point55) << c.what;
    EXPECT_EQ(p.point45, c.points.point45) << c.what;
    EXPECT_EQ(p.point30, c.points.point30) << c.what;
    EXPECT_EQ(p.point60, c.points.point60) << c.what;
    EXPECT_EQ(p.point75, c.points.point75) << c.what;
  }
}

TEST(ShapeValues, OverlappingCasesTakeTheFirstThatHolds) {
  auto rec = std::make_unique<MeasurementRecord>();
  rec->BeatCount = 3;
  const uint16_t peaks[] = {10, 50, 90, 130};  // [3] is the dropped beat's peak
  const uint16_t troughs[] = {20, 60, 100};
  const uint16_t troughEnds[] = {30, 70, 110};
  std::copy(std::begin(peaks), std::end(peaks), rec->BeatPeak.begin());
  std::copy(std::begin(troughs), std::end(troughs), rec->BeatTrough.begin());
  std::copy(std::begin(troughEnds), std::end(troughEnds), rec->BeatTroughEnd.begin());
  BeatSignedBytes s{};
  // 55 % point 0, 75 % point 2: one beat of each case.
  ShapeValues(*rec, 0, 2, s);
  EXPECT_EQ(s[0], 2 * 30 - 10 - 50);
  EXPECT_EQ(s[1], 60 + 70 - 50 - 90);
  EXPECT_EQ(s[2], 2 * 100 - 90 - 130);
  // 75 % point 1 at the 55 % point 1: beat 1 takes the trough-end case, not the trough case.
  ShapeValues(*rec, 1, 1, s);
  EXPECT_EQ(s[1], 2 * 70 - 50 - 90);
  EXPECT_EQ(s[2], 2 * 100 - 90 - 130);
  // 8-bit values: 2 * 300 - 100 - 200 = 300, 44 as a byte.
  rec->BeatPeak[0] = 100;
  rec->BeatPeak[1] = 200;
  rec->BeatTroughEnd[0] = 300;
  ShapeValues(*rec, 1, 2, s);
  EXPECT_EQ(s[0], 44);
}

TEST(SystolicWindow, EndsStartsAndEmptyWindows) {
  RatioPoints p;
  p.point30 = 1;
  p.point45 = 3;
  p.point55 = 5;
  auto window = [&](std::initializer_list<int8_t> values) {
    BeatSignedBytes sm{};
    std::copy(values.begin(), values.end(), sm.begin());
    return SystolicWindow(sm, p);
  };
  // Smallest -20 at 4; thr80 = -16; from the 45 % point itself: -15 > -16, so start = 4. A scan
  // from the beat below it would have stopped at -12 and started at 3.
  BeatWindow w = window({0, -5, -12, -15, -20, -18});
  EXPECT_EQ(w.start, 4);
  EXPECT_EQ(w.end, 4);
  // A tie goes to the later beat; nothing from 3 down to 2 is above -16 until -12 at 2.
  w = window({0, -5, -12, -20, -20, -20});
  EXPECT_EQ(w.end, 5);
  EXPECT_EQ(w.start, 3);
  // Nothing from the 45 % point down to the 30 % point is above thr80 = -24: the window starts
  // at the 30 % point.
  w = window({0, -25, -25, -25, -20, -30});
  EXPECT_EQ(w.end, 5);
  EXPECT_EQ(w.start, 1);
  // Positive values smallest at the 45 % point: the window is empty.
  w = window({0, 20, 20, 10, 12, 11});
  EXPECT_GT(w.start, w.end);
  // All 127: the end is the 55 % point; thr80 = 101 and 127 at the 45 % point is above it.
  w = window({127, 127, 127, 127, 127, 127});
  EXPECT_EQ(w.end, 5);
  EXPECT_EQ(w.start, 4);
  // thr80 truncates towards zero: 80 * -19 / 100 = -15, so -15 is not above it.
  p.point30 = 0;
  p.point45 = 2;
  p.point55 = 3;
  w = window({0, -15, -15, -19});
  EXPECT_EQ(w.end, 3);
  EXPECT_EQ(w.start, 1);
}

TEST(ChooseBeat, ScoresAndTies) {
  BeatSignedBytes d{};
  BeatSignedBytes c{};
  // Window 2 .. 5. dmin -20, dmax 30, dr 50; cmin -5, cmax 15, cr 20.
  // Scores: 76 + 63, 0 + 63, 128 + 0, 51 + 127: beat 5.
  d[2] = 10, d[3] = -20, d[4] = 30, d[5] = 0;
  c[2] = 5, c[3] = 5, c[4] = -5, c[5] = 15;
  EXPECT_EQ(ChooseBeat(d, c, 2, 5), 5);
  // cn counts one less: 0 + 127, 64 + 63, 128 + 0. Without the "- 1" all three would be 128
  // and the first would win.
  d[0] = 0, d[1] = 10, d[2] = 20;
  c[0] = 10, c[1] = 0, c[2] = -10;
  EXPECT_EQ(ChooseBeat(d, c, 0, 2), 2);
  // No score above 0: the window's first beat.
  BeatSignedBytes zero{};
  EXPECT_EQ(ChooseBeat(zero, zero, 3, 6), 3);
  // Equal best scores: the first of them.
  d[6] = 10, d[7] = 10;
  c[6] = 0, c[7] = 0;
  EXPECT_EQ(ChooseBeat(d, c, 6, 7), 6);
}

// --- S: mean pressure ---

TEST(MeanPressure, RoundingAndTheZeroOffset) {
  struct Case {
    uint8_t pd, ps, h, q, zero;
    uint16_t mmHg;
  };
  const std::vector<Case> cases{
      // 80 + 30 * 10 / 30 = 90; 90 - 4 = 86; 86 * 6 / 5 = 103.2: 103.
      {80, 110, 20, 10, 4, 103},
      // The unit zeroed at 7: 90 - 7 = 83; 498 / 5 = 99.6: 100. A fixed 4 would give 103.
      {80, 110, 20, 10, 7, 100},
      // The same pressures measured 3 counts higher by that unit give the same mmHg.
      {83, 113, 20, 10, 7, 103},
      // 29 * 11 = 319 = 10 * 30 + 19: 38 > 30 rounds up: 80 + 11 = 91; 87 * 6 / 5 = 104.4: 104.
      {80, 109, 19, 11, 4, 104},
      // 35 * 9 = 315 = 10 * 30 + 15: exactly half does not round: 90; 103.
      {80, 115, 21, 9, 4, 103},
      // 88 * 6 = 528 = 105 * 5 + 3: 6 > 5 rounds up: 106.
      {82, 112, 20, 10, 4, 106},
      // Ps below Pd: (70 - 80) mod 256 = 246; 246 * 10 / 30 = 82; (80 + 82) - 4 = 158: 190.
      {80, 70, 20, 10, 4, 190},
      // No loss in the product: 255 * 255 / 255 = 255; (10 + 255) mod 256 = 9; 9 - 4 = 5: 6.
      {10, 9, 0, 255, 4, 6},
  };
  for (const auto& c : cases) {
    const auto mmHg = MeanPressureFromRatio(c.pd, c.ps, c.h, c.q, c.zero);
    ASSERT_TRUE(mmHg.has_value());
    EXPECT_EQ(*mmHg, c.mmHg) << int(c.pd) << " " << int(c.ps) << " " << int(c.h) << " " << int(c.q);
  }
  EXPECT_FALSE(MeanPressureFromRatio(80, 110, 0, 0, 4).has_value());  // h + q = 0
}

TEST(MeanPressure, HeightsOfTheFirstBeatWithHalfToFullRatio) {
  auto rec = std::make_unique<MeasurementRecord>();
  rec->BeatCount = 4;
  auto beat = [&](uint16_t k, uint8_t peak, uint8_t level, uint8_t trough) {
    rec->BeatPeak[k] = static_cast<uint16_t>(10 * k + 1);
    rec->BeatTrough[k] = static_cast<uint16_t>(10 * k + 2);
    rec->PulseWave[rec->BeatPeak[k]] = peak;
    rec->PulseWave[rec->BeatTrough[k]] = trough;
    rec->BeatLevel[k] = level;
  };
  beat(0, 150, 120, 100);  // h 30, q 20: qualifies
  beat(1, 140, 130, 125);  // h 10, q 5: 2q = h does not
  beat(2, 70, 200, 70);    // h = 126 (mod 256), q = 130: q > h
  beat(3, 160, 100, 90);   // h 60, q 10
  PulseHeights hq = MeanPressureHeights(*rec, 0);
  EXPECT_EQ(hq.h, 30);
  EXPECT_EQ(hq.q, 20);
  hq = MeanPressureHeights(*rec, 1);  // none qualifies: the last beat's
  EXPECT_EQ(hq.h, 60);
  EXPECT_EQ(hq.q, 10);
  // 2q is a byte: q = 130, h = 200: 260 mod 256 = 4 is not above h.
  beat(3, 255, 55, 181);
  hq = MeanPressureHeights(*rec, 3);
  EXPECT_EQ(hq.h, 200);
  EXPECT_EQ(hq.q, 130);
  // The same beat before another: it does not qualify (a plain 260 would be above 200), so the
  // search goes on to the last beat, which does not either, and its heights are used.
  beat(2, 255, 55, 181);
  beat(3, 160, 100, 90);
  hq = MeanPressureHeights(*rec, 2);
  EXPECT_EQ(hq.h, 60);
  EXPECT_EQ(hq.q, 10);
}

// --- T: results and plausibility ---

struct ResultCase {
  const char* what;
  uint8_t systolicRaw, diastolicRaw;
  uint16_t mean, span;
  AnalysisOutcome outcome;
  uint16_t systolic, diastolic, pulseRate;
};

TEST(ComputeResults, PlausibilityEdges) {
  using O = AnalysisOutcome;
  // Raw counts with zero offset 4: 104 -> 120 mmHg, 71 -> 80, 229 -> 270, 230 -> 271,
  // 92 -> 105, 91 -> 104. Beats 2 .. 6: five beats, 2,880 * 5 / span.
  const std::vector<ResultCase> cases{
      {"ordinary", 104, 71, 93, 200, O::Ok, 120, 80, 72},
      {"systolic 270", 229, 71, 150, 200, O::Ok, 270, 80, 72},
      {"systolic 271", 230, 71, 150, 200, O::NotMeasurable, 271, 80, 72},
      {"pulse rate 150", 104, 71, 93, 96, O::Ok, 120, 80, 150},
      {"pulse rate 151", 104, 71, 93, 95, O::NotMeasurable, 120, 80, 151},
      {"pulse rate 20", 104, 71, 93, 720, O::Ok, 120, 80, 20},
      {"pulse rate 19.97", 104, 71, 93, 721, O::NotMeasurable, 120, 80, 19},
      {"pressure difference 25", 92, 71, 90, 200, O::Ok, 105, 80, 72},
      {"pressure difference 24", 91, 71, 90, 200, O::NotMeasurable, 104, 80, 72},
      {"diastolic equal to mean", 104, 71, 80, 200, O::NotMeasurable, 120, 80, 72},
      {"mean equal to systolic", 104, 71, 120, 200, O::NotMeasurable, 120, 80, 72},
      // Below the zero offset: (2 - 4) mod 256 = 254 counts, 304 mmHg.
      {"systolic below zero", 2, 71, 93, 200, O::NotMeasurable, 304, 80, 72},
  };
  for (const auto& c : cases) {
    auto rec = std::make_unique<MeasurementRecord>();
    rec->ZeroOffset = 4;
    rec->SampleCount = 200;
    rec->BeatCount = 10;
    rec->SystolicBeat = 2;
    rec->DiastolicBeat = 6;
    rec->BeatTrough[2] = 50;
    rec->BeatTrough[6] = 120;
    rec->CuffPressure[52] = c.systolicRaw;  // two samples after the trough
    rec->CuffPressure[122] = c.diastolicRaw;
    rec->CuffPressure[50] = rec->CuffPressure[120] = 0;  // the trough itself is not read
    rec->BeatStart[2] = 40;
    rec->BeatEnd[6] = static_cast<uint16_t>(40 + c.span);
    rec->MeanPressure = c.mean;
    EXPECT_EQ(ComputeResults(*rec), c.outcome) << c.what;
    EXPECT_EQ(rec->Systolic, c.systolic) << c.what;
    EXPECT_EQ(rec->Diastolic, c.diastolic) << c.what;
    EXPECT_EQ(rec->PulseRate, c.pulseRate) << c.what;
    EXPECT_EQ(rec->SystolicBeat, 2) << c.what;
  }
}

TEST(ComputeResults, ADivisorNotAboveZeroIsNotMeasurable) {
  for (const int32_t end : {40, 39, 0}) {
    auto rec = std::make_unique<MeasurementRecord>();
    rec->SampleCount = 200;
    rec->BeatCount = 10;
    rec->SystolicBeat = 2;
    rec->DiastolicBeat = 6;
    rec->BeatStart[2] = 40;
    rec->BeatEnd[6] = static_cast<uint16_t>(end);
    EXPECT_EQ(ComputeResults(*rec), AnalysisOutcome::NotMeasurable) << end;
  }
  // Beat indices that no analysis chose are refused rather than read.
  auto rec = std::make_unique<MeasurementRecord>();
  rec->SampleCount = 200;
  rec->BeatCount = 5;
  rec->DiastolicBeat = 5;
  EXPECT_EQ(ComputeResults(*rec), AnalysisOutcome::NotMeasurable);
}

TEST(Outcome, MessagesForEveryFailure) {
  EXPECT_EQ(MessageFor(AnalysisOutcome::Ok), nullptr);
  for (const auto o : {AnalysisOutcome::TooFewSamples, AnalysisOutcome::UpperLimitTooLow,
                       AnalysisOutcome::LowerLimitTooHigh, AnalysisOutcome::NotMeasurable}) {
    const OutcomeMessage* m = MessageFor(o);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lines, 3);
    // Three lines, each ended by "&", none wider than its box.
    std::size_t from = 0;
    for (int line = 0; line < 3; ++line) {
      const std::size_t amp = m->text.find('&', from);
      ASSERT_NE(amp, std::string_view::npos);
      EXPECT_LT(amp - from, m->width);
      from = amp + 1;
    }
    EXPECT_EQ(from, m->text.size());
  }
  EXPECT_FALSE(MessageFor(AnalysisOutcome::TooFewSamples)->plotsRecording);
  EXPECT_TRUE(MessageFor(AnalysisOutcome::NotMeasurable)->plotsRecording);
}

}  // namespace
}  // namespace tvx
