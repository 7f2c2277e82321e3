#include "unit/patient_model.h"

#include <algorithm>
#include <cmath>

namespace tvx::unit {
namespace {

constexpr double kFrameSeconds = 1.0 / protocol::kFramesPerSecond;
constexpr double kPi = 3.14159265358979323846;

// The simulated user: a moment to get ready, then bulb squeezes of about 20 mmHg every 0.6 s,
// a short hold at the peak while the hand moves to the valve, then the steady let-down.
constexpr double kGetReady = 1.5;
constexpr double kSqueezeEvery = 0.6;
constexpr double kSqueezeRise = 0.35;
constexpr double kSqueezeGain = 20.0;
constexpr double kHold = 1.0;

// The pulse channel: its resting level, the largest oscillation in counts, the beat's upstroke.
constexpr double kPulseMid = 128.0;
constexpr double kPulseMaxAmplitude = 44.0;
constexpr double kUpstroke = 0.10;
// The channel's coupling: a high-pass at 0.5 Hz, sampled at the frame rate.
constexpr double kHighPassTau = 1.0 / (2 * kPi * 0.5);
constexpr double kHighPass = kHighPassTau / (kHighPassTau + kFrameSeconds);
constexpr double kCollapseWidth = 8.0;  // mmHg
constexpr double kDistendWidth = 16.0;  // mmHg

// The oscillometric envelope: the maximum at the mean arterial pressure, and at systolic and
// diastolic pressure these fractions of it.
constexpr double kSystolicRatio = 0.55;
constexpr double kDiastolicRatio = 0.75;

constexpr double kPhonoMid = 128.0;
constexpr double kSoundHz = 42.0;
constexpr double kSoundDecay = 0.022;
constexpr double kSoundAmplitude = 40.0;

}  // namespace

uint64_t Random::Next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Random::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

double Random::Gauss() {
  const double u1 = 1.0 - Uniform();
  const double u2 = Uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
}

PatientModel::PatientModel(const UnitSettings& s, uint32_t stream, int peakMmHg)
    : s_(s), rng_((static_cast<uint64_t>(s.seed) << 32) ^ (0x5EED0000ull + stream)), peak_(peakMmHg) {
  map_ = s.dia + (s.sys - s.dia) / 3.0;
  widthAbove_ = (s.sys - map_) / std::sqrt(-std::log(kSystolicRatio));
  widthBelow_ = (map_ - s.dia) / std::sqrt(-std::log(kDiastolicRatio));
  phase1_ = 2 * kPi * rng_.Uniform();
  phase2_ = 2 * kPi * rng_.Uniform();
  nextBeat_ = 0.2 + 0.5 * rng_.Uniform();
}

double PatientModel::Envelope(double p) const {
  const double w = p > map_ ? widthAbove_ : widthBelow_;
  const double d = (p - map_) / w;
  return std::exp(-d * d);
}

double PatientModel::ArterialWave(double tau, double period) {
  // A quick upstroke, a fast then slow run-off with a small dicrotic wave, tilted so that each
  // beat starts and ends at diastolic (0) and peaks near systolic (1).
  auto raw = [](double t) {
    if (t < kUpstroke) return 0.5 - 0.5 * std::cos(kPi * t / kUpstroke);
    const double a = t - kUpstroke;
    const double dicrotic = (a - 0.24) / 0.045;
    return 0.45 * std::exp(-a / 0.11) + 0.55 * std::exp(-a / 0.55) + 0.10 * std::exp(-dicrotic * dicrotic);
  };
  return raw(tau) - raw(period) * tau / period;
}

double PatientModel::ArterialVolume(double transmural) {
  // The artery under the cuff: soft around zero transmural pressure, stiff far from it, and
  // collapsing more steeply than it distends.
  const double width = transmural < 0 ? kCollapseWidth : kDistendWidth;
  return width * std::atan(transmural / width);
}

double PatientModel::BeatShape(double tau, double period, double cuff) const {
  // What the cuff feels of one beat: the arterial volume through the compliance curve, from 0 at
  // the beat's foot to 1 at its peak. Far above systolic only the top of the pressure wave opens
  // the artery (a narrow spike); near the mean the whole wave comes through.
  const double lo = ArterialVolume(s_.dia - cuff);
  const double hi = ArterialVolume(s_.sys - cuff);
  const double arterial = s_.dia + (s_.sys - s_.dia) * ArterialWave(tau, period);
  return (ArterialVolume(arterial - cuff) - lo) / (hi - lo);
}

void PatientModel::StepCuff(double t) {
  switch (stage_) {
    case Stage::Waiting:
      if (t >= kGetReady) {
        stage_ = Stage::Pumping;
        stageStart_ = t;
      }
      break;
    case Stage::Pumping: {
      const double tp = t - stageStart_;
      const double squeezes = std::floor(tp / kSqueezeEvery);
      const double within = std::min((tp - squeezes * kSqueezeEvery) / kSqueezeRise, 1.0);
      const double smooth = within * within * (3 - 2 * within);
      cuff_ = std::min(kSqueezeGain * (squeezes + smooth), peak_);
      if (cuff_ >= peak_) {
        stage_ = Stage::Holding;
        stageStart_ = t;
      }
      break;
    }
    case Stage::Holding:
      if (s_.fault == Fault::Stall) break;  // the valve has stuck shut: the pressure stays
      if (t - stageStart_ >= kHold) {
        stage_ = Stage::Deflating;
        stageStart_ = t;
      }
      break;
    case Stage::Deflating:
      cuff_ -= s_.rate * kFrameSeconds;
      if (cuff_ <= 0) {
        cuff_ = 0;
        stage_ = Stage::Empty;
      }
      break;
    case Stage::Empty:
      break;
  }
}

void PatientModel::StartBeat(double t) {
  beatStart_ = nextBeat_;
  const double nominal = 60.0 / s_.hr;
  beatPeriod_ = nominal * std::clamp(1.0 + 0.025 * rng_.Gauss(), 0.92, 1.08);
  nextBeat_ = beatStart_ + beatPeriod_;
  const double breathing = 1.0 + 0.04 * std::sin(2 * kPi * t / 4.7 + phase1_);
  beatCuff_ = cuff_;
  // The analysis reads a beat's pressure at its trough, at the end of the beat: the envelope is
  // taken there too, so that its ratios fall at the pressures the settings name.
  const double atTrough = stage_ == Stage::Deflating ? std::max(0.0, cuff_ - s_.rate * beatPeriod_) : cuff_;
  beatAmplitude_ = kPulseMaxAmplitude * Envelope(atTrough) * breathing * (1.0 + 0.03 * rng_.Gauss());
  // Korotkoff sounds: from systolic down to diastolic, loudest early in that band.
  if (cuff_ <= s_.sys && cuff_ >= s_.dia) {
    const double x = (s_.sys - cuff_) / (s_.sys - s_.dia);
    soundAmplitude_ = kSoundAmplitude * (0.5 + 0.5 * std::sin(kPi * std::min(1.0, 0.3 + x)));
  } else {
    soundAmplitude_ = 0;
  }
}

uint8_t PatientModel::ToByte(double v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, static_cast<long>(protocol::kLargestDataByte)));
}

UnitFrame PatientModel::Next() {
  const double t = static_cast<double>(frame_) * kFrameSeconds;
  StepCuff(t);
  while (t >= nextBeat_) StartBeat(t);

  UnitFrame f;
  // The pressure channel is smooth (the unit filters it); one count is 1.2 mmHg.
  f.pressure = ToByte(s_.zero + std::floor(cuff_ * 5.0 / 6.0 + 0.5));

  const double drift =
      4.0 * std::sin(2 * kPi * t / 17.0 + phase2_) + 2.0 * std::sin(2 * kPi * t / 4.7 + phase1_);
  const double tau = t - beatStart_;
  // The pulse channel is AC-coupled: the cuff's volume pulses through a first-order high-pass,
  // which turns the narrow spikes above systolic into a spike with an undershoot after it.
  const double volume = beatAmplitude_ * BeatShape(tau, beatPeriod_, beatCuff_);
  coupled_ = frame_ == 0 ? 0.0 : kHighPass * (coupled_ + volume - lastVolume_);
  lastVolume_ = volume;
  f.pulse = ToByte(kPulseMid + drift + coupled_ + 0.6 * rng_.Gauss());

  for (int j = 0; j < protocol::kPhonoBytesPerFrame; ++j) {
    const double tj = tau + j * kFrameSeconds / protocol::kPhonoBytesPerFrame;
    double v = kPhonoMid + 1.2 * rng_.Gauss();
    const double onset = 0.8 * kUpstroke;
    if (soundAmplitude_ > 0 && tj >= onset && tj < onset + 0.12) {
      const double a = tj - onset;
      v += soundAmplitude_ * std::sin(2 * kPi * kSoundHz * a) * std::exp(-a / kSoundDecay);
    }
    f.phono[j] = ToByte(v);
  }
  ++frame_;
  return f;
}

}  // namespace tvx::unit
