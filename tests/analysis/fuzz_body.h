#pragma once
// One fuzz input through the file reader and the whole analysis, shared by the libFuzzer target
// and the regression test that replays the inputs it found. Returns what went wrong, or an
// empty string.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"
#include "formats/measurement_file.h"

namespace tvx::testing {

// The invariants every run must keep, whatever the samples.
inline std::string CheckRecord(const MeasurementRecord& r, AnalysisOutcome outcome) {
  if (r.BeatCount > MeasurementRecord::kBeatCapacity - 1) return "more than 99 beats";
  const int32_t last = static_cast<int32_t>(r.SampleCount) - 1;
  for (uint16_t k = 0; k <= r.BeatCount && r.BeatCount > 0; ++k) {
    for (const uint16_t pos : {r.BeatStart[k], r.BeatEnd[k], r.BeatPeak[k]}) {
      const int32_t p = Signed16(pos);
      if (p < -102 || p > last) return "a beat position outside the recording";
    }
  }
  if (outcome != AnalysisOutcome::Ok) return {};
  const int16_t sys = Signed16(r.Systolic), dia = Signed16(r.Diastolic);
  const int16_t mean = Signed16(r.MeanPressure), rate = Signed16(r.PulseRate);
  if (!(dia < mean && mean < sys && sys - dia >= 25 && sys >= 50 && sys <= 270 && mean >= 30 && mean <= 200 &&
        dia >= 20 && dia <= 160 && rate >= 20 && rate <= 150)) {
    return "an implausible result reported as ok";
  }
  if (r.SystolicBeat >= r.BeatCount || r.DiastolicBeat >= r.BeatCount) return "a chosen beat out of range";
  return {};
}

inline std::string RunAnalysisOnBytes(std::span<const uint8_t> bytes) {
  auto stored = std::make_unique<MeasurementRecord>();
  if (ParseMeasurementFile(bytes, *stored) == MeasurementFileStatus::Ok) {
    if (SerialiseMeasurementFile(*stored).size() > bytes.size()) return "a file read longer than its bytes";
  } else {
    // Unreadable as a file: take the bytes as the pulse wave of a recording whose cuff deflates
    // steadily, so that every input reaches the beat search.
    stored = std::make_unique<MeasurementRecord>();
    const auto n =
        static_cast<uint16_t>(std::min<std::size_t>(bytes.size(), MeasurementRecord::kSampleCapacity));
    stored->SampleCount = n;
    std::copy_n(bytes.begin(), n, stored->PulseWave.begin());
    for (uint16_t i = 0; i < n; ++i) stored->CuffPressure[i] = static_cast<uint8_t>(230 - i * 200 / 2900);
  }
  auto recalled = std::make_unique<MeasurementRecord>(*stored);
  std::string fault = CheckRecord(*recalled, AnalyseRecalledRecording(*recalled));
  if (!fault.empty()) return "recalled: " + fault;
  auto fresh = std::make_unique<MeasurementRecord>(*stored);
  fault = CheckRecord(*fresh, AnalyseNewRecording(*fresh));
  if (!fault.empty()) return "new: " + fault;
  return {};
}

}  // namespace tvx::testing
