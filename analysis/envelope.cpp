// Steps H-S: amplitude envelope, ratio points, curvature, shape values, beat choice and the
// mean pressure.
#include <algorithm>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"
#include "analysis/steps.h"

namespace tvx {
namespace {

// Steps H.1 and L-O work on the beat table; these are their lists for one run.
struct EnvelopeWork {
  BeatBytes amplitude{};
  BeatBytes smoothed{};
  BeatSignedBytes curvature{};
  BeatSignedBytes shape{};
  BeatSignedBytes smoothedShape{};
  BeatSignedBytes slope{};
};

uint8_t Threshold(uint32_t percent, uint8_t maximum) { return static_cast<uint8_t>(percent * maximum / 100); }

// Downwards from `from` to beat 0, the first k whose value passes; -1 when the search passes
// below beat 0.
template <typename Pass>
int32_t SearchDown(int32_t from, Pass pass) {
  for (int32_t k = from; k >= 0; --k) {
    if (pass(k)) return k;
  }
  return -1;
}

}  // namespace

void SmoothMedian3(BeatBytes& a, BeatBytes& m, uint16_t count) {
  a[count] = a[count - 1];
  m[0] = a[0];
  for (uint16_t k = 1; k < count; ++k) m[k] = Median3(a[k - 1], a[k], a[k + 1]);
  m[count] = m[count - 1];
}

void SmoothMedian3(BeatSignedBytes& s, BeatSignedBytes& sm, uint16_t count) {
  s[count] = s[count - 1];
  sm[0] = s[0];
  for (uint16_t k = 1; k < count; ++k) sm[k] = Median3(s[k - 1], s[k], s[k + 1]);
  sm[count] = sm[count - 1];
}

RatioPoints FindRatioPoints(const BeatBytes& m, uint16_t count) {
  RatioPoints p;
  uint8_t top = 0;
  for (uint16_t k = 0; k < count; ++k) {
    if (m[k] > top) {
      top = m[k];
      p.maxBeat = k;
    }
  }
  if (p.maxBeat <= 3) {
    p.outcome = AnalysisOutcome::NotMeasurable;
    return p;
  }
  const uint8_t thr55 = Threshold(55, top);
  const uint8_t thr45 = Threshold(45, top);
  const uint8_t thr30 = Threshold(30, top);
  const uint8_t thr60 = Threshold(60, top);
  const uint8_t thr75 = Threshold(75, top);

  // A search that passes below beat 0 leaves its point and the later ones at 0.
  const int32_t at55 = SearchDown(p.maxBeat - 1, [&](int32_t k) { return m[k] <= thr55; });
  if (at55 >= 0) {
    p.point55 = static_cast<uint16_t>(at55);
    const int32_t at45 = SearchDown(at55 - 1, [&](int32_t k) { return m[k] <= thr45; });
    if (at45 >= 0) {
      p.point45 = static_cast<uint16_t>(at45);
      const int32_t at30 = SearchDown(at45 - 1, [&](int32_t k) { return m[k] <= thr30; });
      if (at30 >= 0) p.point30 = static_cast<uint16_t>(at30 + 1);
    }
  }

  p.point60 = static_cast<uint16_t>(count - 1);
  for (uint16_t k = p.maxBeat + 1; k < count; ++k) {
    if (m[k] <= thr60) {
      p.point60 = k;
      break;
    }
  }
  const int32_t at75 = SearchDown(p.point60 - 1, [&](int32_t k) { return m[k] >= thr75; });
  if (at75 >= 0) p.point75 = static_cast<uint16_t>(at75 + 1);

  if (p.point55 == p.point45) {
    p.outcome = AnalysisOutcome::UpperLimitTooLow;
  } else if (at75 < 0 || p.point75 + 1 >= count) {
    p.outcome = AnalysisOutcome::LowerLimitTooHigh;
  }
  return p;
}

void EnvelopeCurvature(const BeatBytes& m, uint16_t count, BeatSignedBytes& d) {
  const int32_t n = count;
  for (int32_t k = 0; k < n; ++k) {
    int32_t value;
    if (k < 4) {
      value = m[k + 4] + m[k + 1] - 2 * m[k];
    } else if (k < n - 4) {
      value = m[k - 4] + m[k - 1] + m[k + 1] + m[k + 4] - 4 * m[k];
    } else {
      value = m[2 * k - n] + m[n] - 2 * m[k];  // m[n] is the past-the-end copy
    }
    d[k] = Signed8(value);
  }
}

uint16_t ChooseBeat(const BeatSignedBytes& d, const BeatSignedBytes& c, uint16_t first, uint16_t last) {
  int32_t dmin = 0, dmax = 0, cmin = 0, cmax = 0;
  for (uint16_t k = first; k <= last; ++k) {
    dmin = std::min<int32_t>(dmin, d[k]);
    dmax = std::max<int32_t>(dmax, d[k]);
    cmin = std::min<int32_t>(cmin, c[k]);
    cmax = std::max<int32_t>(cmax, c[k]);
  }
  const int32_t dr = dmax - dmin == 0 ? 1 : dmax - dmin;
  const int32_t cr = cmax - cmin == 0 ? 1 : cmax - cmin;
  uint16_t chosen = first;
  int32_t best = 0;
  for (uint16_t k = first; k <= last; ++k) {
    const int32_t dn = 128 * (d[k] - dmin) / dr;
    const int32_t cn = 128 * (c[k] - cmin) / cr;
    const int32_t score = dn + (cn > 0 ? cn - 1 : 0);
    if (score > best) {
      best = score;
      chosen = k;
    }
  }
  return chosen;
}

std::optional<uint16_t> MeanPressureFromRatio(uint8_t pd, uint8_t ps, uint8_t h, uint8_t q,
                                              uint8_t zeroOffset) {
  const uint32_t total = uint32_t{h} + q;  // the full sum, not a byte
  if (total == 0) return std::nullopt;
  const uint32_t part = uint32_t{Wrap8(ps - pd)} * q;  // up to 65,025
  uint8_t raw = Wrap8(static_cast<int32_t>(pd + part / total));
  if (2 * (part % total) > total) raw = Wrap8(raw + 1);
  // The unit's own zero offset, as in every other conversion of a raw pressure.
  raw = Wrap8(raw - zeroOffset);
  const uint32_t scaled = uint32_t{raw} * 6;
  return static_cast<uint16_t>(scaled / 5 + (2 * (scaled % 5) > 5 ? 1 : 0));
}

void ShapeValues(const MeasurementRecord& rec, uint16_t point55, uint16_t point75, BeatSignedBytes& s) {
  // Each value is the time from the peak to the trough less the time from the trough to the next
  // peak, the trough taken at its last position on the high-pressure side, its middle between
  // the two points and its first position on the low-pressure side. The cases are taken in this
  // order, so where the 75 % point lies at or before the 55 % point a beat up to the 55 % point
  // takes the first case.
  for (uint16_t k = 0; k < rec.BeatCount; ++k) {
    const int32_t peaks = rec.BeatPeak[k] + rec.BeatPeak[k + 1];  // [k + 1]: the dropped beat's
    int32_t value;
    if (k <= point55) {
      value = 2 * rec.BeatTroughEnd[k] - peaks;
    } else if (k < point75) {
      value = rec.BeatTrough[k] + rec.BeatTroughEnd[k] - peaks;
    } else {
      value = 2 * rec.BeatTrough[k] - peaks;
    }
    s[k] = Signed8(value);
  }
}

BeatWindow SystolicWindow(const BeatSignedBytes& sm, const RatioPoints& p) {
  BeatWindow window;
  // The end: the smallest value from the 45 % to the 55 % point, both included; a tie goes to
  // the later beat.
  window.end = p.point55;
  int8_t lowest = 127;
  for (uint16_t k = p.point45; k <= p.point55; ++k) {
    if (sm[k] <= lowest) {
      lowest = sm[k];
      window.end = k;
    }
  }
  // The start: down from the 45 % point itself, the beat after the first one above 80 % of it.
  const int32_t thr80 = 80 * sm[window.end] / 100;  // truncated towards zero
  window.start = p.point30;
  for (int32_t k = p.point45; k >= p.point30; --k) {
    if (sm[k] > thr80) {
      window.start = static_cast<uint16_t>(k + 1);
      break;
    }
  }
  return window;
}

PulseHeights MeanPressureHeights(const MeasurementRecord& rec, uint16_t from) {
  const uint8_t* x = rec.PulseWave.data();
  PulseHeights heights;
  for (uint16_t k = from; k < rec.BeatCount; ++k) {
    heights.h = Wrap8(x[rec.BeatPeak[k]] - rec.BeatLevel[k]);
    heights.q = Wrap8(rec.BeatLevel[k] - x[rec.BeatTrough[k]]);
    if (heights.q < heights.h && Wrap8(2 * heights.q) > heights.h) break;
  }
  return heights;
}

AnalysisOutcome AnalyseCurves(MeasurementRecord& rec) {
  const AnalysisOutcome beats = FindBeats(rec);
  if (beats != AnalysisOutcome::Ok) return beats;
  const uint16_t n = rec.BeatCount;
  const uint8_t* x = rec.PulseWave.data();
  EnvelopeWork w;

  // H: beat amplitudes, smoothed.
  for (uint16_t k = 0; k < n; ++k) w.amplitude[k] = Wrap8(x[rec.BeatPeak[k]] - x[rec.BeatTrough[k]]);
  SmoothMedian3(w.amplitude, w.smoothed, n);

  // I: ratio points.
  const RatioPoints p = FindRatioPoints(w.smoothed, n);
  if (p.outcome != AnalysisOutcome::Ok) return p.outcome;

  // J, K: curvature, and its largest value from the maximum down to the 30 % point.
  EnvelopeCurvature(w.smoothed, n, w.curvature);
  uint16_t curvatureBeat = p.maxBeat;
  for (int32_t k = p.maxBeat; k >= p.point30; --k) {
    if (w.curvature[k] >= w.curvature[curvatureBeat]) curvatureBeat = static_cast<uint16_t>(k);
  }

  // L: shape values.
  ShapeValues(rec, p.point55, p.point75, w.shape);

  // M: smoothed shape and the diastolic shape beat.
  SmoothMedian3(w.shape, w.smoothedShape, n);
  const BeatSignedBytes& sm = w.smoothedShape;
  uint16_t diastolicShapeBeat = p.point75;
  for (uint16_t k = p.point75; k <= p.point60; ++k) {
    if (sm[k] > sm[diastolicShapeBeat]) diastolicShapeBeat = k;
  }

  // N: the systolic window.
  const BeatWindow window = SystolicWindow(sm, p);
  if (window.start > window.end) return AnalysisOutcome::NotMeasurable;

  // O: shape slope.
  w.slope[0] = Signed8(2 * (sm[0] - sm[1]));
  for (uint16_t k = 1; k + 1 < n; ++k) {
    w.slope[k] = (k <= p.point55 || k >= p.point75) ? Signed8(sm[k - 1] - sm[k + 1]) : sm[k];
  }
  w.slope[n - 1] = 0;

  // P, Q, R: the chosen beats and their adjustment.
  uint16_t systolicBeat = ChooseBeat(w.curvature, w.slope, window.start, window.end);
  uint16_t diastolicBeat = ChooseBeat(w.curvature, w.slope, p.point75, p.point60);
  if (p.point30 <= curvatureBeat && curvatureBeat <= p.point55) {
    const uint16_t t = static_cast<uint16_t>((curvatureBeat + systolicBeat + 1) / 2);
    if (window.start <= t && t <= window.end) systolicBeat = t;
  }
  diastolicBeat = static_cast<uint16_t>((diastolicBeat + diastolicShapeBeat + 1) / 2);
  rec.SystolicBeat = systolicBeat;
  rec.DiastolicBeat = diastolicBeat;

  // S: the mean pressure from the trough-to-peak ratio of a beat at or after the diastolic one.
  const PulseHeights heights = MeanPressureHeights(rec, diastolicBeat);
  const auto mean = MeanPressureFromRatio(rec.CuffPressure[rec.BeatTrough[diastolicBeat]],
                                          rec.CuffPressure[rec.BeatTrough[systolicBeat]], heights.h,
                                          heights.q, rec.ZeroOffset);
  if (!mean) return AnalysisOutcome::NotMeasurable;
  rec.MeanPressure = *mean;
  return AnalysisOutcome::Ok;
}

}  // namespace tvx
