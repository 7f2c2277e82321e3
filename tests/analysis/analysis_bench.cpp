// The whole analysis of a full 2,900-sample recording (target: under 50 us).
#include <benchmark/benchmark.h>

#include <memory>

#include "analysis/analysis.h"
#include "tests/analysis/synthetic_recording.h"

namespace {

std::unique_ptr<tvx::MeasurementRecord> FullRecording() {
  tvx::testing::RecordingModel model;
  model.endPressure = 15;  // 61 s at 48 samples a second: capped at 2,900
  auto rec = tvx::testing::MakeRecording(model);
  rec->PhonoCount = tvx::MeasurementRecord::kPhonoCapacity;
  return rec;
}

// A recalled recording: analyse and compute; the curves are not changed, so no copy is needed.
void BM_AnalyseRecalledRecording(benchmark::State& state) {
  auto rec = FullRecording();
  if (tvx::AnalyseNewRecording(*rec) != tvx::AnalysisOutcome::Ok) state.SkipWithError("not ok");
  for (auto _ : state) {
    benchmark::DoNotOptimize(tvx::AnalyseRecalledRecording(*rec));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AnalyseRecalledRecording)->Unit(benchmark::kMicrosecond);

// A new recording: detrend both curves (2,900 pulse and 8,700 phono samples), analyse, compute.
// Detrending works in place, so each pass starts from a copy of the recording.
void BM_AnalyseNewRecording(benchmark::State& state) {
  const auto raw = FullRecording();
  auto rec = std::make_unique<tvx::MeasurementRecord>();
  for (auto _ : state) {
    *rec = *raw;
    benchmark::DoNotOptimize(tvx::AnalyseNewRecording(*rec));
    benchmark::ClobberMemory();
  }
  state.counters["samples"] = raw->SampleCount;
}
BENCHMARK(BM_AnalyseNewRecording)->Unit(benchmark::kMicrosecond);

// The copy alone, to read the figure above without it.
void BM_CopyRecord(benchmark::State& state) {
  const auto raw = FullRecording();
  auto rec = std::make_unique<tvx::MeasurementRecord>();
  for (auto _ : state) {
    *rec = *raw;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
