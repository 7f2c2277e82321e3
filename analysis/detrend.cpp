// Step A: the slow drift of the unit's channels is taken out once, right after the recording.
#include <algorithm>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"
#include "analysis/steps.h"

namespace tvx {

void DetrendCurve(uint8_t* x, uint16_t count) {
  constexpr int32_t kHalf = 32;
  if (count < 2 * kHalf + 1) return;
  std::array<uint8_t, kHalf> ring{};
  std::copy_n(x, kHalf, ring.begin());
  // S is the sum of the 64 recorded samples around i less the sum of the first 64, so the new
  // sample is the recorded one less its local mean plus the mean of the opening stretch.
  int16_t sum = 0;
  const int32_t last = static_cast<int32_t>(count) - kHalf - 1;
  for (int32_t i = kHalf; i <= last; ++i) {
    // floor, not truncation: a sum of -1 takes 255 off the sample, not 0.
    const uint8_t mean = Wrap8(FloorDiv64(sum));
    const uint8_t recorded = x[i];
    uint8_t& slot = ring[static_cast<uint32_t>(i) % kHalf];  // (i - 32) mod 32
    const uint8_t old = slot;
    slot = recorded;
    sum = Signed16(sum - old + x[i + kHalf]);  // x[i + 32] is still as recorded
    x[i] = Wrap8(recorded - mean);
  }
}

AnalysisOutcome DetrendRecording(MeasurementRecord& record) {
  if (record.SampleCount < kMinDetrendSamples) return AnalysisOutcome::TooFewSamples;
  // The counts never exceed the capacities in a recording; the bounds keep a damaged record
  // inside its curves.
  DetrendCurve(record.PulseWave.data(), std::min(record.SampleCount, MeasurementRecord::kSampleCapacity));
  DetrendCurve(record.PhonoWave.data(), std::min(record.PhonoCount, MeasurementRecord::kPhonoCapacity));
  return AnalysisOutcome::Ok;
}

}  // namespace tvx
