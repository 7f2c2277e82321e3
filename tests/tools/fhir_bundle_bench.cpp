// One patient's FHIR bundle at the 1,280-measurement limit. "Write" makes the bundle text in
// the tool's own process: indented as --out writes it (into an output that only counts), or on
// one line in one buffer as the upload sends it. "Export" times a whole run of
// `tensiovex-export fhir CODE --out FILE` on a folder made for it (one user, a measurement file
// for each result) and gives the run's peak memory (PeakRssMiB, the tool's largest resident set, by
// /usr/bin/time). With TVX_BENCH_DIR the folder is made there and kept, for a run of the tool by hand:
//
//   build/bench/fhir_bundle_bench [--benchmark_filter=...]
//   TVX_BENCH_DIR=DIR build/bench/fhir_bundle_bench --benchmark_filter=Export
//   /usr/bin/time -v build/bench/tensiovex-export --workdir DIR fhir ROSSI1 --out bundle.json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <streambuf>

#include "tests/test_host.h"
#include "tests/tools/fhir_rig.h"
#include "tools/fhir_bundle.h"

namespace {

using namespace tvx::testing;

std::vector<tvx::fhir::Measurement> Measurements(uint16_t count) {
  std::vector<tvx::fhir::Measurement> out;
  for (uint16_t k = 1; k <= count; ++k) {
    const tvx::TimeStamp at{static_cast<uint8_t>(120 + k / 300), static_cast<uint8_t>(1 + k / 28 % 10),
                            static_cast<uint8_t>(1 + k % 28), 9, static_cast<uint8_t>(k % 60)};
    out.push_back({k, at, static_cast<uint16_t>(110 + k % 40), static_cast<uint16_t>(70 + k % 15),
                   static_cast<uint16_t>(85 + k % 20), static_cast<uint16_t>(60 + k * 7 % 30), k % 97 == 0});
  }
  return out;
}

// An output that only counts what it is given.
struct Counted : std::streambuf {
  size_t bytes = 0;
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<size_t>(n);
    return n;
  }
  int overflow(int c) override {
    ++bytes;
    return c;
  }
};

void Write(benchmark::State& state, tvx::fhir::Bundle::Layout layout) {
  ::setenv("TZ", "Europe/Rome", 1);
  ::tzset();
  const tvx::fhir::Patient patient{"0f8e2c1a-6b3d-4e5f-9a7b-1c2d3e4f5a6b", "ROSSI1", "Mario Rossi"};
  const auto measurements = Measurements(static_cast<uint16_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    // As the tool makes it: the bundle from the measurements read, then its text.
    const tvx::fhir::Bundle bundle(patient, measurements, tvx::fhir::BundleType::Transaction);
    if (layout == tvx::fhir::Bundle::Layout::OneLine) {
      bytes = bundle.Text().size();
    } else {
      Counted counted;
      std::ostream out(&counted);
      bundle.Write(out, layout);
      bytes = counted.bytes;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["BundleMiB"] = static_cast<double>(bytes) / (1 << 20);
}

void Export(benchmark::State& state) {
  const char* kept = std::getenv("TVX_BENCH_DIR");
  TestFolder folder(kept != nullptr ? kept : ""), scratch;
  std::filesystem::create_directories(folder.path());
  const uint16_t count = static_cast<uint16_t>(state.range(0));
  WriteClinic(folder.path(), {{"ROSSI1", "Mario Rossi", count}});
  const std::string out = scratch.str() + "/bundle.json", peak = scratch.str() + "/peak";
  // The tool's peak is taken by /usr/bin/time: a child's own figure would count the pages of this
  // process it was forked from.
  const std::string command = "/usr/bin/time -f %M -o '" + peak + "' '" + kExport + "' --workdir '" +
                              folder.str() + "' fhir ROSSI1 --out '" + out + "'";
  // The list's identity is made by the first run, outside the timing.
  if (const ToolRun first = Shell(scratch.path(), command); first.status != 0) {
    state.SkipWithError(("the export failed (is /usr/bin/time there?): " + first.err).c_str());
    return;
  }
  double peakKiB = 0;
  for (auto _ : state) {
    const ToolRun run = Shell(scratch.path(), command);
    if (run.status != 0) {
      state.SkipWithError(("the export failed: " + run.err).c_str());
      break;
    }
    state.PauseTiming();
    peakKiB = std::max(peakKiB, std::strtod(Slurp(peak).c_str(), nullptr));
    state.ResumeTiming();
  }
  state.counters["PeakRssMiB"] = peakKiB / 1024;
  state.counters["BundleMiB"] = static_cast<double>(std::filesystem::file_size(out)) / (1 << 20);
}

BENCHMARK_CAPTURE(Write, indented, tvx::fhir::Bundle::Layout::Indented)
    ->Arg(1280)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, oneLine, tvx::fhir::Bundle::Layout::OneLine)
    ->Arg(1280)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Export)->Arg(1280)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
