// The results screen drawn in full, and one step of the beat view, on VGA (the largest mode):
// targets 5 ms and 2 ms.
#include <benchmark/benchmark.h>

#include "analysis/analysis.h"
#include "program/handlers.h"
#include "results/results_screen.h"
#include "tests/analysis/synthetic_recording.h"
#include "tests/results/screen_rig.h"

namespace {

using tvx::testing::ScreenRig;

// Analyses a model recording once, outside the timed loops, and puts the result in a fresh rig, so
// the timings cover drawing alone. Both benchmarks take the display mode from their Arg and skip
// with an error when the null returned here says the analysis failed.
std::unique_ptr<ScreenRig> AnalysedRig(uint8_t mode) {
  auto rig = std::make_unique<ScreenRig>(mode);
  tvx::testing::RecordingModel model;
  model.startPressure = 180;
  auto rec = tvx::testing::MakeRecording(model);
  if (tvx::AnalyseNewRecording(*rec) != tvx::AnalysisOutcome::Ok) return nullptr;
  rig->p().record = *rec;
  // Without this flag ShowResults draws nothing, and the loops would time an empty call.
  rig->p().StatusFlags = tvx::status::MeasurementValid;
  return rig;
}

void BM_ShowResults(benchmark::State& state) {
  auto rig = AnalysedRig(static_cast<uint8_t>(state.range(0)));
  if (!rig) {
    state.SkipWithError("the model recording did not analyse");
    return;
  }
  for (auto _ : state) {
    tvx::ShowResults(rig->p());
    benchmark::DoNotOptimize(rig->fb().pixels());
  }
}
BENCHMARK(BM_ShowResults)->Arg(tvx::kVga)->Arg(tvx::kCga)->Unit(benchmark::kMillisecond);

void BM_NextBeat(benchmark::State& state) {
  auto rig = AnalysedRig(static_cast<uint8_t>(state.range(0)));
  if (!rig) {
    state.SkipWithError("the model recording did not analyse");
    return;
  }
  // Untimed, but needed first: it selects the middle beat and draws the marker that the first step
  // removes.
  tvx::ShowResults(rig->p());
  for (auto _ : state) {
    // The selection wraps from the last beat it can reach back to beat 1, so any iteration count
    // keeps stepping.
    tvx::NextBeat(rig->p());
    benchmark::DoNotOptimize(rig->fb().pixels());
  }
}
BENCHMARK(BM_NextBeat)->Arg(tvx::kVga)->Arg(tvx::kCga)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
