// The upload of a whole clinic at the end of the day: `tensiovex-export fhir --all --post` of 25
// patients, each with the given number of stored results, to the in-memory FHIR server the
// tests use (on the loopback address), timed as a whole run of the tool. "first" sends to an
// empty server, "again" sends the same list once more, which must create nothing; the counters
// are what the server holds afterwards, and the tool's own processor time. Most of the time is
// the in-memory server's: its conditional create looks through every resource it holds.
//
//   build/bench/fhir_upload_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

#include "tests/test_host.h"
#include "tests/tools/fhir_rig.h"

namespace {

using namespace tvx::testing;

void Upload(benchmark::State& state, bool again) {
  if (auto why = NodeUnavailable()) {
    state.SkipWithError(("the FHIR test packages are not there: " + *why).c_str());
    return;
  }
  TestFolder folder, scratch;
  std::vector<ClinicPatient> clinic;
  for (int i = 0; i < 25; ++i) {
    clinic.push_back({"PAZ" + std::to_string(i + 1), "Paziente " + std::to_string(i + 1),
                      static_cast<uint16_t>(state.range(0))});
  }
  WriteClinic(folder.path(), clinic);
  auto upload = [&](const FhirServer& server) {
    return Shell(scratch.path(),
                 "'" + kExport + "' --workdir '" + folder.str() + "' fhir --all --post " + server.base());
  };
  for (auto _ : state) {
    state.PauseTiming();
    auto server = std::make_unique<FhirServer>();
    if (server->port() == 0 || (again && upload(*server).status != 0)) {
      state.SkipWithError("the FHIR server did not start or refused the first upload");
      break;
    }
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    state.ResumeTiming();
    const ToolRun run = upload(*server);
    state.PauseTiming();
    ::getrusage(RUSAGE_CHILDREN, &after);
    if (run.status != 0) {
      state.SkipWithError(("the upload failed: " + run.err).c_str());
      break;
    }
    state.counters["Patients"] = Count(scratch.path(), *server, "Patient");
    state.counters["Observations"] = Count(scratch.path(), *server, "Observation");
    state.counters["Devices"] = Count(scratch.path(), *server, "Device");
    // The tool's own processor time (the server, still running, is not counted yet).
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    state.counters["ToolCpuSeconds"] = seconds(after.ru_utime) + seconds(after.ru_stime) -
                                       seconds(before.ru_utime) - seconds(before.ru_stime);
    const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    state.SetLabel(last.substr(0, last.size() - 1));
    server.reset();
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(Upload, first, false)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, again, true)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
