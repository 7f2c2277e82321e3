// Whole recordings from the physiological model: the results land near the model's truth, and a
// stored and recalled recording gives the same results.
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "formats/measurement_file.h"
#include "tests/analysis/synthetic_recording.h"

namespace tvx {
namespace {

using testing::MakeRecording;
using testing::RecordingModel;
using testing::TrueMeanPressure;

struct Truth {
  double systolic, diastolic, heartRate;
  uint32_t seed;
};

class RealisticRecording : public ::testing::TestWithParam<Truth> {};

TEST_P(RealisticRecording, ResultsLandNearTheTruth) {
  const Truth t = GetParam();
  RecordingModel model;
  model.systolic = t.systolic;
  model.diastolic = t.diastolic;
  model.heartRate = t.heartRate;
  model.seed = t.seed;
  auto rec = MakeRecording(model);
  ASSERT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::Ok);
  // The fixed-ratio method reads the pressures where the envelope crosses set fractions of its
  // maximum; on this model that is within a few mmHg of the truth.
  EXPECT_NEAR(rec->Systolic, t.systolic, 9);
  EXPECT_NEAR(rec->Diastolic, t.diastolic, 6);
  EXPECT_NEAR(rec->MeanPressure, TrueMeanPressure(model), 6);
  EXPECT_NEAR(rec->PulseRate, t.heartRate, 2);
  EXPECT_LT(rec->SystolicBeat, rec->DiastolicBeat);
  EXPECT_GE(rec->BeatCount, 8);
  EXPECT_LE(rec->BeatCount, 99);
}

INSTANTIATE_TEST_SUITE_P(Model, RealisticRecording,
                         ::testing::Values(Truth{120, 80, 72, 1}, Truth{120, 80, 72, 5},
                                           Truth{140, 90, 60, 1}, Truth{100, 60, 90, 1},
                                           Truth{160, 100, 80, 1}, Truth{110, 70, 55, 1},
                                           Truth{130, 85, 65, 4}, Truth{150, 95, 75, 6}));

TEST(RealisticRecording, StoredAndRecalledGivesTheSameResults) {
  auto rec = MakeRecording(RecordingModel{});
  ASSERT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::Ok);
  auto recalled = std::make_unique<MeasurementRecord>();
  ASSERT_EQ(ParseMeasurementFile(SerialiseMeasurementFile(*rec), *recalled), MeasurementFileStatus::Ok);
  ASSERT_EQ(AnalyseRecalledRecording(*recalled), AnalysisOutcome::Ok);
  EXPECT_EQ(recalled->Systolic, rec->Systolic);
  EXPECT_EQ(recalled->Diastolic, rec->Diastolic);
  EXPECT_EQ(recalled->MeanPressure, rec->MeanPressure);
  EXPECT_EQ(recalled->PulseRate, rec->PulseRate);
  EXPECT_EQ(recalled->SystolicBeat, rec->SystolicBeat);
  EXPECT_EQ(recalled->DiastolicBeat, rec->DiastolicBeat);
  EXPECT_EQ(recalled->BeatCount, rec->BeatCount);
  EXPECT_EQ(recalled->BeatStart, rec->BeatStart);
  EXPECT_EQ(recalled->BeatLevel, rec->BeatLevel);
  EXPECT_EQ(recalled->BeatFall, rec->BeatFall);
}

TEST(RealisticRecording, AnAlteredStoredFileIsNotReportedAsOk) {
  auto rec = MakeRecording(RecordingModel{});
  ASSERT_EQ(DetrendRecording(*rec), AnalysisOutcome::Ok);
  const auto stored = SerialiseMeasurementFile(*rec);
  const std::size_t cuffAt = 3, pulseAt = 5 + rec->SampleCount;
  struct Alteration {
    const char* what;
    std::size_t from, length;
    uint8_t value;
  };
  const Alteration alterations[] = {
      {"pulse wave flattened", pulseAt, rec->SampleCount, 128},
      {"cuff pressure at its top", cuffAt, rec->SampleCount, 255},
      {"cuff pressure at zero", cuffAt, rec->SampleCount, 0},
  };
  for (const auto& a : alterations) {
    auto bytes = stored;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(a.from), a.length, a.value);
    auto recalled = std::make_unique<MeasurementRecord>();
    ASSERT_EQ(ParseMeasurementFile(bytes, *recalled), MeasurementFileStatus::Ok) << a.what;
    EXPECT_NE(AnalyseRecalledRecording(*recalled), AnalysisOutcome::Ok) << a.what;
  }
}

TEST(RealisticRecording, ZeroOffsetMovesEveryPressureAlike) {
  // The same cuff pressures measured by a unit zeroed at 7 instead of 4: the raw counts are 3
  // higher, and every result in mmHg must come out the same.
  RecordingModel model;
  auto at4 = MakeRecording(model);
  model.zeroOffset = 7;
  auto at7 = MakeRecording(model);
  ASSERT_EQ(AnalyseNewRecording(*at4), AnalysisOutcome::Ok);
  ASSERT_EQ(AnalyseNewRecording(*at7), AnalysisOutcome::Ok);
  EXPECT_EQ(at7->Systolic, at4->Systolic);
  EXPECT_EQ(at7->Diastolic, at4->Diastolic);
  EXPECT_EQ(at7->MeanPressure, at4->MeanPressure);
  EXPECT_EQ(at7->PulseRate, at4->PulseRate);
}

TEST(RealisticRecording, ARecordingEndingAboveDiastolicAsksForALowerLimit) {
  RecordingModel model;
  model.endPressure = 85;  // stops before the envelope falls below 75 per cent
  auto rec = MakeRecording(model);
  EXPECT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::LowerLimitTooHigh);
}

TEST(RealisticRecording, ARecordingStartingNearSystolicAsksForAHigherLimit) {
  RecordingModel model;
  model.startPressure = 112;  // starts where the envelope is already above 55 per cent
  model.endPressure = 40;
  auto rec = MakeRecording(model);
  EXPECT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::UpperLimitTooLow);
}

TEST(RealisticRecording, AFastDeflationGivesTooFewSamples) {
  RecordingModel model;
  model.deflation = 30;  // 160 mmHg in 5.3 s: 256 samples
  auto rec = MakeRecording(model);
  const auto before = rec->PulseWave;
  EXPECT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::TooFewSamples);
  EXPECT_EQ(rec->PulseWave, before);
}

}  // namespace
}  // namespace tvx
