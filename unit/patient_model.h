#pragma once
// The person at the cuff and the unit's three channels, frame by frame at 48 frames a second:
// the user pumps the cuff up to the peak, holds, then lets the air down at a steady rate; the
// pulse channel shows the cuff's oscillations, whose size follows the classic oscillometric
// envelope over cuff pressure; the phono channel carries a Korotkoff burst at each beat while the
// cuff pressure lies between systolic and diastolic.
#include <array>
#include <cstdint>

#include "core/protocol.h"
#include "unit/settings.h"

namespace tvx::unit {

struct UnitFrame {
  uint8_t pressure = 0;
  uint8_t pulse = 0;
  std::array<uint8_t, protocol::kPhonoBytesPerFrame> phono{};
};

// A small, fully specified generator, so the same seed gives the same frames on every build.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  double Uniform();  // [0, 1)
  double Gauss();    // mean 0, deviation 1

 private:
  uint64_t state_;
};

class PatientModel {
 public:
  // `stream` numbers the measurements of one run, so repeated measurements differ a little but
  // stay reproducible; `peakMmHg` is where the user stops pumping.
  PatientModel(const UnitSettings& s, uint32_t stream, int peakMmHg);

  UnitFrame Next();
  uint64_t frameIndex() const { return frame_; }
  double cuffPressure() const { return cuff_; }  // mmHg, after the last frame

  // The pulse-channel oscillation size at cuff pressure p, relative to its maximum.
  double Envelope(double p) const;
  // One beat as the cuff feels it at cuff pressure `cuff`: 0 at its foot, 1 at its peak.
  double BeatShape(double tau, double period, double cuff) const;
  // The arterial pressure over one beat, 0 (diastolic) at both ends, 1 (systolic) at the peak.
  static double ArterialWave(double tau, double period);
  static double ArterialVolume(double transmural);
  double meanArterial() const { return map_; }

 private:
  enum class Stage : uint8_t { Waiting, Pumping, Holding, Deflating, Empty };
  void StepCuff(double t);
  void StartBeat(double t);
  static uint8_t ToByte(double v);

  UnitSettings s_;
  Random rng_;
  double peak_;
  double map_;
  double widthAbove_;
  double widthBelow_;
  double phase1_;
  double phase2_;

  uint64_t frame_ = 0;
  Stage stage_ = Stage::Waiting;
  double stageStart_ = 0;
  double cuff_ = 0;
  double beatStart_ = 0;
  double beatPeriod_ = 1;
  double beatAmplitude_ = 0;
  double beatCuff_ = 0;
  double coupled_ = 0;
  double lastVolume_ = 0;
  double soundAmplitude_ = 0;
  double nextBeat_ = 0;
};

}  // namespace tvx::unit
