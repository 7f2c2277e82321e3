/*
 * Draws the screen of a finished measurement and moves the enlarged beat view through it.
 * ShowResults paints the values panel, the whole recording with its two scales, and then one beat.
 * After that, NextBeat and PreviousBeat redraw only what depends on the selected beat. The steps
 * share the screen's PanelOrigin, colour, line style and write mode, so their order matters.
 * Stepping relies on ShowResults having drawn the marker once, because a second XOR drawing is
 * what removes it.
 */
#include "results/results_screen.h"

#include "program/handlers.h"
#include "results/plot.h"
#include "screen/widgets.h"

namespace tvx {
namespace {

// The gaps in these rows take the figures DrawValuesPanel writes afterwards, so the columns here
// and the x positions there must change together.
constexpr TextBlock kValuesText{27, 5,
                                " Pressione (mmHg) Misurata&"
                                "Sistolica          Date:  &"
                                "Diastolica          /  /  &"
                                "Media              Ora:   &"
                                "Pulsazioni           :    &"};
constexpr TextBlock kBeatCaption{7, 1, ".01 Sec&"};

// The beat view frame; its plot area starts 70 pixels in, on the systolic line.
constexpr int16_t kBeatFrameX = 100;

int16_t BeatFrameY(const Screen& s) { return static_cast<int16_t>(5 * s.RowUnit); }

void DrawTwoDigitValue(Screen& s, uint8_t value, int16_t x, int16_t y) {
  const Digits2 d = SplitTens(value);
  DrawTwoDigits(s, d.tens, d.units, x, y);
}

// Leaves the screen in replace mode, which the drawing that follows relies on.
void XorLine(Screen& s, uint8_t colour, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  s.CurrentColour = colour;
  s.WriteMode = kXor;
  s.DrawLine(x0, y0, x1, y1);
  s.WriteMode = kReplace;
}

void DrawValuesPanel(Screen& s, const MeasurementRecord& r) {
  const auto top = static_cast<int16_t>(5 * s.RowUnit);
  auto row = [top](int offset) { return static_cast<int16_t>(top + offset); };

  DrawPanel(s, 400, top, 220, 71);
  s.CurrentColour = 15;
  s.DrawLine(400, row(14), 619, row(14));
  s.DrawLine(400, row(56), 540, row(56));
  s.DrawLine(540, row(42), 619, row(42));
  s.DrawLine(540, top, 540, row(70));
  DrawTextLines(s, kValuesText, 400, top);

  const uint16_t values[] = {r.Systolic, r.Diastolic, r.MeanPressure, r.PulseRate};
  for (int k = 0; k < 4; ++k) {
    const int16_t y = row(14 * (k + 1));
    // The digits go first and the XOR box over them, so the box recolours figure and background
    // together.
    DrawWideNumber3(s, values[k], 488, y);
    s.CurrentColour = 7;
    s.WriteMode = kXor;
    s.FillBox(480, static_cast<int16_t>(y + 1), 56, 12);
    s.WriteMode = kReplace;
  }

  // Month/day/year as the template's slashes have it; the year by its last two digits.
  const TimeStamp& t = r.MeasuredAt;
  DrawTwoDigitValue(s, t.month, 544, row(28));
  DrawTwoDigitValue(s, t.day, 568, row(28));
  DrawTwoDigitValue(s, static_cast<uint8_t>(t.year % 100), 592, row(28));
  DrawTwoDigitValue(s, t.hour, 552, row(56));
  DrawTwoDigitValue(s, t.minute, 576, row(56));
}

void DrawBeatFrame(Screen& s, const MeasurementRecord& r) {
  const int16_t u = s.RowUnit;
  const int16_t x0 = kBeatFrameX;
  const int16_t y0 = BeatFrameY(s);
  auto at = [y0](int offset) { return static_cast<int16_t>(y0 + offset); };

  DrawPanel(s, x0, y0, 290, static_cast<int16_t>(8 * u + 31));
  DrawTextLines(s, kBeatCaption, x0 + 4, at(8 * u + 16));
  DrawBeatGrid(s);
  s.CurrentColour = 15;
  s.FillBox(x0 + 50, at(5), 11, static_cast<int16_t>(8 * u + 10));
  // The systolic notch is XOR-ed in white (it shows black on the white bar), the other two in
  // colour 7.
  XorLine(s, 15, x0 + 50, at(8), x0 + 60, at(8));
  DrawNumber3(s, r.Systolic, x0 + 20, at(1));
  // PlotBeatWindow puts the peak at offset 8 and the trough 8 * u lower, so these notches line up
  // with the ends of the curve.
  XorLine(s, 7, x0 + 50, at(8 * u + 8), x0 + 60, at(8 * u + 8));
  DrawNumber3(s, r.Diastolic, x0 + 20, at(8 * u + 1));
  XorLine(s, 7, x0 + 50, at(4 * u + 7), x0 + 60, at(4 * u + 7));
  // This is the midpoint of the two pressures, not the record's MeanPressure: 120 and 80 give 100.
  DrawNumber3(s, static_cast<uint16_t>((r.Systolic + r.Diastolic) / 2), x0 + 20, at(4 * u));
}

void PlotSelectedBeat(Screen& s, const MeasurementRecord& r, ResultsState& results) {
  // The origin is the grid's left axis and systolic line; the 200-pixel curve then ends on the
  // grid's last vertical.
  s.PanelOrigin = Point{kBeatFrameX + 70, static_cast<int16_t>(BeatFrameY(s) + 8)};
  PlotBeatWindow(s, r, results, results.SelectedBeat);
}

// Moves the beat view: the marker is removed before the move, so exactly one stays.
void StepBeat(Program& p, bool forward) {
  const uint16_t k = p.record.BeatCount;
  // Stepping needs a beat to step to (beat 0 is never selected by the arrows).
  if (k < 2) return;
  uint16_t& sel = p.results.SelectedBeat;
  DrawBeatMarker(p.screen, p.record, sel);
  if (forward) {
    // The selection runs from 1 to k - 1 and wraps: with k = 5, 4 becomes 0 and then 1.
    if (sel >= k - 1) sel = 0;
    ++sel;
  } else {
    // With k = 5, beat 1 wraps to 4, and a selection left at 5 or more also lands on 4.
    if (sel <= 1 || sel >= k) sel = k;
    --sel;
  }
  DrawBeatMarker(p.screen, p.record, sel);
  ShowBeatCuffPressure(p.screen, p.record, sel);
  // The grid clears the old curve, so it must come before the new plot.
  DrawBeatGrid(p.screen);
  PlotSelectedBeat(p.screen, p.record, p.results);
}

}  // namespace

void DrawBeatGrid(Screen& s) {
  const int16_t u = s.RowUnit;
  const int16_t x0 = kBeatFrameX;
  const int16_t y0 = BeatFrameY(s);
  auto at = [y0](int offset) { return static_cast<int16_t>(y0 + offset); };
  const int16_t bottom = at(8 * u + 15);

  ClearArea(s, x0 + 70, at(5), 210, static_cast<int16_t>(8 * u + 20));
  s.CurrentColour = 15;
  s.DrawLine(x0 + 70, at(5), x0 + 70, bottom);
  s.DrawLine(x0 + 70, bottom, x0 + 270, bottom);
  s.LineStyle = 0x80;
  for (const int16_t y : {at(8), at(8 * u + 8), at(4 * u + 7)}) s.DrawLine(x0 + 70, y, x0 + 270, y);
  for (const int x : {x0 + 120, x0 + 170, x0 + 220, x0 + 270}) {
    s.DrawLine(static_cast<int16_t>(x), at(5), static_cast<int16_t>(x), bottom);
  }
  // The curve and the markers don't set a line style themselves, so the full one is restored here.
  s.LineStyle = 0xFF;
}

void ShowResults(Program& p) {
  if ((p.StatusFlags & status::MeasurementValid) == 0) return;
  Screen& s = p.screen;
  const int16_t u = s.RowUnit;
  DrawValuesPanel(p.screen, p.record);

  PlotRecordingOverview(p.screen, p.record, p.results);
  // Set only now because PlotRecordingOverview moves PanelOrigin.y for its own curve.
  s.PanelOrigin = Point{140, static_cast<int16_t>(19 * u + 25)};
  DrawTimeScale(p.screen, p.record, p.results);
  s.PanelOrigin.y = static_cast<int16_t>(30 * u + 28);
  DrawPressureScale(p.screen, p.record);

  DrawBeatFrame(p.screen, p.record);
  // Starts at the middle beat: 9 beats select beat 4.
  p.results.SelectedBeat = static_cast<uint16_t>(p.record.BeatCount / 2);
  DrawBeatMarker(p.screen, p.record, p.results.SelectedBeat);
  ShowBeatCuffPressure(p.screen, p.record, p.results.SelectedBeat);
  PlotSelectedBeat(p.screen, p.record, p.results);
}

void NextBeat(Program& p) {
  // PollMenuKey sets this flag but doesn't clear it, so it is used up here, even when there is no
  // beat to step to.
  p.menu.right = false;
  StepBeat(p, true);
}

void PreviousBeat(Program& p) {
  p.menu.left = false;
  StepBeat(p, false);
}

}  // namespace tvx
