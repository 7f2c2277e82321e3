#pragma once
// A small physiological model of an oscillometric recording, for the tests and the benchmark.
//
// The cuff deflates at a steady rate. Under it the artery's volume follows the transmural
// pressure (arterial pressure less cuff pressure) through a compliance curve that is steepest
// at zero and falls off slowly on both sides (a Cauchy curve, narrow on the collapsing side and
// twice as wide on the distending side). The tissue passes on a little of the arterial pulse
// whatever the cuff pressure (the artery knocks on the cuff's upper edge even when it is closed
// under the cuff), so small pulses are seen far above systolic. The volume pulses push the cuff; the unit's
// pulse channel is that push, AC-coupled (a first-order high-pass at 0.5 Hz), amplified about a resting
// level. The envelope therefore peaks at the mean arterial pressure, and the pulse shape changes from a
// narrow spike above systolic to the arterial waveform below the mean, as the analysis expects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/measurement_record.h"

namespace tvx::testing {

struct RecordingModel {
  double systolic = 120;       // mmHg
  double diastolic = 80;       // mmHg
  double heartRate = 72;       // beats per minute
  double startPressure = 200;  // mmHg when the recording begins
  double endPressure = 40;     // mmHg when it ends (the lower range limit)
  double deflation = 3;        // mmHg per second
  double peakAmplitude = 48;   // counts of the pulse channel at the envelope maximum (about)
  double centre = 128;         // resting level of the pulse channel, counts
  double drift = 4;            // counts of slow wander of the pulse channel
  double noise = 1.0;          // counts, peak to peak
  double collapseWidth = 8;    // mmHg, compliance curve below zero transmural pressure
  double distendWidth = 16;    // mmHg, above it
  double tissue = 0.06;        // share of the arterial pulse passed on at any cuff pressure
  uint8_t zeroOffset = 4;
  uint32_t seed = 1;
};

// The arterial pressure over one beat, phase 0 .. 1, from 0 (diastolic) to 1 (systolic): an
// upstroke over 15 % of the beat, then a run-off with a small dicrotic wave.
inline double ArterialWave(double phase) {
  if (phase < 0.15) return 0.5 - 0.5 * std::cos(M_PI * phase / 0.15);
  constexpr double kTau = 0.3;
  const double end = std::exp(-0.85 / kTau);
  const double runoff = (std::exp(-(phase - 0.15) / kTau) - end) / (1 - end);
  return runoff + 0.06 * std::exp(-std::pow((phase - 0.45) / 0.04, 2));
}

// The time mean of the arterial pressure of the model: its true mean pressure.
inline double TrueMeanPressure(const RecordingModel& m) {
  double sum = 0;
  constexpr int kSteps = 10000;
  for (int i = 0; i < kSteps; ++i) sum += ArterialWave((i + 0.5) / kSteps);
  return m.diastolic + (m.systolic - m.diastolic) * sum / kSteps;
}

// Arterial volume against transmural pressure: the integral of the compliance curve.
inline double ArterialVolume(const RecordingModel& m, double transmural) {
  const double width = transmural < 0 ? m.collapseWidth : m.distendWidth;
  return width * std::atan(transmural / width);
}

inline std::unique_ptr<MeasurementRecord> MakeRecording(const RecordingModel& m) {
  auto rec = std::make_unique<MeasurementRecord>();
  rec->ZeroOffset = m.zeroOffset;
  constexpr double kRate = 48;  // samples per second
  const double seconds = (m.startPressure - m.endPressure) / m.deflation;
  const auto n = static_cast<uint16_t>(
      std::min<double>(MeasurementRecord::kSampleCapacity, std::floor(seconds * kRate)));
  rec->SampleCount = n;

  // Scale so that the largest volume swing (cuff at the mean pressure) is peakAmplitude counts.
  const double mean = TrueMeanPressure(m);
  const double swing = ArterialVolume(m, m.systolic - mean) - ArterialVolume(m, m.diastolic - mean);
  const double gain = m.peakAmplitude / swing;

  uint32_t state = m.seed * 2654435761u + 1;
  auto noise = [&] {
    state = state * 1664525u + 1013904223u;
    return ((state >> 8) / double(1u << 24) - 0.5) * m.noise;
  };
  const double beat = 60.0 / m.heartRate;
  constexpr double kHighPassTau = 1 / (2 * M_PI * 0.5);
  const double alpha = kHighPassTau / (kHighPassTau + 1 / kRate);
  double previous = 0;
  double coupled = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const double t = i / kRate;
    const double cuff = m.startPressure - m.deflation * t;
    const double arterial =
        m.diastolic + (m.systolic - m.diastolic) * ArterialWave(std::fmod(t, beat) / beat);
    const double volume = ArterialVolume(m, arterial - cuff) + m.tissue * arterial;
    coupled = i == 0 ? 0 : alpha * (coupled + volume - previous);
    previous = volume;
    // The cuff pressure carries the volume pulses too, a few tenths of a mmHg.
    const double cuffRaw = m.zeroOffset + (cuff + 0.1 * volume) * 5.0 / 6.0;
    rec->CuffPressure[i] = static_cast<uint8_t>(std::clamp(std::lround(cuffRaw), 0l, 255l));
    const double wander = m.drift * std::sin(2 * M_PI * t / 17.0);
    const double value = m.centre + wander + gain * coupled + noise();
    rec->PulseWave[i] = static_cast<uint8_t>(std::clamp(std::lround(value), 0l, 255l));
  }
  rec->PhonoCount = static_cast<uint16_t>(std::min<uint32_t>(3u * n, MeasurementRecord::kPhonoCapacity));
  for (uint16_t i = 0; i < rec->PhonoCount; ++i) {
    rec->PhonoWave[i] = static_cast<uint8_t>(128 + std::lround(noise() * 8));
  }
  return rec;
}

}  // namespace tvx::testing
