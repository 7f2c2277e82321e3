// Stored raw recordings run through the order of a new measurement, with the results a second,
// separate working of the method gave for them. Each recording was picked because it takes a
// path the small hand-worked cases cannot reach as a whole: the curvature beat moving the
// systolic beat (once with a tie for the largest curvature, once held back by the window), the
// shape beat moving the diastolic one, the slope of the last beat, the mean pressure falling
// back on the last beat's heights, a failed 30 % search, and a level walk that meets the first
// virtual sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"
#include "formats/measurement_file.h"

namespace tvx {
namespace {

struct Recorded {
  const char* file;
  uint16_t systolic, diastolic, mean, pulseRate;
  uint16_t systolicBeat, diastolicBeat, beatCount;
  uint8_t baseline;
};

std::unique_ptr<MeasurementRecord> Load(const char* name) {
  const auto path = std::filesystem::path(TVX_SOURCE_DIR) / "tests/analysis/recordings" / name;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto rec = std::make_unique<MeasurementRecord>();
  if (ParseMeasurementFile(bytes, *rec) != MeasurementFileStatus::Ok) return nullptr;
  return rec;
}

TEST(RecordedResults, NewMeasurementsGiveTheWorkedResults) {
  const Recorded cases[] = {
      // Curvature beat 34 moves the chosen systolic beat to 36; the diastolic one moves to 50.
      {"both_adjustments.bin", 102, 62, 77, 150, 36, 50, 55, 123},
      // Two beats share the largest curvature: the lower one, 8, is the curvature beat, and the
      // systolic beat moves to 10 (the higher one would have given 11).
      {"curvature_tie.bin", 93, 51, 67, 143, 10, 28, 36, 133},
      // The curvature beat's midpoint with the chosen systolic beat falls outside the systolic
      // window, so the chosen beat stays (moving it would give 164 mmHg).
      {"adjustment_outside_the_window.bin", 159, 129, 140, 84, 5, 11, 13, 142},
      // The diastolic window reaches the last beat, whose shape slope is 0.
      {"slope_at_the_last_beat.bin", 201, 150, 167, 101, 5, 23, 25, 71},
      // The mean pressure reads the cuff at the two troughs themselves (two samples later, as
      // the systolic and diastolic pressures are read, it would be 163).
      {"mean_from_the_troughs.bin", 183, 148, 164, 146, 10, 23, 25, 184},
      // No beat from the diastolic one on has its trough between half and all of its peak
      // height: the last beat's heights give the mean.
      {"mean_from_the_last_beat.bin", 117, 82, 94, 80, 10, 20, 22, 145},
      // The 30 % search passes below beat 0: the 30 % point is 0.
      {"no_30_percent_point.bin", 198, 100, 130, 63, 6, 30, 43, 113},
      // Beat 0's level walk runs left through the virtual samples and stops at -102.
      {"level_walk_meets_the_edge.bin", 100, 64, 78, 129, 25, 38, 45, 191},
  };
  for (const auto& c : cases) {
    auto rec = Load(c.file);
    ASSERT_NE(rec, nullptr) << c.file;
    ASSERT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::Ok) << c.file;
    EXPECT_EQ(rec->Systolic, c.systolic) << c.file;
    EXPECT_EQ(rec->Diastolic, c.diastolic) << c.file;
    EXPECT_EQ(rec->MeanPressure, c.mean) << c.file;
    EXPECT_EQ(rec->PulseRate, c.pulseRate) << c.file;
    EXPECT_EQ(rec->SystolicBeat, c.systolicBeat) << c.file;
    EXPECT_EQ(rec->DiastolicBeat, c.diastolicBeat) << c.file;
    EXPECT_EQ(rec->BeatCount, c.beatCount) << c.file;
    EXPECT_EQ(rec->PulseBaseline, c.baseline) << c.file;
  }
  auto edge = Load("level_walk_meets_the_edge.bin");
  ASSERT_NE(edge, nullptr);
  ASSERT_EQ(AnalyseNewRecording(*edge), AnalysisOutcome::Ok);
  EXPECT_EQ(Signed16(edge->BeatStart[0]), -102);
  EXPECT_EQ(edge->BeatEnd[0], 153);
  EXPECT_EQ(edge->BeatLevel[0], 191);
}

}  // namespace
}  // namespace tvx
