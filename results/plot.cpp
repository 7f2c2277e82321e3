#include "results/plot.h"

#include <algorithm>

#include "core/pressure.h"
#include "core/protocol.h"
#include "screen/widgets.h"

namespace tvx {
namespace {

// The overview spans these columns; the beat markers and pointers stop at its right end.
constexpr int16_t kOverviewLeft = 140;
constexpr int16_t kOverviewRight = 580;
constexpr int32_t kOverviewColumns = 440;
// The samples at the end of a recording that the overview never shows.
constexpr int32_t kUnshownTail = 36;
// The time scale counts one unit per 50 samples.
constexpr uint16_t kSamplesPerScaleUnit = 50;
// The beat window's labels give hundredths of a real second at the unit's frame rate (the rate
// the pulse rate is computed with), as the ".01 Sec" caption says.
constexpr uint32_t kFramesPerSecond = protocol::kFramesPerSecond;
// The right edge of the results screen's beat plot area.
constexpr int16_t kBeatPlotRight = 370;
constexpr int16_t kBeatPlotWidth = 200;

// A sample of the pulse wave. Positions outside the recording (the first beat's foot may lie
// before the first sample) read the nearest recorded sample, never memory beyond the curve.
uint8_t Pulse(const MeasurementRecord& r, int32_t i) {
  const int32_t last = std::max<int32_t>(0, static_cast<int32_t>(r.SampleCount) - 1);
  return r.PulseWave[static_cast<size_t>(std::clamp<int32_t>(i, 0, last))];
}

// A per-beat list entry; an index beyond the lists (left over from an earlier analysis) reads
// the last entry.
uint16_t BeatEntry(const std::array<uint16_t, MeasurementRecord::kBeatCapacity + 1>& list, uint16_t k) {
  return list[std::min<size_t>(k, list.size() - 1)];
}

// The overview column of sample t.
int32_t OverviewX(int32_t t, int32_t m) { return t * kOverviewColumns / m + kOverviewLeft; }

void XorLine(Screen& s, uint8_t colour, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  s.CurrentColour = colour;
  s.WriteMode = kXor;
  s.DrawLine(x0, y0, x1, y1);
  s.WriteMode = kReplace;
}

}  // namespace

uint16_t CuffPressureMmHg(const MeasurementRecord& r, uint16_t i) {
  const uint8_t raw = r.CuffPressure[std::min<size_t>(i, r.CuffPressure.size() - 1)];
  return RawToMmHg(raw, r.ZeroOffset);
}

int32_t OverviewSamples(const MeasurementRecord& r) {
  return static_cast<int32_t>(r.SampleCount) - kUnshownTail;
}

int16_t ValueToY(const Screen& s, const PlotScale& sc, int16_t v) {
  int32_t dy = 0;
  if (sc.range != 0) {
    dy = (static_cast<int32_t>(sc.reference) - v) * sc.height / sc.range;
    dy = std::min<int32_t>(sc.height, dy);
  }
  return static_cast<int16_t>(s.PanelOrigin.y + dy);
}

void PlotRecordingOverview(Screen& s, const MeasurementRecord& r, ResultsState& results) {
  const int16_t u = s.RowUnit;
  results.Scale =
      PlotScale{r.PulseBaseline, static_cast<int16_t>(r.PulseMax - r.PulseMin), static_cast<int16_t>(14 * u)};
  const auto y0 = static_cast<int16_t>(26 * u + 25);
  s.PanelOrigin.y = y0;

  DrawPanel(s, 100, static_cast<int16_t>(15 * u + 25), 525, static_cast<int16_t>(19 * u));
  s.LineStyle = 0x55;
  s.CurrentColour = 15;
  s.DrawLine(kOverviewLeft, y0, kOverviewRight, y0);
  s.LineStyle = 0xFF;
  DrawPanel(s, 580, static_cast<int16_t>(25 * u + 19), 36, 22);

  const int32_t m = OverviewSamples(r);
  if (m <= 0) return;
  s.CurrentColour = 11;
  s.WriteMode = kReplace;
  const int32_t q = m / kOverviewColumns;
  const int32_t rem = m % kOverviewColumns;
  int32_t x = kOverviewLeft;
  int32_t i = 0;
  int32_t a = 0;
  int32_t counted = 0;
  // One straight line per column between two samples; the samples in between are skipped. The
  // extra samples of the remainder are not counted, so the curve always reaches the last column
  // or the last shown sample.
  do {
    a += rem;
    int32_t e = 0;
    if (a >= kOverviewColumns) {
      a -= kOverviewColumns;
      e = 1;
    }
    s.DrawLine(static_cast<int16_t>(x), ValueToY(s, results.Scale, Pulse(r, i)), static_cast<int16_t>(x + 1),
               ValueToY(s, results.Scale, Pulse(r, i + q + e)));
    i += q + e;
    ++x;
    counted += q;
  } while (counted < m && x <= kOverviewRight - 1);
}

void DrawTimeScale(Screen& s, const MeasurementRecord& r, ResultsState& results) {
  const int16_t x0 = s.PanelOrigin.x;
  const int16_t y = s.PanelOrigin.y;
  const auto secs = static_cast<uint8_t>(r.SampleCount / kSamplesPerScaleUnit);
  results.TimeScaleSeconds = secs;
  if (secs == 0) return;
  const int16_t w = static_cast<int16_t>(kOverviewColumns / secs);
  int16_t x = x0;
  uint16_t t = 0;
  for (;;) {
    DrawNumber3(s, t, static_cast<int16_t>(x - 24), static_cast<int16_t>(y - 19));
    s.CurrentColour = 15;
    s.DrawLine(x, static_cast<int16_t>(y - 6), x, y);
    bool atEnd = false;
    for (int k = 0; k < 5; ++k) {
      if (x + w > kOverviewRight) {
        atEnd = true;
        break;
      }
      s.DrawLine(x, y, static_cast<int16_t>(x + w), y);
      x = static_cast<int16_t>(x + w);
      s.DrawLine(x, static_cast<int16_t>(y - 3), x, y);
      ++t;
    }
    if (atEnd) break;
  }
  DrawText(s, "Sec.&", 582, static_cast<int16_t>(y - 7));
}

void DrawPressureScale(Screen& s, const MeasurementRecord& r) {
  const int16_t y = s.PanelOrigin.y;
  s.CurrentColour = 15;
  s.FillBox(kOverviewLeft, y, 440, 3);

  const int32_t m = OverviewSamples(r);
  bool meanFound = false;
  int32_t meanIndex = 0;
  uint16_t meanRun = 0;
  uint16_t level = static_cast<uint16_t>(CuffPressureMmHg(r, 3) / 10 * 10);
  uint16_t run = 0;
  bool evenNotch = true;
  bool labelToggle = false;
  for (int32_t i = 4; i <= m; ++i) {
    const uint16_t pr = CuffPressureMmHg(r, static_cast<uint16_t>(i));
    if (!meanFound) {
      if (pr == r.MeanPressure) ++meanRun;
      if (pr < r.MeanPressure) {
        meanFound = true;
        meanIndex = i;
      }
    }
    if (pr >= level) {
      if (pr == level) ++run;
      continue;
    }
    // One notch per sample, also after a drop of more than 5 mmHg: the following samples make
    // the next ones. It stands in the middle of the run of samples that had the level exactly.
    const int32_t x = OverviewX(i - 1 - run / 2, m);
    if (x < kOverviewRight) {
      const auto nx = static_cast<int16_t>(x);
      s.CurrentColour = 15;
      s.WriteMode = kXor;
      const int width = evenNotch ? 3 : 1;
      for (int c = 0; c < width; ++c) {
        s.DrawLine(static_cast<int16_t>(nx + c), y, static_cast<int16_t>(nx + c),
                   static_cast<int16_t>(y + 2));
      }
      // Labels are bitmaps, drawn in replace mode: in XOR the blank hundreds cell of a label
      // below 100 would come out as a black box on the 16-colour modes.
      s.WriteMode = kReplace;
      if (evenNotch) {
        // Above 110 mmHg only every second 10-mmHg label, beginning with the highest.
        bool label = true;
        if (level > 110) {
          labelToggle = !labelToggle;
          label = labelToggle;
        }
        if (label) DrawNumber3(s, level, static_cast<int16_t>(nx - 16), static_cast<int16_t>(y + 2));
      }
    }
    evenNotch = !evenNotch;
    level = static_cast<uint16_t>(level - 5);
    run = 0;
  }
  DrawText(s, "mmHG&", 582, static_cast<int16_t>(y - 7));
  if (m <= 0) return;

  const auto row = static_cast<int16_t>(y - 14);
  auto pointer = [&](uint8_t glyph, int32_t x) {
    if (x > kOverviewRight) return;
    s.CurrentColour = 15;
    DrawChar(s, glyph, static_cast<int16_t>(x), row);
  };
  pointer(253, OverviewX(BeatEntry(r.BeatTrough, r.SystolicBeat), m));
  if (meanFound) pointer(254, OverviewX(meanIndex - 1 - meanRun / 2, m) - 4);
  pointer(255, OverviewX(BeatEntry(r.BeatTrough, r.DiastolicBeat), m) - 8);
}

void DrawBeatMarker(Screen& s, const MeasurementRecord& r, uint16_t k) {
  const int32_t m = OverviewSamples(r);
  if (m <= 0) return;
  const int32_t x = OverviewX(BeatEntry(r.BeatTrough, k), m);
  if (x > kOverviewRight) return;
  const int16_t u = s.RowUnit;
  XorLine(s, 7, static_cast<int16_t>(x), static_cast<int16_t>(17 * u + 25), static_cast<int16_t>(x),
          static_cast<int16_t>(33 * u + 25));
}

void ShowBeatCuffPressure(Screen& s, const MeasurementRecord& r, uint16_t k) {
  const int16_t u = s.RowUnit;
  const uint16_t pr = CuffPressureMmHg(r, BeatEntry(r.BeatTrough, k));
  const auto y = static_cast<int16_t>(25 * u + 21);
  ClearArea(s, 583, y, 30, 18);
  DrawNumber3(s, pr, 586, static_cast<int16_t>(25 * u + 23));
  s.CurrentColour = 7;
  s.WriteMode = kXor;
  s.FillBox(583, y, 30, 18);
  s.WriteMode = kReplace;
}

uint16_t BeatWindowLabel(uint16_t windowSamples, uint16_t i) {
  // Label i stands a quarter window further right than label i - 1: i * n / 4 samples, in
  // hundredths of a second. Each label is computed on its own so the rounding never adds up.
  return static_cast<uint16_t>(static_cast<uint32_t>(i) * windowSamples * 100u / (4u * kFramesPerSecond));
}

void PlotBeatWindow(Screen& s, const MeasurementRecord& r, ResultsState& results, uint16_t k) {
  const int16_t x0 = s.PanelOrigin.x;
  const int16_t y0 = s.PanelOrigin.y;
  const int16_t u = s.RowUnit;

  const int32_t start = BeatEntry(r.BeatStart, k);
  const int32_t d = static_cast<int32_t>(BeatEntry(r.BeatStart, static_cast<uint16_t>(k + 1))) - start;
  const int32_t q = d / 4;
  const int32_t n = d + q;
  const int32_t f = start - q;

  const uint8_t peak = Pulse(r, BeatEntry(r.BeatPeak, k));
  const uint8_t trough = Pulse(r, BeatEntry(r.BeatTrough, k));
  results.Scale = PlotScale{peak, static_cast<int16_t>(peak - trough), static_cast<int16_t>(8 * u)};

  if (n > 0) {
    s.CurrentColour = 11;
    s.WriteMode = kReplace;
    const int32_t step = kBeatPlotWidth / n;
    const int32_t rem = kBeatPlotWidth % n;
    int32_t a = 0;
    int32_t x = x0;
    for (int32_t j = 0; j < n; ++j) {
      a += rem;
      int32_t e = 0;
      if (a >= n) {
        a -= n;
        e = 1;
      }
      s.DrawLine(static_cast<int16_t>(x), ValueToY(s, results.Scale, Pulse(r, f + j)),
                 static_cast<int16_t>(x + step + e), ValueToY(s, results.Scale, Pulse(r, f + j + 1)));
      x += step + e;
      if (x > kBeatPlotRight) break;
    }
  }

  const uint16_t window = n > 0 ? static_cast<uint16_t>(n) : 0;
  for (uint16_t i = 0; i < 5; ++i) {
    DrawNumber3(s, BeatWindowLabel(window, i), static_cast<int16_t>(x0 - 8 + 50 * i),
                static_cast<int16_t>(y0 + 8 * u + 8));
  }
}

}  // namespace tvx
