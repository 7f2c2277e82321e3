/*
 * Runs the measurement screen and its sub-menu until Esc is chosen or a recording passes its
 * analysis. MeasureMenu turns keys into an item through the shared p.menu and hands it to RunItem,
 * which asks to leave by setting p.menu.escape. StartMeasurement keeps a fixed order: the two
 * prompts, the zero, the acquisition, the time stamp, then the analysis, with the outcome kept in
 * p.StatusFlags. The pictures and the manometer take their place from s.PanelOrigin, which has to
 * be set before they are drawn.
 */
#include "measure/measure_menu.h"

#include "analysis/analysis.h"
#include "measure/acquisition.h"
#include "measure/manometer.h"
#include "measure/pictures.h"
#include "platform/key.h"
#include "print/screen_keys.h"
#include "program/handlers.h"
#include "results/plot.h"
#include "screen/widgets.h"

namespace tvx {
namespace {

constexpr MenuBar kMisuraMenu{4, "   Start     &   Range     &Z-Azzeramento&    Esc      &"};
constexpr int16_t kMenuCentreX = 50;
constexpr int16_t kMenuTop = 70;
// The item numbers follow the order of the texts in kMisuraMenu. The fourth item, Esc, has no
// constant and is served by the default case of RunItem.
constexpr uint16_t kItemStart = 0;
constexpr uint16_t kItemRange = 1;
constexpr uint16_t kItemZero = 2;

// The hot keys of the sub-menu and the item each one chooses.
struct HotKey {
  uint8_t scan;
  uint16_t item;
};
// Matched by scan code, so upper and lower case choose the same item.
constexpr HotKey kHotKeys[] = {
    {platform::scan::kS, kItemStart}, {platform::scan::kR, kItemRange}, {platform::scan::kZ, kItemZero}};

constexpr TextBlock kRangePanel{21, 4,
                                "Range di misurazione&"
                                " Sistolica :        &"
                                " Diastolica :       &"
                                " ESC                &"};
constexpr int16_t kRangePanelX = 450;

constexpr char kPressKey[] = "Premete un tasto&";
constexpr char kWhenReady[] = "Quando siete pronti&";

// RangeMenu sets this same point itself before it redraws the scale, so a change here is needed
// there too.
Point ManometerOrigin(const Screen& s) { return Point{80, static_cast<int16_t>(4 * s.RowUnit)}; }
// The small pictures put their panel 10 pixels above this row: with a RowUnit of 8 the result is
// 182 and the panel starts at 172.
int16_t SmallPictureY(const Screen& s) { return static_cast<int16_t>(10 * s.RowUnit + 102); }

void RunItem(Program& p, uint16_t item) {
  switch (item) {
    case kItemStart:
      StartMeasurement(p);
      break;
    case kItemRange:
      RangeMenu(p);
      break;
    case kItemZero:
      ZeroPressure(p);
      break;
    default:
      p.menu.escape = true;
      break;
  }
}

// The year is kept as an offset from 1900 in one byte: 2024 becomes 124, and 2155 is the last year
// that fits.
void StampRecord(Program& p) {
  const platform::DateTime now = p.host.clock().Now();
  TimeStamp& t = p.record.MeasuredAt;
  t.year = static_cast<uint8_t>(now.year - 1900);
  t.month = static_cast<uint8_t>(now.month);
  t.day = static_cast<uint8_t>(now.day);
  t.hour = static_cast<uint8_t>(now.hour);
  t.minute = static_cast<uint8_t>(now.minute);
}

// A failed analysis: its message, the recorded curve when it is worth seeing, then a key.
void ShowAnalysisFailure(Program& p, AnalysisOutcome outcome) {
  Screen& s = p.screen;
  const int16_t u = s.RowUnit;
  const OutcomeMessage* message = MessageFor(outcome);
  // An outcome without a message returns at once, with nothing drawn and no key awaited.
  if (message == nullptr) return;
  s.PanelOrigin = Point{190, 40};
  const TextBlock block{message->width, message->lines, message->text};
  ShowMessageBox(s, block, block.lines, block.width);
  if (message->plotsRecording) {
    PlotRecordingOverview(p.screen, p.record, p.results);
    s.PanelOrigin = Point{140, static_cast<int16_t>(19 * u + 25)};
    DrawTimeScale(p.screen, p.record, p.results);
    s.PanelOrigin.y = static_cast<int16_t>(30 * u + 28);
    DrawPressureScale(p.screen, p.record);
  }
  // The caller redraws the whole measurement screen next, so without this wait the message would
  // vanish at once.
  p.host.WaitKey();
}

}  // namespace

void DrawMeasureScreen(Screen& s, MeasureState& measure) {
  const Rect16 frame = s.Layout.DialogFrameRect;
  ClearArea(s, frame.x, frame.y, frame.width, frame.height);
  s.PanelOrigin = ManometerOrigin(s);
  DrawManometer(s, measure);
  s.PanelOrigin = Point{450, SmallPictureY(s)};
  DrawSmallCuff(s);
  s.PanelOrigin.x = 535;
  DrawSmallPump(s);
  // The two pictures moved the origin, so it goes back to the manometer, where the callers find it
  // on return.
  s.PanelOrigin = ManometerOrigin(s);

  const int16_t x = kRangePanelX;
  const auto y = static_cast<int16_t>(5 * s.RowUnit);
  DrawPanel(s, x, y, 169, 58);
  s.CurrentColour = 15;
  s.DrawLine(x, static_cast<int16_t>(y + 14), x + 168, static_cast<int16_t>(y + 14));
  DrawTextLines(s, kRangePanel, x, y);
  // PickUpperLimit and PickLowerLimit rewrite the two numbers at these same offsets, 120 across
  // and 14 or 28 down. The places must stay equal, or an old value would remain beside the new
  // one.
  DrawNumber3(s, measure.RangeUpper, x + 120, static_cast<int16_t>(y + 14));
  DrawNumber3(s, measure.RangeLower, x + 120, static_cast<int16_t>(y + 28));
}

void StartMeasurement(Program& p) {
  Screen& s = p.screen;
  const int16_t u = s.RowUnit;
  auto row = [u](int units, int offset) { return static_cast<int16_t>(units * u + offset); };

  // Put the cuff on.
  s.PanelOrigin = Point{450, SmallPictureY(s)};
  ClearSmallPicture(s);
  DrawText(s, kPressKey, 450, row(14, 13));
  DrawText(s, kWhenReady, 450, row(14, 27));
  s.PanelOrigin = Point{280, row(11, 0)};
  ShowCuffStep(s);

  // Close the pump's valve.
  s.PanelOrigin = Point{535, SmallPictureY(s)};
  ClearSmallPicture(s);
  // Two text lines of 14 pixels each: this takes away the first prompt before the same words
  // appear lower down, beside the pump.
  ClearArea(s, 450, row(14, 13), 161, 28);
  DrawText(s, kPressKey, 450, row(28, 0));
  DrawText(s, kWhenReady, 450, row(28, 14));
  s.PanelOrigin = Point{280, row(26, 0)};
  ShowPumpStep(s);
  ClearArea(s, 450, row(28, 0), 161, 28);
  s.PanelOrigin = ManometerOrigin(s);

  // A window closed at a prompt starts no measurement.
  if (p.host.closeRequested()) {
    DrawMeasureScreen(p.screen, p.measure);
    return;
  }

  // A measurement abandoned before its recording leaves the previous one in memory, and that one
  // keeps the zero it was taken with.
  const uint8_t previousZero = p.record.ZeroOffset;
  // The zero is taken from Measure.cfg at every Start, where the zeroing keeps it.
  p.record.ZeroOffset = ZeroOffsetInForce(p);
  RunAcquisition(p);
  if ((p.StatusFlags & status::AcquisitionFailed) != 0) {
    // MeasurementValid still set means the record holds the earlier curve, so its own zero
    // returns. Otherwise there is no earlier recording to protect and the new zero stays.
    if ((p.StatusFlags & status::MeasurementValid) != 0) p.record.ZeroOffset = previousZero;
    DrawMeasureScreen(p.screen, p.measure);
    return;
  }

  StampRecord(p);
  const AnalysisOutcome outcome = AnalyseNewRecording(p.record);
  if (outcome == AnalysisOutcome::Ok) {
    // Setting escape makes MeasureMenu end after this item. The failure paths leave it clear, so
    // the sub-menu comes back.
    p.StatusFlags |= status::MeasurementValid | status::MeasurementUnsaved;
    p.menu.escape = true;
    return;
  }
  // A rejected recording can be neither shown as results nor saved.
  p.StatusFlags &= static_cast<uint8_t>(~(status::MeasurementValid | status::MeasurementUnsaved));
  ShowAnalysisFailure(p, outcome);
  DrawMeasureScreen(p.screen, p.measure);
}

void MeasureMenu(Program& p) {
  Screen& s = p.screen;
  MenuInput& m = p.menu;
  DrawMeasureScreen(p.screen, p.measure);
  m.last = DrawMenu(s, kMisuraMenu, kMenuCentreX, kMenuTop);
  m.current = 0;
  m.pending = 0;
  HighlightMenuItem(s, m.current);

  for (;;) {
    const uint8_t code = WaitMenuKey(p);
    const uint8_t scan = m.scanCode;
    // Taken and cleared at once, so that one key press is not served again on a later pass.
    m.scanCode = 0;
    // The arrows step the beat view of the main menu only; here they mean nothing.
    m.left = false;
    m.right = false;
    // The hot keys are tried only when ServeScreenKey has not taken the key.
    if (!ServeScreenKey(p, code, scan)) {
      for (const HotKey& h : kHotKeys) {
        if (scan != h.scan) continue;
        if (h.item != m.current) {
          HighlightMenuItem(s, m.current);
          HighlightMenuItem(s, h.item);
        }
        // With current and pending equal, MoveMenuHighlight has nothing left to move, and enter
        // makes the block below run the item in this same pass.
        m.current = h.item;
        m.pending = h.item;
        m.enter = true;
      }
    }

    if (m.enter) {
      m.enter = false;
      if (m.escape) break;
      // RangeMenu works in the same MenuInput and overwrites last, current and pending. The copy
      // is taken after enter was cleared, so putting it back does not start the item again.
      const MenuInput saved = m;
      const Point origin = s.PanelOrigin;
      RunItem(p, m.current);
      // Read before the copy is put back: the saved escape is false here and would wipe out the
      // item's request to leave.
      const bool leave = m.escape;
      m = saved;
      m.escape = leave;
      s.PanelOrigin = origin;
      if (leave) break;
      // RangeMenu has pointed s.Menu at its own rows, so the bar is drawn anew before its item is
      // highlighted.
      m.last = DrawMenu(s, kMisuraMenu, kMenuCentreX, kMenuTop);
      HighlightMenuItem(s, m.current);
    }
    MoveMenuHighlight(s, m.current, m.pending);
  }

  DrawMenuInactive(s, kMenuCentreX, kMenuTop, kMisuraMenu.count);
  const Rect16 frame = s.Layout.DialogFrameRect;
  ClearArea(s, frame.x, frame.y, frame.width, frame.height);
  // The MenuInput is shared with the caller, which must not take the end of this sub-menu for an
  // Esc of its own.
  m.escape = false;
}

}  // namespace tvx
