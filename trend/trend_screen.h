#pragma once
// The trend screen: the stored results of the selected user over time, a page of up to 84
// measurements at a time, and the recall of one of them as the current measurement.
#include "program/program.h"

namespace tvx {

void RunTrend(Program& p);
void RecallMeasurement(Program& p);

// The parts of the screen, for the paging and for tests.
void DrawTrendFrame(Screen& s);
void DrawTrendScales(Screen& s, const TrendState& trend);
// The page of the reader's window, the values and stamp of entry i (taken into the trend state's
// results), the stamps of the window's first and last entries, and one stamp at a screen point.
void PlotTrendPage(Screen& s, const TrendState& trend, const TrendReaderState& reader);
void ShowTrendEntry(Screen& s, TrendState& trend, const TrendWindow& window, uint8_t i);
void ShowWindowDates(Screen& s, const TrendReaderState& reader);
void DrawTimeStamp(Screen& s, const TimeStamp& t, int16_t sx, int16_t sy);
void DrawTrendCursor(Screen& s, const TrendState& trend);
void ClearTrendPlot(Screen& s);
void TrendCursorLeft(Program& p);
void TrendCursorRight(Program& p);
void PreviousTrendWindow(Program& p);
void NextTrendWindow(Program& p);

// Scales from the index header: the next multiple of 50 above the highest systolic value, and the
// lowest pulse rate rounded down to a multiple of 10.
uint16_t PressureTopFor(uint16_t highestSystolic);
uint16_t PulseBaseFor(uint16_t lowestPulseRate);

}  // namespace tvx
