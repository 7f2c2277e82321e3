#pragma once
// A hand-made analysed measurement whose every position is known: a cuff pressure that falls
// linearly, a pulse wave of identical triangular beats and the beat table that goes with it.
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/measurement_record.h"

namespace tvx::testing {

struct BeatRecordShape {
  uint16_t samples = 900;
  uint16_t beats = 20;       // BeatCount
  uint16_t period = 40;      // samples per beat
  uint16_t firstStart = 20;  // BeatStart[0]
  double fromMmHg = 187;     // cuff pressure of sample 0
  double toMmHg = 35;        // of the last sample
  uint8_t zeroOffset = 4;
  uint8_t amplitude = 40;  // pulse counts from trough to peak
};

inline std::unique_ptr<MeasurementRecord> MakeBeatRecord(const BeatRecordShape& s = {}) {
  auto r = std::make_unique<MeasurementRecord>();
  r->ZeroOffset = s.zeroOffset;
  r->SampleCount = s.samples;
  const uint16_t quarter = s.period / 4;
  uint8_t hi = 0;
  uint8_t lo = 255;
  for (uint16_t i = 0; i < s.samples; ++i) {
    const double mmHg = s.fromMmHg + (s.toMmHg - s.fromMmHg) * i / (s.samples - 1);
    r->CuffPressure[i] = static_cast<uint8_t>(s.zeroOffset + std::lround(mmHg * 5 / 6));
    // Up over the first quarter of the beat, down over the other three.
    const int phase = (i + s.period - s.firstStart % s.period) % s.period;
    const int rise = phase <= quarter ? phase * s.amplitude / quarter
                                      : s.amplitude - (phase - quarter) * s.amplitude / (s.period - quarter);
    const auto v = static_cast<uint8_t>(108 + rise);
    r->PulseWave[i] = v;
    hi = v > hi ? v : hi;
    lo = v < lo ? v : lo;
  }
  r->PulseBaseline = static_cast<uint8_t>(108 + s.amplitude / 2);
  r->PulseMax = hi;
  r->PulseMin = lo;
  r->BeatCount = s.beats;
  for (uint16_t k = 0; k <= s.beats; ++k) {
    const auto start = static_cast<uint16_t>(s.firstStart + k * s.period);
    r->BeatStart[k] = start;
    r->BeatPeak[k] = static_cast<uint16_t>(start + quarter);
    r->BeatTrough[k] = static_cast<uint16_t>(start + s.period - 1);
    r->BeatEnd[k] = static_cast<uint16_t>(start + s.period);
  }
  r->Systolic = 120;
  r->Diastolic = 80;
  r->MeanPressure = 93;
  r->PulseRate = 72;
  r->SystolicBeat = 5;
  r->DiastolicBeat = 15;
  r->MeasuredAt = TimeStamp{91, 3, 5, 9, 7};
  return r;
}

}  // namespace tvx::testing
