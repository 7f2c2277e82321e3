#pragma once
// The single steps of the analysis, each on plain data, so that every integer rule can be
// checked on a handful of samples. analysis.h puts them together in the order of the method.
#include <array>
#include <cstdint>
#include <optional>

#include "analysis/outcome.h"
#include "core/measurement_record.h"

namespace tvx {

inline constexpr uint16_t kMinDetrendSamples = 300;
// Fewer samples than this leave no sample for the baseline sum (from the fifth to the 33rd
// from the end) and can only come from a damaged file.
inline constexpr uint16_t kMinBeatSamples = 37;
inline constexpr uint16_t kMaxDetectedBeats = MeasurementRecord::kBeatCapacity;
inline constexpr uint16_t kMinDetectedBeats = 9;

// The pulse wave as the beat search sees it: the n recorded samples, preceded by 102 virtual
// samples equal to the baseline. Every position the search uses lies in First() .. Last().
class PulseView {
 public:
  static constexpr int32_t kFirst = -102;

  PulseView(const uint8_t* samples, uint16_t count, uint8_t baseline)
      : samples_(samples), count_(count), baseline_(baseline) {}

  int32_t First() const { return kFirst; }
  int32_t Last() const { return static_cast<int32_t>(count_) - 1; }
  bool Inside(int32_t pos) const { return pos >= kFirst && pos <= Last(); }
  uint8_t Baseline() const { return baseline_; }

  // The walks never ask for a position outside the range; if a fault ever made one do so, it
  // reads the baseline rather than memory beyond the curve.
  uint8_t operator[](int32_t pos) const { return (pos >= 0 && pos <= Last()) ? samples_[pos] : baseline_; }

 private:
  const uint8_t* samples_;
  uint16_t count_;
  uint8_t baseline_;
};

// Step A on one curve of `count` samples, in place; a curve under 65 samples is left alone.
void DetrendCurve(uint8_t* samples, uint16_t count);

// Step B: floor of the sum of samples 4 .. n-33 (32 bits) divided by n, and their extremes.
struct BaselineStats {
  uint8_t baseline = 0;
  uint8_t max = 0;
  uint8_t min = 0;
};
BaselineStats MeasureBaseline(const uint8_t* samples, uint16_t count);

// Step C's detector. One Step() at the next position; false when no step is left (the last one
// allowed is at n-33).
class BeatDetector {
 public:
  explicit BeatDetector(const PulseView& x) : x_(x), lastStep_(x.Last() - 32) {}
  // The detector keeps a reference to the view: a temporary one would be gone at the first step.
  explicit BeatDetector(PulseView&&) = delete;
  bool Step();
  int16_t v() const { return v_; }
  int32_t mark() const { return mark_; }

 private:
  const PulseView& x_;
  int32_t lastStep_;
  int32_t next_ = -32;
  int16_t s2_ = 0;
  int16_t a_ = 0;
  int32_t acc_ = 0;
  int16_t v_ = 0;
  int32_t mark_ = 0;
};

// Step C's search: upstroke starts U[k] and ends V[k] of up to 100 beats.
struct Upstrokes {
  uint16_t count = 0;
  std::array<int32_t, kMaxDetectedBeats> start{};
  std::array<int32_t, kMaxDetectedBeats> end{};
};
Upstrokes DetectUpstrokes(const PulseView& x);

// Step D: BeatPeak[0..K-1], BeatTrough and BeatTroughEnd[0..K-2].
void FindPeaksAndTroughs(const PulseView& x, const Upstrokes& up, MeasurementRecord& record);

// Step E: BeatStart[0..K-1] and BeatCount = K - 1.
void FindFeet(const PulseView& x, const Upstrokes& up, MeasurementRecord& record);

// Step F on one span b .. e: the beat's level and its refined span. No value when the count
// left at the finish is not 1 .. 127 as a signed byte (the recording is then not measurable).
struct BeatLevelResult {
  uint8_t level = 0;
  int32_t start = 0;
  int32_t end = 0;
};
std::optional<BeatLevelResult> LevelSpan(const PulseView& x, int32_t b, int32_t e);

// Step F over all kept beats: BeatLevel, BeatStart and BeatEnd.
AnalysisOutcome LevelBeats(const PulseView& x, MeasurementRecord& record);

// Step G for one beat: where the pulse falls back through `level` after `peak`.
int32_t FallCrossing(const PulseView& x, int32_t peak, uint8_t level);

// Per-beat work lists of steps H-Q; entry BeatCount is the past-the-end copy of the last entry.
using BeatBytes = std::array<uint8_t, MeasurementRecord::kBeatCapacity + 1>;
using BeatSignedBytes = std::array<int8_t, MeasurementRecord::kBeatCapacity + 1>;

constexpr uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t lo = a < b ? a : b;
  const uint8_t hi = a < b ? b : a;
  return c < lo ? lo : (c > hi ? hi : c);
}
constexpr int8_t Median3(int8_t a, int8_t b, int8_t c) {
  const int8_t lo = a < b ? a : b;
  const int8_t hi = a < b ? b : a;
  return c < lo ? lo : (c > hi ? hi : c);
}

// Steps H.2 and M.1: the first entry as it is, then three-point medians; fills entry `count`.
void SmoothMedian3(BeatBytes& values, BeatBytes& smoothed, uint16_t count);
void SmoothMedian3(BeatSignedBytes& values, BeatSignedBytes& smoothed, uint16_t count);

// Steps H.3 and I: the envelope maximum and the ratio points.
struct RatioPoints {
  AnalysisOutcome outcome = AnalysisOutcome::Ok;
  uint16_t maxBeat = 0;
  uint16_t point55 = 0;
  uint16_t point45 = 0;
  uint16_t point30 = 0;
  uint16_t point60 = 0;
  uint16_t point75 = 0;
};
RatioPoints FindRatioPoints(const BeatBytes& m, uint16_t count);

// Step J: the envelope curvature d[0..count-1].
void EnvelopeCurvature(const BeatBytes& m, uint16_t count, BeatSignedBytes& d);

// Step L: the shape values s[0..count-1] from the beat table and the 55 and 75 % points.
void ShapeValues(const MeasurementRecord& record, uint16_t point55, uint16_t point75, BeatSignedBytes& s);

// Step N: the systolic window from the smoothed shape values; empty (start > end) when the
// recording is not measurable.
struct BeatWindow {
  uint16_t start = 0;
  uint16_t end = 0;
};
BeatWindow SystolicWindow(const BeatSignedBytes& sm, const RatioPoints& points);

// Step S.1: h and q of the first beat from `from` on whose trough depth q lies strictly between
// half its peak height h and h; the last beat's when none does.
struct PulseHeights {
  uint8_t h = 0;
  uint8_t q = 0;
};
PulseHeights MeanPressureHeights(const MeasurementRecord& record, uint16_t from);

// Steps P and Q: the beat of window first .. last with the best score.
uint16_t ChooseBeat(const BeatSignedBytes& d, const BeatSignedBytes& c, uint16_t first, uint16_t last);

// Step S.3-5: the mean pressure in mmHg from the two trough pressures and the chosen beat's
// h and q. No value when h + q is 0.
std::optional<uint16_t> MeanPressureFromRatio(uint8_t diastolicRaw, uint8_t systolicRaw, uint8_t h, uint8_t q,
                                              uint8_t zeroOffset);

}  // namespace tvx
