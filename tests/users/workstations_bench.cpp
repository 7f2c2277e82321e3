// Saves per second of several workstations on one data folder: each a process of its own with its
// own program, saving back to back, all for one patient (they take turns at the patient's index)
// or each for a patient of its own (they share the folder, the user list and nothing else). More
// workstations must never get less done than one: a lock let go is taken again at once. The
// folder is made where the benchmark runs (TVX_BENCH_DIR overrides it), on a real disk.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/users/patient_files.h"
#include "users/storage.h"

namespace {

namespace fs = std::filesystem;
using tvx::testing::FolderProgram;
using tvx::testing::TestFolder;

constexpr int kSavesEach = 100;
const std::vector<std::string> kCodes = {"AB", "CD", "EF", "GH", "IJ", "KL", "MN", "OP"};

fs::path BenchRoot() {
  const char* where = std::getenv("TVX_BENCH_DIR");
  return fs::absolute(where != nullptr ? where : ".");
}

// One workstation's session: `kSavesEach` saves for user `user`; the number that went through.
int Workstation(const TestFolder& folder, uint16_t user, int seed) {
  std::string script;
  for (int k = 0; k < kSavesEach; ++k) script += "key s\n";
  FolderProgram f(folder, script);
  int done = 0;
  for (int k = 0; k < kSavesEach; ++k) {
    f.p().users.CurrentUserNumber = user;
    tvx::testing::SeededMeasurement(f.p(), static_cast<uint8_t>(seed + k));
    f.Run(tvx::RunSave);
    done += (f.p().StatusFlags & tvx::status::MeasurementUnsaved) ? 0 : 1;
  }
  return done;
}

void Workstations(benchmark::State& state, bool samePatient) {
  const auto count = static_cast<int>(state.range(0));
  int64_t saves = 0;
  double seconds = 0;
  for (auto _ : state) {
    TestFolder folder((BenchRoot() / ("tvx-workstations-bench-" + std::to_string(::getpid()))).string());
    fs::remove_all(folder.path());
    fs::create_directories(folder.path());
    fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", folder.path() / "PATIENT.TAB");
    {
      tvx::platform::FileSystem files(folder.str());
      tvx::testing::WriteUserList(files, kCodes, 1);
    }
    int gate[2];
    if (::pipe(gate) != 0) state.SkipWithError("no pipe");
    std::vector<pid_t> children;
    for (int w = 0; w < count; ++w) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(gate[1]);
        char c = 0;
        (void)::read(gate[0], &c, 1);
        const auto user = static_cast<uint16_t>(samePatient ? 1 : 1 + w);
        ::_exit(Workstation(folder, user, w * kSavesEach));
      }
      children.push_back(pid);
    }
    const auto start = std::chrono::steady_clock::now();
    ::close(gate[1]);
    ::close(gate[0]);
    int done = 0;
    for (const pid_t pid : children) {
      int raw = 0;
      ::waitpid(pid, &raw, 0);
      done += WIFEXITED(raw) ? WEXITSTATUS(raw) : 0;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    if (done != count * kSavesEach) state.SkipWithError("a save did not go through");
    saves += done;
    seconds += elapsed;
    fs::remove_all(folder.path());
  }
  state.counters["saves_per_s"] = seconds > 0 ? static_cast<double>(saves) / seconds : 0;
}

void BM_WorkstationsSamePatient(benchmark::State& state) { Workstations(state, true); }
void BM_WorkstationsOwnPatients(benchmark::State& state) { Workstations(state, false); }
// 1, 2, 4 and 8 workstations, timed from the start of the first to the end of the last.
void Runs(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(2)->Range(1, 8)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_WorkstationsSamePatient)->Apply(Runs);
BENCHMARK(BM_WorkstationsOwnPatients)->Apply(Runs);

}  // namespace

BENCHMARK_MAIN();
