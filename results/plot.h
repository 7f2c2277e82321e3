#pragma once
// Curve and axis plotting of a recorded measurement: the overview of the whole recording with
// its time and cuff-pressure scales, the markers pointing into it, and the enlarged beat view.
#include <cstdint>

#include "program/program.h"

namespace tvx {

// The cuff pressure of sample i in mmHg: the raw count less the zero offset, taken as an 8-bit
// difference, times 6 / 5 (so up to 306).
uint16_t CuffPressureMmHg(const MeasurementRecord& r, uint16_t i);

// The number of samples the overview shows and scans: the last 36 of a recording never appear.
// 0 or less for a recording too short to show anything.
int32_t OverviewSamples(const MeasurementRecord& r);

// The row of sample value v under the current PlotScale, with the origin line at PanelOrigin y.
int16_t ValueToY(const Program& p, int16_t v);

void PlotRecordingOverview(Program& p);
void DrawTimeScale(Program& p);      // PanelOrigin: left end and y of the axis
void DrawPressureScale(Program& p);  // PanelOrigin y: the bar
void DrawBeatMarker(Program& p, uint16_t k);
void ShowBeatCuffPressure(Program& p, uint16_t k);
void PlotBeatWindow(Program& p, uint16_t k);  // PanelOrigin: left end of the curve, peak line

// The beat window's time labels: label i (0-4, 50 pixels apart, a quarter of the window each)
// in hundredths of a second for a window of n samples.
uint16_t BeatWindowLabel(uint16_t windowSamples, uint16_t i);

}  // namespace tvx
