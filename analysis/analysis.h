#pragma once
// The oscillometric analysis of a recording in the MeasurementRecord: detrending, beat detection,
// envelope, beat choice and results. It draws nothing and keeps no state between calls; a failed
// run leaves the outputs partly written and the caller treats the record as not analysed.
#include "analysis/outcome.h"
#include "core/measurement_record.h"

namespace tvx {

// Right after a new recording only (stored files hold detrended curves): removes the local
// 64-sample mean from PulseWave and PhonoWave. TooFewSamples below 300 samples, nothing changed.
AnalysisOutcome DetrendRecording(MeasurementRecord& record);

// Baseline, extremes and the beat table of PulseWave. Ok or NotMeasurable.
AnalysisOutcome FindBeats(MeasurementRecord& record);

// FindBeats, then the envelope, the ratio points, the choice of the systolic and diastolic beats
// and the mean pressure. Fills everything except Systolic, Diastolic and PulseRate.
AnalysisOutcome AnalyseCurves(MeasurementRecord& record);

// Pulse rate, systolic and diastolic pressure of the beats AnalyseCurves chose, and the
// plausibility limits. Ok or NotMeasurable.
AnalysisOutcome ComputeResults(MeasurementRecord& record);

// The order of a new measurement: detrend, analyse, compute; the first failure is the outcome.
AnalysisOutcome AnalyseNewRecording(MeasurementRecord& record);

// The order of a recalled measurement: analyse, compute (its curves are already detrended).
AnalysisOutcome AnalyseRecalledRecording(MeasurementRecord& record);

}  // namespace tvx
