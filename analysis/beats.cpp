// Steps B-G: baseline, beat detection, peaks and troughs, feet, levels and fall crossings.
//
// The open edges. Every position stays inside -102 .. n-1: the virtual samples before the
// recording, then the recording. A walk of the level procedures (step F) or of the fall search
// (step G) whose next position would leave that range stops at the last position inside it, and
// the analysis goes on from there with what the walk had reached: the level procedure ends
// without its finish, the fall search goes on to its nearer-sample choice. The plausibility
// checks of the results judge what comes of such a beat.
#include <algorithm>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"
#include "analysis/steps.h"

namespace tvx {
namespace {

// Moves a walk to `next` when that is inside the range; otherwise the walk stays where it is
// and must stop.
bool StepWalk(const PulseView& x, int32_t& pos, int32_t next) {
  if (!x.Inside(next)) return false;
  pos = next;
  return true;
}

// A + (L - y) * count, the step and the count each read as signed 8-bit, the sum in 16 bits.
int16_t AddArea(int16_t area, uint8_t level, uint8_t sample, uint8_t count) {
  const int32_t product = Signed8(level - sample) * Signed8(count);
  return Signed16(area + product);
}

// L moved by |A0| / c, rounded half down as the method has it; nothing when c is not 1 .. 127.
std::optional<uint8_t> FinishLevel(uint8_t level, int16_t areaBefore, uint8_t count, bool raise) {
  const int32_t divisor = Signed8(count);
  if (divisor < 1) return std::nullopt;
  const int32_t magnitude = areaBefore < 0 ? -static_cast<int32_t>(areaBefore) : areaBefore;
  const int32_t step = magnitude / divisor + (2 * (magnitude % divisor) > divisor ? 1 : 0);
  return raise ? Wrap8(level + step) : Wrap8(level - step);
}

// A > 0: the level rises. The left end steps inwards and the right end outwards, each time to
// the side with the lower sample (a tie goes to the left), until the area changes sign.
std::optional<BeatLevelResult> Raise(const PulseView& x, uint8_t L, int32_t b, int32_t e, uint8_t c,
                                     int16_t A) {
  int32_t l = (x[b] == L) ? b + 1 : b;
  int32_t r = e + 1;
  if (!x.Inside(l) || !x.Inside(r)) return BeatLevelResult{L, b, e};
  while (A > 0) {
    const bool left = x[l] <= x[r];
    const bool atStart = l == b;
    const uint8_t y = left ? x[l] : x[r];
    const int16_t before = A;
    A = AddArea(A, L, y, atStart ? c : Wrap8(c - 1));
    if (A < 0) {
      if (l != b) {
        c = Wrap8(c - 1);
        b = l;
      }
      const auto level = FinishLevel(L, before, c, true);
      if (!level) return std::nullopt;
      return BeatLevelResult{*level, b, e};
    }
    bool moved;
    if (left) {
      if (!atStart) {
        c = Wrap8(c - 1);
        b = l;
      }
      L = y;
      moved = StepWalk(x, l, l + 1);
    } else {
      if (atStart) {
        c = Wrap8(c + 1);
      } else {
        b = l;
      }
      e = r;
      L = y;
      moved = StepWalk(x, r, r + 1);
    }
    if (!moved) break;
  }
  // A reached exactly 0 (the level is the sample reached), or the walk met the edge.
  return BeatLevelResult{L, b, e};
}

// A < 0: the level falls, the mirror of Raise with the right end stepping first.
std::optional<BeatLevelResult> Lower(const PulseView& x, uint8_t L, int32_t b, int32_t e, uint8_t c,
                                     int16_t A) {
  int32_t l = b - 1;
  int32_t r = (x[e] == L) ? e - 1 : e;
  if (!x.Inside(l) || !x.Inside(r)) return BeatLevelResult{L, b, e};
  while (A < 0) {
    const bool right = x[l] > x[r];  // a tie goes to the left
    const bool atEnd = r == e;
    const uint8_t y = right ? x[r] : x[l];
    const int16_t before = A;
    A = AddArea(A, L, y, atEnd ? c : Wrap8(c - 1));
    if (A > 0) {
      if (r != e) {
        c = Wrap8(c - 1);
        e = r;
      }
      const auto level = FinishLevel(L, before, c, false);
      if (!level) return std::nullopt;
      return BeatLevelResult{*level, b, e};
    }
    bool moved;
    if (right) {
      if (!atEnd) {
        c = Wrap8(c - 1);
        e = r;
      }
      L = y;
      moved = StepWalk(x, r, r - 1);
    } else {
      if (atEnd) {
        c = Wrap8(c + 1);
      } else {
        e = r;
      }
      b = l;
      L = y;
      moved = StepWalk(x, l, l - 1);
    }
    if (!moved) break;
  }
  return BeatLevelResult{L, b, e};
}

// Positions are 16-bit words; a foot in the virtual samples is stored as 65,535 for -1.
int32_t Position(uint16_t stored) { return Signed16(stored); }

}  // namespace

BaselineStats MeasureBaseline(const uint8_t* x, uint16_t count) {
  BaselineStats stats;
  if (count < kMinBeatSamples) return stats;
  uint32_t sum = 0;
  uint8_t hi = x[4];
  uint8_t lo = x[4];
  for (int32_t i = 4; i <= count - 33; ++i) {
    sum += x[i];
    hi = std::max(hi, x[i]);
    lo = std::min(lo, x[i]);
  }
  // Divided by n, not by the n - 36 samples summed: the baseline sits a little low.
  stats.baseline = static_cast<uint8_t>(sum / count);
  stats.max = hi;
  stats.min = lo;
  return stats;
}

bool BeatDetector::Step() {
  if (next_ > lastStep_) return false;
  const int32_t i = next_++;
  const uint8_t baseline = x_.Baseline();
  s2_ = Signed16(s2_ + Signed8(x_[i] - baseline));
  v_ = Signed16(s2_ - Wrap16(FloorDiv64(acc_)));  // Acc as it was before this step
  a_ = Signed16(a_ + x_[i + 32] - x_[i - 32]);
  acc_ += a_;
  mark_ = i + 1;
  return true;
}

Upstrokes DetectUpstrokes(const PulseView& x) {
  Upstrokes up;
  BeatDetector det(x);
  for (int32_t warm = 0; warm < 32; ++warm) {
    if (!det.Step()) return up;
  }
  // The wait for a falling detector starts with the step at 0; the warm-up's last v is not tested.
  do {
    if (!det.Step()) return up;
  } while (det.v() >= 0);

  while (up.count < kMaxDetectedBeats) {
    // Upstroke start: the first lowest v from the step that ended the previous search on.
    int16_t lowest = det.v();
    int32_t lowMark = det.mark();
    for (;;) {
      if (!det.Step()) return up;
      if (det.v() > 0) break;
      if (det.v() < lowest) {
        lowest = det.v();
        lowMark = det.mark();
      }
    }
    // Upstroke end: the first highest v from that step on, until v falls below 0.
    int16_t highest = det.v();
    int32_t highMark = det.mark();
    for (;;) {
      if (!det.Step()) return up;  // a beat without its upstroke end is not counted
      if (det.v() < 0) break;
      if (det.v() > highest) {
        highest = det.v();
        highMark = det.mark();
      }
    }
    up.start[up.count] = lowMark;
    up.end[up.count] = highMark;
    ++up.count;
  }
  return up;
}

void FindPeaksAndTroughs(const PulseView& x, const Upstrokes& up, MeasurementRecord& rec) {
  if (up.count == 0) return;
  // The running extreme and its position carry over from beat to beat: a beat whose samples
  // never exceed the previous trough keeps the previous position as its peak.
  uint8_t r = 0;
  int32_t q = up.start[0];
  int32_t troughEnd = up.start[0];
  for (uint16_t k = 0; k < up.count; ++k) {
    for (int32_t j = up.start[k]; j < up.end[k]; ++j) {
      if (x[j] > r) {
        r = x[j];
        q = j;
      }
    }
    rec.BeatPeak[k] = Wrap16(q);
    if (k + 1 == up.count) break;
    for (int32_t j = up.end[k]; j < up.start[k + 1]; ++j) {
      if (x[j] <= r) {
        troughEnd = j;
        if (x[j] < r) {
          r = x[j];
          q = j;
        }
      }
    }
    rec.BeatTrough[k] = Wrap16(q);
    rec.BeatTroughEnd[k] = Wrap16(troughEnd);
  }
}

void FindFeet(const PulseView& x, const Upstrokes& up, MeasurementRecord& rec) {
  if (up.count == 0) return;
  // Compared unsigned: a foot found in the virtual samples (-1, stored 65,535) beats every later
  // foot, so after it the upstroke starts stand as the beat starts.
  uint16_t prev = 0;
  for (uint16_t k = 0; k < up.count; ++k) {
    int32_t f = Position(rec.BeatPeak[k]) - 1;
    while (x[f] > x.Baseline() && f > x.First()) --f;  // x[-1] is the baseline: it stops there
    const uint16_t foot = Wrap16(f);
    if (foot > prev) {
      rec.BeatStart[k] = foot;
      prev = foot;
    } else {
      rec.BeatStart[k] = Wrap16(up.start[k]);
    }
  }
  rec.BeatCount = static_cast<uint16_t>(up.count - 1);  // the last beat is dropped; its peak stays
}

std::optional<BeatLevelResult> LevelSpan(const PulseView& x, int32_t b, int32_t e) {
  if (!x.Inside(b) || !x.Inside(e)) return BeatLevelResult{x[b], b, e};
  uint8_t L = x[b];
  if (x[b] < x[e]) {
    L = x[e];
    b = b + 1;
  }
  const uint8_t c = Wrap8(e - b + 1);
  int16_t A = 0;
  for (int32_t j = b; j <= e; ++j) A = Signed16(A + Signed8(x[j] - L));  // e < b sums nothing
  if (A > 0) return Raise(x, L, b, e, c, A);
  if (A < 0) return Lower(x, L, b, e, c, A);
  return BeatLevelResult{L, b, e};
}

AnalysisOutcome LevelBeats(const PulseView& x, MeasurementRecord& rec) {
  for (uint16_t k = 0; k < rec.BeatCount; ++k) {
    // BeatStart[k + 1] is read before beat k + 1 refines it; for the last kept beat it is the foot
    // of the dropped beat.
    const auto level = LevelSpan(x, Position(rec.BeatStart[k]), Position(rec.BeatStart[k + 1]));
    if (!level) return AnalysisOutcome::NotMeasurable;
    rec.BeatLevel[k] = level->level;
    rec.BeatStart[k] = Wrap16(level->start);
    rec.BeatEnd[k] = Wrap16(level->end);
  }
  return AnalysisOutcome::Ok;
}

int32_t FallCrossing(const PulseView& x, int32_t peak, uint8_t level) {
  int32_t j = std::clamp(peak + 1, x.First() + 1, x.Last());
  while (x[j] > level) {
    if (!StepWalk(x, j, j + 1)) break;  // still above the level at the end of the recording
  }
  // Of the two samples around the crossing keep the nearer one; on a tie the later one.
  if (Signed8((level - x[j]) + (level - x[j - 1])) > 0) j = j - 1;
  return j;
}

AnalysisOutcome FindBeats(MeasurementRecord& rec) {
  rec.BeatCount = 0;
  rec.BeatStart.fill(0);
  rec.BeatEnd.fill(0);
  rec.BeatPeak.fill(0);
  rec.BeatTrough.fill(0);
  rec.BeatTroughEnd.fill(0);
  rec.BeatFall.fill(0);
  rec.BeatLevel.fill(0);
  const uint16_t n = rec.SampleCount;
  if (n < kMinBeatSamples || n > MeasurementRecord::kSampleCapacity) {
    rec.PulseBaseline = rec.PulseMax = rec.PulseMin = 0;
    return AnalysisOutcome::NotMeasurable;
  }
  const BaselineStats stats = MeasureBaseline(rec.PulseWave.data(), n);
  rec.PulseBaseline = stats.baseline;
  rec.PulseMax = stats.max;
  rec.PulseMin = stats.min;

  const PulseView x(rec.PulseWave.data(), n, stats.baseline);
  const Upstrokes up = DetectUpstrokes(x);
  if (up.count < kMinDetectedBeats) return AnalysisOutcome::NotMeasurable;
  FindPeaksAndTroughs(x, up, rec);
  FindFeet(x, up, rec);
  const uint16_t count = rec.BeatCount;
  // Troughs exist up to the last kept beat; the past-the-end entries repeat the last ones, as
  // every later reader of the lists takes them.
  rec.BeatTrough[count] = rec.BeatTrough[count - 1];
  rec.BeatTroughEnd[count] = rec.BeatTroughEnd[count - 1];
  if (LevelBeats(x, rec) != AnalysisOutcome::Ok) return AnalysisOutcome::NotMeasurable;
  for (uint16_t k = 0; k < count; ++k) {
    rec.BeatFall[k] = Wrap16(FallCrossing(x, Position(rec.BeatPeak[k]), rec.BeatLevel[k]));
  }
  rec.BeatEnd[count] = rec.BeatEnd[count - 1];
  rec.BeatLevel[count] = rec.BeatLevel[count - 1];
  rec.BeatFall[count] = rec.BeatFall[count - 1];
  return AnalysisOutcome::Ok;
}

}  // namespace tvx
