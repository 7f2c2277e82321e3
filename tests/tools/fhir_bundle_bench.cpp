// One patient's FHIR bundle at the 1,280-measurement limit. "Write" makes the bundle text in
// the tool's own process: indented as --out writes it, compact as --all writes its lines and
// the upload sends it. "Export" times a whole run of `tensiovex-export fhir CODE --out FILE` on
// a folder made for it (one user, a measurement file for each result) and gives the run's peak
// memory (PeakRssMiB, the largest resident set of the run's processes).
//
//   build/bench/fhir_bundle_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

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

void Write(benchmark::State& state, int indent) {
  ::setenv("TZ", "Europe/Rome", 1);
  ::tzset();
  const tvx::fhir::Patient patient{"0f8e2c1a-6b3d-4e5f-9a7b-1c2d3e4f5a6b", "ROSSI1", "Mario Rossi"};
  const auto measurements = Measurements(static_cast<uint16_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    out << tvx::fhir::BuildBundle(patient, measurements, tvx::fhir::BundleType::Transaction).dump(indent)
        << "\n";
    bytes = static_cast<size_t>(out.tellp());
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["BundleMiB"] = static_cast<double>(bytes) / (1 << 20);
}

void Export(benchmark::State& state) {
  TestFolder folder, scratch;
  const uint16_t count = static_cast<uint16_t>(state.range(0));
  WriteClinic(folder.path(), {{"ROSSI1", "Mario Rossi", count}});
  const std::string out = scratch.str() + "/bundle.json";
  const std::string command =
      "'" + kExport + "' --workdir '" + folder.str() + "' fhir ROSSI1 --out '" + out + "'";
  // The list's identity is made by the first run, outside the timing.
  if (Shell(scratch.path(), command).status != 0) {
    state.SkipWithError("the export failed");
    return;
  }
  for (auto _ : state) {
    const ToolRun run = Shell(scratch.path(), command);
    if (run.status != 0) {
      state.SkipWithError(("the export failed: " + run.err).c_str());
      break;
    }
  }
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  state.counters["PeakRssMiB"] = static_cast<double>(children.ru_maxrss) / 1024;
  state.counters["BundleMiB"] = static_cast<double>(std::filesystem::file_size(out)) / (1 << 20);
}

BENCHMARK_CAPTURE(Write, indented, 2)->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, compact, -1)->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK(Export)->Arg(1280)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
