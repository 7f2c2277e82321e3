#pragma once
// Curve and axis plotting of a recorded measurement: the overview of the whole recording with
// its time and cuff-pressure scales, the markers pointing into it, and the enlarged beat view.
#include <cstdint>

#include "core/measurement_record.h"
#include "results/results_state.h"
#include "screen/screen.h"

namespace tvx {

// The cuff pressure of sample i in mmHg (RawToMmHg: the 8-bit difference from the zero offset,
// so up to 306).
uint16_t CuffPressureMmHg(const MeasurementRecord& r, uint16_t i);

// The number of samples the overview shows and scans: the last 36 of a recording never appear.
// 0 or less for a recording too short to show anything.
int32_t OverviewSamples(const MeasurementRecord& r);

// The row of sample value v under the scale, with the origin line at PanelOrigin y.
int16_t ValueToY(const Screen& s, const PlotScale& scale, int16_t v);

// Those that take the results state set its Scale (the curves) or TimeScaleSeconds (the axis).
void PlotRecordingOverview(Screen& s, const MeasurementRecord& r, ResultsState& results);
// PanelOrigin: left end and y of the axis.
void DrawTimeScale(Screen& s, const MeasurementRecord& r, ResultsState& results);
void DrawPressureScale(Screen& s, const MeasurementRecord& r);  // PanelOrigin y: the bar
void DrawBeatMarker(Screen& s, const MeasurementRecord& r, uint16_t k);
void ShowBeatCuffPressure(Screen& s, const MeasurementRecord& r, uint16_t k);
// PanelOrigin: left end of the curve, peak line.
void PlotBeatWindow(Screen& s, const MeasurementRecord& r, ResultsState& results, uint16_t k);

// The beat window's time labels: label i (0-4, 50 pixels apart, a quarter of the window each)
// in hundredths of a second for a window of n samples.
uint16_t BeatWindowLabel(uint16_t windowSamples, uint16_t i);

}  // namespace tvx
