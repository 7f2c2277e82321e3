/*
 * Shows one user's stored measurements as a graph of up to 84 entries per page, with a cursor that
 * picks the entry whose values stand in the header row. RunTrend opens the index, fixes both
 * scales from its header, draws the page and then loops on keys, moving the cursor, turning pages
 * or recalling an entry. The reader state in p.users.trend holds the window being shown, while
 * p.trend holds the scales, the cursor and the picked entry's values. Screen points go through
 * PanelOrigin, so SetGraphOrigin must run before anything is plotted. The cursor and the header
 * highlight are drawn by exclusive-or, so each drawing must be paired with an erasure.
 */
#include "trend/trend_screen.h"

#include <memory>

#include "analysis/analysis.h"
#include "print/screen_keys.h"
#include "program/handlers.h"
#include "screen/design.h"
#include "screen/display_driver.h"
#include "screen/widgets.h"
#include "users/storage.h"

namespace tvx {
namespace {

// Width, number of lines, then the text, in which an & closes each line: three lines, three of
// them.
constexpr TextBlock kNoUserBox{44, 3,
                               "Devi prima selezionare o inserire&il nome di un utente.&Premete un tasto&"};
constexpr TextBlock kNoTrendDataBox{
    29, 3, "ERRORE! Dati per il trend &                          &assenti. Premete un tasto!&"};
constexpr TextBlock kDriveNotReadyBox{
    29, 3, "ERRORE! DISCO non pronto.   &                            &Premete un tasto!           &"};
constexpr MenuBar kTrendMenu{2, " Recupero &    Esc   &"};
constexpr int16_t kMenuCentre = 50;
constexpr int16_t kMenuTop = 70;
constexpr std::string_view kValueLabels[4] = {"  S &", "  D &", "  M &", "  P &"};
// Screen x, not design x: entries that would fall to the right of it are left undrawn, though they
// stay in the window.
constexpr int16_t kRightmostEntryX = 625;
constexpr int16_t kReferenceLineEnd = 630;

// yb is the top of the 16-pixel row at the foot of the frame. With y 100 and h 300 it is 384.
struct Frame {
  int16_t x, y, w, h, yb;
};

Frame TrendFrame(const Screen& s) {
  const Rect16 r = s.Layout.TrendFrameRect;
  return Frame{r.x, r.y, r.width, r.height, static_cast<int16_t>(r.y + r.height - 16)};
}

int16_t I16(int v) { return static_cast<int16_t>(v); }

// Inset from the frame's corner. DrawTrendCursor works from the frame instead, and its 107 is this
// 2 plus the 105 of EntryDesignX, so the two must change together.
void SetGraphOrigin(Screen& s) {
  const Frame f = TrendFrame(s);
  s.PanelOrigin = Point{I16(f.x + 2), I16(f.y + 9)};
}

// Index of the last entry in use on the page, not a count: a full page gives 83, a single entry 0.
uint8_t HighestIndex(const TrendReaderState& reader) { return reader.highestCursorIndex; }
uint8_t HighestIndex(const Program& p) { return HighestIndex(p.users.trend); }

// The design y of a pressure and of a pulse rate. Values above a scale's top lie above it
// (design y below 10), never wrapped.
int32_t PressureY(const TrendState& trend, uint16_t v) {
  // The scale's top maps to y 10 and zero to y 110. With top 150, a value of 120 gives 10 + 30 *
  // 100 / 150 = 30. The subtraction is signed, so 200 gives 10 - 33 = -23 instead of a huge
  // unsigned number.
  const int32_t top = trend.PressureTop;
  return 10 + (top - static_cast<int32_t>(v)) * 100 / top;
}
// One beat per minute is one design unit, over a span of 100 from PulseBase. With base 60, a rate
// of 72 lies at 10 + 160 - 72 = 98.
int32_t PulseY(const TrendState& trend, uint16_t rate) {
  return 10 + (static_cast<int32_t>(trend.PulseBase) + 100 - static_cast<int32_t>(rate));
}

int16_t EntryDesignX(int i) { return I16(105 + 5 * i); }

void TakeEntry(TrendState& trend, const TrendEntry& e) {
  trend.Systolic = e.Systolic;
  trend.Diastolic = e.Diastolic;
  trend.MeanPressure = e.MeanPressure;
  trend.PulseRate = e.PulseRate;
}

// Puts PanelOrigin back after the message, because the graph stays in use behind it and its later
// drawing depends on that origin.
void ShowBox(Program& p, const TextBlock& box) {
  const Point before = p.screen.PanelOrigin;
  ShowMessage(p.screen, kMessageOrigin, box);
  p.screen.PanelOrigin = before;
}

// A dotted line across the plot at a design y, from design x 100 to the screen x 630.
void ReferenceLine(Screen& s, int32_t designY) {
  const Point from = DesignPoint(s, 100, I16(designY));
  // The line style is screen state, so it goes back to 0xFF below; otherwise later lines would be
  // dotted too.
  s.LineStyle = 0x80;
  s.DrawLine(from.x, from.y, kReferenceLineEnd, from.y);
  s.LineStyle = 0xFF;
}

// Joins entry i to entry i + 1, hence the loop stops one short of the last index. A page with a
// single entry gets no line here, only its pulse square from PlotTrendPage.
void PlotSeries(Screen& s, const TrendState& trend, const TrendReaderState& reader,
                uint16_t TrendEntry::*value) {
  const TrendWindow& w = reader.window;
  for (int i = 0; i < HighestIndex(reader); ++i) {
    const Point next = DesignPoint(s, EntryDesignX(i + 1),
                                   I16(PressureY(trend, w.Entry(static_cast<uint8_t>(i + 1)).*value)));
    if (next.x > kRightmostEntryX) break;
    DrawDesignLine(s, EntryDesignX(i), I16(PressureY(trend, w.Entry(static_cast<uint8_t>(i)).*value)),
                   EntryDesignX(i + 1), I16(PressureY(trend, w.Entry(static_cast<uint8_t>(i + 1)).*value)));
  }
}

// Inverts exactly the rectangles ShowTrendEntry has just cleared and filled. A second call without
// that clearing would turn the highlight off again.
void HighlightEntryFields(Screen& s) {
  const Frame f = TrendFrame(s);
  s.CurrentColour = 7;
  s.WriteMode = kXor;
  for (int k = 0; k < 4; ++k) s.FillBox(I16(f.x + 32 + 72 * k), I16(f.y + 1), 39, 14);
  s.FillBox(I16(f.x + 395), I16(f.y + 1), 134, 14);
  s.WriteMode = kReplace;
}

// Resets the escape flag, which a successful recall also sets to end the key loop, before wiping
// the main frame's inside.
void LeaveTrendScreen(Program& p) {
  Screen& s = p.screen;
  p.menu.escape = false;
  DrawMenuInactive(s, kMenuCentre, kMenuTop, kTrendMenu.count);
  const Rect16 m = s.Layout.MainFrameRect;
  ClearArea(s, I16(m.x + 10), I16(m.y + 10), I16(m.width - 15), I16(m.height - 13));
}

// Reads the window a page turn shows, before anything of the page shown is cleared. The index
// only has to be read here, so it is opened for reading: the creating open refuses a
// write-protected disk and would leave a page of zeros on the screen as if it were the stored
// results, and it would make a new index if the old one had gone. When the window cannot be read
// whole, the user is told and the page shown, its cursor and the reader state stay as they were.
bool ReadPage(Program& p, uint8_t window, int16_t highest) {
  // The whole reader state is copied because opening the index may alter more of it than the
  // window. On failure the copy goes back, and so does the earlier NoTrendData bit.
  TrendReaderState& r = p.users.trend;
  const TrendReaderState before = r;
  const uint8_t noDataBefore = p.StatusFlags & status::NoTrendData;
  TrendIndexOpen opened = TrendIndexOpen::Unavailable;
  platform::File index = OpenTrendIndex(p, &opened);
  // Read into a page of its own, so that a read failing halfway cannot leave r.window partly
  // overwritten. The callers set currentWindow and highestCursorIndex only after this function
  // returns true.
  auto page = std::make_unique<TrendWindow>();
  const bool ok = opened == TrendIndexOpen::Opened && !(p.StatusFlags & status::NoTrendData) &&
                  ReadTrendWindowBytes(index, window, highest, *page);
  index.Close();
  if (ok) {
    r.window = *page;
    return true;
  }
  r = before;
  p.StatusFlags = static_cast<uint8_t>((p.StatusFlags & ~status::NoTrendData) | noDataBefore);
  ShowBox(p, (p.StatusFlags & status::DriveNotReady) ? kDriveNotReadyBox : kNoTrendDataBox);
  return false;
}

}  // namespace

// Strictly above the highest value: 149 gives 150, but 150 gives 200. Even 0 gives 50, so
// PressureY does not divide by zero.
uint16_t PressureTopFor(uint16_t highestSystolic) {
  return static_cast<uint16_t>((highestSystolic / 50 + 1) * 50);
}
uint16_t PulseBaseFor(uint16_t lowestPulseRate) { return static_cast<uint16_t>((lowestPulseRate / 10) * 10); }

// Month, day, two-digit year, then hour and minute. The offsets step by 8 pixels a character and
// match the blank stamps of DrawTrendFrame, whose time part also starts at 80.
void DrawTimeStamp(Screen& s, const TimeStamp& t, int16_t sx, int16_t sy) {
  auto two = [&](uint8_t v, int dx) {
    const Digits2 d = SplitTens(v);
    DrawTwoDigits(s, d.tens, d.units, I16(sx + dx), sy);
  };
  s.CurrentColour = 15;
  two(t.month, 0);
  DrawChar(s, '/', I16(sx + 16), sy);
  two(t.day, 24);
  DrawChar(s, '/', I16(sx + 40), sy);
  two(static_cast<uint8_t>(t.year % 100), 48);
  two(t.hour, 80);
  DrawChar(s, ':', I16(sx + 96), sy);
  two(t.minute, 104);
}

void DrawTrendFrame(Screen& s) {
  const Frame f = TrendFrame(s);
  DrawPanel(s, f.x, f.y, f.w, f.h);
  // Both rows span the same width: 4 * 72 + 106 + 136 = 530 above, and 136 + 258 + 136 = 530
  // below.
  for (int i = 0; i < 4; ++i) DrawPanel(s, I16(f.x + 72 * i), f.y, 72, 16);
  DrawPanel(s, I16(f.x + 288), f.y, 106, 16);
  DrawPanel(s, I16(f.x + 394), f.y, 136, 16);
  DrawPanel(s, f.x, f.yb, 136, 16);
  DrawPanel(s, I16(f.x + 136), f.yb, 258, 16);
  DrawPanel(s, I16(f.x + 394), f.yb, 136, 16);
  s.CurrentColour = 15;
  s.DrawLine(I16(f.x + 100), I16(f.y + 16), I16(f.x + 100), f.yb);
  for (int i = 0; i < 4; ++i) DrawText(s, kValueLabels[i], I16(f.x + 72 * i), I16(f.y + 1));
  const Point stamps[3] = {
      {I16(f.x + 402), I16(f.y + 1)}, {I16(f.x + 8), I16(f.yb + 1)}, {I16(f.x + 402), I16(f.yb + 1)}};
  for (const Point& st : stamps) {
    DrawText(s, "  /  /  &", st.x, st.y);
    DrawText(s, "  :  &", I16(st.x + 80), st.y);
  }
}

void DrawTrendScales(Screen& s, const TrendState& trend) {
  const Point origin = s.PanelOrigin;
  InvertDesignBox(s, 46, 10, 9, 105);
  // The tick marks in the colour the box leaves (7), replacing.
  s.CurrentColour = 7;
  s.WriteMode = kReplace;
  for (int16_t y = 15; y <= 110; y = I16(y + 5)) {
    // Every second tick is longer, at the tens, where the scale labels belong.
    const bool ten = y % 10 == 0;
    DrawDesignLine(s, ten ? 35 : 40, y, 44, y);
    DrawDesignLine(s, 56, y, ten ? 65 : 60, y);
  }
  // Ten design units apart, unless the adapter cannot space them so (its catalogue row says).
  const int16_t labelStep = s.modeInfo().trendLabelStep;
  const int16_t ls = labelStep != 0 ? labelStep : DesignHeight(s, 10);
  const int16_t firstY = I16(origin.y + (5 * s.RowUnit) / 4);
  const Point mm = DesignPoint(s, 66, 5);
  DrawText(s, "mmHG&", mm.x, mm.y);
  // PressureTop comes from PressureTopFor as a multiple of 50, so a tenth of it is exact. With 150
  // the step is 15 and the labels run 135, 120 and so on down to 0; the top value itself gets no
  // label.
  const uint16_t step = trend.PressureTop / 10;
  for (int k = 1; k <= 10; ++k) {
    DrawNumber3(s, static_cast<uint16_t>(trend.PressureTop - k * step), I16(origin.x + 66),
                I16(firstY + k * ls));
  }
  const Point bpm = DesignPoint(s, 0, 5);
  DrawText(s, "BPM&", bpm.x, bpm.y);
  for (int k = 1; k <= 10; ++k) {
    DrawNumber3(s, static_cast<uint16_t>(trend.PulseBase + 100 - 10 * k), origin.x, I16(firstY + k * ls));
  }
}

void PlotTrendPage(Screen& s, const TrendState& trend, const TrendReaderState& reader) {
  const Frame f = TrendFrame(s);
  s.CurrentColour = 15;
  PlotSeries(s, trend, reader, &TrendEntry::Systolic);
  PlotSeries(s, trend, reader, &TrendEntry::Diastolic);
  PlotSeries(s, trend, reader, &TrendEntry::MeanPressure);
  for (uint16_t level : {140, 110, 90}) ReferenceLine(s, PressureY(trend, level));
  // A pulse rate far above the scale is drawn above its top, but never above the area that
  // paging clears (from the frame's top + 16), so no square outlives its page or marks the
  // value boxes.
  const int16_t highestRow = I16(f.y + 18);
  const TrendWindow& w = reader.window;
  // Runs up to and including the last index, unlike PlotSeries, since each entry has its own
  // square.
  for (int i = 0; i <= HighestIndex(reader); ++i) {
    Point pt =
        DesignPoint(s, EntryDesignX(i), I16(PulseY(trend, w.Entry(static_cast<uint8_t>(i)).PulseRate)));
    if (pt.x > kRightmostEntryX) break;
    if (pt.y < highestRow) pt.y = highestRow;
    s.FillBox(I16(pt.x - 1), I16(pt.y - 2), 3, 4);
  }
  ReferenceLine(s, PulseY(trend, 72));
}

// Also copies the entry's values into the trend state, so the numbers shown and those held there
// agree.
void ShowTrendEntry(Screen& s, TrendState& trend, const TrendWindow& window, uint8_t i) {
  const Frame f = TrendFrame(s);
  const TrendEntry e = window.Entry(i);
  TakeEntry(trend, e);
  for (int k = 0; k < 4; ++k) ClearArea(s, I16(f.x + 32 + 72 * k), I16(f.y + 1), 39, 14);
  ClearArea(s, I16(f.x + 395), I16(f.y + 1), 134, 14);
  const uint16_t values[4] = {trend.Systolic, trend.Diastolic, trend.MeanPressure, trend.PulseRate};
  for (int k = 0; k < 4; ++k) DrawNumber3(s, values[k], I16(f.x + 40 + 72 * k), I16(f.y + 1));
  DrawTimeStamp(s, e.MeasuredAt, I16(f.x + 402), I16(f.y + 1));
  HighlightEntryFields(s);
}

void ShowWindowDates(Screen& s, const TrendReaderState& reader) {
  const Frame f = TrendFrame(s);
  DrawTimeStamp(s, reader.window.Entry(0).MeasuredAt, I16(f.x + 8), I16(f.yb + 1));
  DrawTimeStamp(s, reader.window.Entry(HighestIndex(reader)).MeasuredAt, I16(f.x + 402), I16(f.yb + 1));
}

// Drawing twice at the same place restores what was beneath. Callers therefore draw once at the
// old position, change TrendCursor, and draw again.
void DrawTrendCursor(Screen& s, const TrendState& trend) {
  const Frame f = TrendFrame(s);
  const int16_t x = I16(f.x + 107 + 5 * trend.TrendCursor);
  s.CurrentColour = 7;
  s.WriteMode = kXor;
  s.DrawLine(x, I16(f.y + 21), x, I16(f.y + 21 + 27 * s.RowUnit));
  s.WriteMode = kReplace;
}

// Starts one pixel right of the divider at x + 100 and stops above the bottom row, so the scales
// and frame survive a page turn. It also wipes the cursor, which the paging functions then draw
// once, not twice.
void ClearTrendPlot(Screen& s) {
  const Frame f = TrendFrame(s);
  ClearArea(s, I16(f.x + 101), I16(f.y + 16), I16(f.w - 103), I16(f.h - 32));
  s.CurrentColour = 15;
}

// At the first entry the move goes on into the older page, whose cursor starts at its last entry.
// From index 0 of window 2 it reaches index 83 of window 1.
void TrendCursorLeft(Program& p) {
  p.menu.left = false;
  if (p.trend.TrendCursor == 0) {
    PreviousTrendWindow(p);
    return;
  }
  DrawTrendCursor(p.screen, p.trend);
  --p.trend.TrendCursor;
  DrawTrendCursor(p.screen, p.trend);
  ShowTrendEntry(p.screen, p.trend, p.users.trend.window, static_cast<uint8_t>(p.trend.TrendCursor));
}

void TrendCursorRight(Program& p) {
  p.menu.right = false;
  if (p.trend.TrendCursor >= HighestIndex(p)) {
    NextTrendWindow(p);
    return;
  }
  DrawTrendCursor(p.screen, p.trend);
  ++p.trend.TrendCursor;
  DrawTrendCursor(p.screen, p.trend);
  ShowTrendEntry(p.screen, p.trend, p.users.trend.window, static_cast<uint8_t>(p.trend.TrendCursor));
}

// Any window before the last is full, hence the fixed 83. The index must be set before plotting,
// because PlotTrendPage and the cursor placement read it.
void PreviousTrendWindow(Program& p) {
  TrendReaderState& r = p.users.trend;
  if (r.currentWindow == 0) return;
  const uint8_t window = static_cast<uint8_t>(r.currentWindow - 1);
  if (!ReadPage(p, window, 83)) return;
  ClearTrendPlot(p.screen);
  r.currentWindow = window;
  r.highestCursorIndex = 83;
  SetGraphOrigin(p.screen);
  PlotTrendPage(p.screen, p.trend, p.users.trend);
  p.trend.TrendCursor = HighestIndex(p);
  ShowWindowDates(p.screen, p.users.trend);
  ShowTrendEntry(p.screen, p.trend, p.users.trend.window, static_cast<uint8_t>(p.trend.TrendCursor));
  DrawTrendCursor(p.screen, p.trend);
}

void NextTrendWindow(Program& p) {
  TrendReaderState& r = p.users.trend;
  if (r.currentWindow >= r.lastWindow) return;
  const uint8_t window = static_cast<uint8_t>(r.currentWindow + 1);
  // Only the last window may be partly filled. If newestIndex is 10 there, the page shows entries
  // 0 to 10.
  const int16_t highest = window == r.lastWindow ? r.newestIndex : int16_t{83};
  if (!ReadPage(p, window, highest)) return;
  ClearTrendPlot(p.screen);
  r.currentWindow = window;
  r.highestCursorIndex = static_cast<uint8_t>(highest < 0 ? 0 : highest);
  SetGraphOrigin(p.screen);
  PlotTrendPage(p.screen, p.trend, p.users.trend);
  p.trend.TrendCursor = 0;
  ShowWindowDates(p.screen, p.users.trend);
  ShowTrendEntry(p.screen, p.trend, p.users.trend.window, 0);
  DrawTrendCursor(p.screen, p.trend);
}

void RecallMeasurement(Program& p) {
  const TrendEntry entry = p.users.trend.window.Entry(static_cast<uint8_t>(p.trend.TrendCursor));
  // The file is loaded and analysed in a record of its own: the measurement in memory changes
  // only when the stored one analyses without fault, so a damaged or altered file is reported
  // instead of being shown as valid results.
  auto scratch = std::make_unique<MeasurementRecord>();
  if (!LoadMeasurement(p, entry, *scratch)) {
    ShowBox(p, (p.StatusFlags & status::DriveNotReady) ? kDriveNotReadyBox : kNoTrendDataBox);
    return;
  }
  const AnalysisOutcome outcome = AnalyseRecalledRecording(*scratch);
  if (outcome != AnalysisOutcome::Ok) {
    const OutcomeMessage* m = MessageFor(outcome);
    ShowBox(p, TextBlock{m->width, m->lines, m->text});
    return;
  }
  scratch->MeasuredAt = entry.MeasuredAt;
  p.record = *scratch;
  p.trend.Systolic = entry.Systolic;
  p.trend.Diastolic = entry.Diastolic;
  p.trend.MeanPressure = entry.MeanPressure;
  p.trend.PulseRate = entry.PulseRate;
  // Ends RunTrend's loop after a successful recall. The failure paths return earlier with the flag
  // untouched, so the user stays on the graph.
  p.menu.escape = true;
  // The record now equals one already on disk, so it counts as valid and has nothing left to save.
  p.StatusFlags =
      static_cast<uint8_t>((p.StatusFlags & ~status::MeasurementUnsaved) | status::MeasurementValid);
}

void RunTrend(Program& p) {
  Screen& s = p.screen;
  if (p.StatusFlags & status::NoUserSelected) {
    ShowBox(p, kNoUserBox);
    return;
  }
  {
    TrendIndexOpen opened = TrendIndexOpen::Unavailable;
    platform::File index = OpenLastTrendWindow(p, &opened);
    // An index that is there but cannot be read (or a user entry that names no file) counts as
    // missing data: the reader state would still be that of an earlier screen or user.
    if (opened == TrendIndexOpen::Unavailable) p.StatusFlags |= status::NoTrendData;
    if (p.StatusFlags & status::NoTrendData) {
      index.Close();
      ShowBox(p, kNoTrendDataBox);
      return;
    }
    if (p.StatusFlags & status::DriveNotReady) {
      index.Close();
      ShowBox(p, kDriveNotReadyBox);
      return;
    }
    // The scales come from the header once per visit and are not recomputed on paging, because the
    // labels drawn here stay on the screen for all pages.
    p.trend.PressureTop = PressureTopFor(p.users.trend.header.highestSystolic);
    p.trend.PulseBase = PulseBaseFor(p.users.trend.header.lowestPulseRate);
    DrawTrendFrame(p.screen);
    SetGraphOrigin(p.screen);
    DrawTrendScales(p.screen, p.trend);
    PlotTrendPage(p.screen, p.trend, p.users.trend);
  }
  // Opens on the newest entry, the last one of the last window.
  p.trend.TrendCursor = HighestIndex(p);
  ShowWindowDates(p.screen, p.users.trend);
  ShowTrendEntry(p.screen, p.trend, p.users.trend.window, static_cast<uint8_t>(p.trend.TrendCursor));
  DrawTrendCursor(p.screen, p.trend);

  p.menu.last = DrawMenu(s, kTrendMenu, kMenuCentre, kMenuTop);
  p.menu.current = p.menu.pending = 0;
  HighlightMenuItem(s, 0);
  for (;;) {
    const uint8_t code = WaitMenuKey(p);
    const uint8_t scan = p.menu.scanCode;
    if (!ServeScreenKey(p, code, scan)) {
      if (scan == platform::scan::kPgUp) PreviousTrendWindow(p);
      if (scan == platform::scan::kPgDn) NextTrendWindow(p);
    }
    // R works as choosing the first menu item, whichever item was current.
    if (scan == platform::scan::kR) {
      p.menu.current = p.menu.pending = 0;
      p.menu.enter = true;
    }
    p.menu.scanCode = 0;
    if (!p.menu.enter) {
      if (p.menu.left) TrendCursorLeft(p);
      if (p.menu.right) TrendCursorRight(p);
    } else {
      p.menu.enter = false;
      // An escape already set leaves without looking at the current item; the second test below
      // catches one set by the recall or by the Esc item.
      if (p.menu.escape) break;
      if (p.menu.current == 0) {
        RecallMeasurement(p);
      } else {
        p.menu.escape = true;
      }
      if (p.menu.escape) break;
    }
    MoveMenuHighlight(s, p.menu.current, p.menu.pending);
  }
  LeaveTrendScreen(p);
}

}  // namespace tvx
