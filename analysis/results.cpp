// Step T: pulse rate, systolic and diastolic pressure, and the limits of a plausible result.
#include <cstdint>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"
#include "core/pressure.h"

namespace tvx {
namespace {

bool Within(int16_t value, int16_t low, int16_t high) { return low <= value && value <= high; }

}  // namespace

AnalysisOutcome ComputeResults(MeasurementRecord& rec) {
  const uint16_t sb = rec.SystolicBeat;
  const uint16_t db = rec.DiastolicBeat;
  // The indices come from a successful AnalyseCurves; anything else is refused, not read.
  if (rec.BeatCount > MeasurementRecord::kBeatCapacity || sb >= rec.BeatCount || db >= rec.BeatCount ||
      rec.SampleCount > MeasurementRecord::kSampleCapacity) {
    return AnalysisOutcome::NotMeasurable;
  }
  const int32_t systolicAt = rec.BeatTrough[sb] + 2;  // read two samples after the trough
  const int32_t diastolicAt = rec.BeatTrough[db] + 2;
  if (systolicAt >= rec.SampleCount || diastolicAt >= rec.SampleCount) {
    return AnalysisOutcome::NotMeasurable;
  }

  const int16_t span = Signed16(rec.BeatEnd[db] - rec.BeatStart[sb]);
  if (span <= 0) return AnalysisOutcome::NotMeasurable;
  // 2,880 is a minute at 48 samples a second.
  const int32_t rate = FloorDiv(2880 * (db - sb + 1), span);
  // "Fits 16 bits" is taken as the signed range, since the limits below read the rate signed;
  // any quotient outside it would fail them anyway.
  if (rate < INT16_MIN || rate > INT16_MAX) return AnalysisOutcome::NotMeasurable;
  rec.PulseRate = Wrap16(rate);
  rec.Systolic = RawToMmHg(rec.CuffPressure[systolicAt], rec.ZeroOffset);
  rec.Diastolic = RawToMmHg(rec.CuffPressure[diastolicAt], rec.ZeroOffset);

  const int16_t sys = Signed16(rec.Systolic);
  const int16_t dia = Signed16(rec.Diastolic);
  const int16_t mean = Signed16(rec.MeanPressure);
  const int16_t pulse = Signed16(rec.PulseRate);
  const int16_t pulsePressure = Signed16(sys - dia);
  const bool plausible = dia < mean && mean < sys && (pulsePressure >= 25 || pulsePressure <= -25) &&
                         Within(sys, 50, 270) && Within(mean, 30, 200) && Within(dia, 20, 160) &&
                         Within(pulse, 20, 150);
  return plausible ? AnalysisOutcome::Ok : AnalysisOutcome::NotMeasurable;
}

AnalysisOutcome AnalyseNewRecording(MeasurementRecord& rec) {
  AnalysisOutcome outcome = DetrendRecording(rec);
  if (outcome == AnalysisOutcome::Ok) outcome = AnalyseCurves(rec);
  if (outcome == AnalysisOutcome::Ok) outcome = ComputeResults(rec);
  return outcome;
}

AnalysisOutcome AnalyseRecalledRecording(MeasurementRecord& rec) {
  AnalysisOutcome outcome = AnalyseCurves(rec);
  if (outcome == AnalysisOutcome::Ok) outcome = ComputeResults(rec);
  return outcome;
}

}  // namespace tvx
