// The cost of a save on a real disk, flushes included: the measurement file written whole and
// flushed, its trend entry and the header each flushed, the clinical table replaced whole. A save
// must stay well under the one-second pause that follows it on the screen (the pause itself runs
// on the virtual clock here and costs next to nothing). The folder is made where the benchmark
// runs (TVX_BENCH_DIR overrides it), since a temporary folder in memory would flush nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/users/patient_files.h"
#include "users/storage.h"

namespace {

namespace fs = std::filesystem;
using tvx::testing::FolderProgram;

struct BenchFolder {
  BenchFolder() {
    const char* where = std::getenv("TVX_BENCH_DIR");
    path = fs::path(where != nullptr ? where : ".") / ("tvx-save-bench-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    // The patients' folders below are made inside it.
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~BenchFolder() { fs::remove_all(path); }
  fs::path path;
};

// One patient with a table, ready for saves; a fresh folder every 1,000 saves keeps clear of
// the 1,280-measurement limit.
struct Patient {
  Patient() {
    tvx::testing::WriteBytes(folder.path() / "PATIENT.TAB", std::vector<uint8_t>(5000, ' '));
    FolderProgram f(folder, "");
    tvx::testing::WriteUserList(f.fs(), {"AB"}, 1);
  }
  tvx::testing::TestFolder folder;
};

void FullRecording(tvx::Program& p, uint8_t seed) {
  tvx::testing::SeededMeasurement(p, seed);
  p.record.SampleCount = tvx::MeasurementRecord::kSampleCapacity;
  p.record.PhonoCount = tvx::MeasurementRecord::kPhonoCapacity;
}

void BM_SaveFlushed(benchmark::State& state) {
  BenchFolder bench;
  auto patient = std::make_unique<Patient>();
  int saves = 0;
  for (auto _ : state) {
    if (++saves % 1000 == 0) {
      state.PauseTiming();
      patient.reset();
      patient = std::make_unique<Patient>();
      state.ResumeTiming();
    }
    FolderProgram f(patient->folder, "key s\n");
    f.p().users.CurrentUserNumber = 1;
    FullRecording(f.p(), static_cast<uint8_t>(saves));
    f.Run(tvx::RunSave);
    if (f.p().StatusFlags & tvx::status::MeasurementUnsaved) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SaveFlushed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A save among the files of a full clinic: beside the patient saved for, `other` empty files
// named as the measurements of 25 patients at their limit would be (their content costs a lookup
// nothing). One program saves many times, as a workstation does through a session; the cost must
// not grow with the folder.
void BM_SaveInClinicFolder(benchmark::State& state) {
  BenchFolder bench;
  const auto others = static_cast<int>(state.range(0));
  auto patient = std::make_unique<Patient>();
  const auto fill = [&] {
    for (int k = 0; k < others; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "PZ%06d.%s", k / tvx::MaxMeasurements,
                    tvx::Base36Extension(static_cast<uint16_t>(1 + k % tvx::MaxMeasurements)).c_str());
      const int fd = ::open((patient->folder.path() / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
    // On the disk before the clock runs: the first flush of a save would pay for them otherwise.
    ::sync();
  };
  fill();
  constexpr int kSavesPerProgram = 200;
  std::string script;
  for (int k = 0; k < kSavesPerProgram; ++k) script += "key s\n";
  std::unique_ptr<FolderProgram> program;
  int saves = 0;
  for (auto _ : state) {
    if (saves % kSavesPerProgram == 0) {
      state.PauseTiming();
      program.reset();
      if (saves > 0 && saves % 1000 == 0) {
        patient = std::make_unique<Patient>();
        fill();
      }
      program = std::make_unique<FolderProgram>(patient->folder, script);
      state.ResumeTiming();
    }
    ++saves;
    program->p().users.CurrentUserNumber = 1;
    FullRecording(program->p(), static_cast<uint8_t>(saves));
    program->Run(tvx::RunSave);
    if (program->p().StatusFlags & tvx::status::MeasurementUnsaved) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SaveInClinicFolder)->Arg(0)->Arg(25 * 1280)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One small in-place write (a trend entry or a header), flushed as a save flushes it (the unit of
// the cost above) and, for comparison, without the flush.
void EntryWrite(benchmark::State& state, bool flushed) {
  BenchFolder bench;
  tvx::platform::FileSystem files(bench.path.string());
  tvx::platform::File f = files.Create("ENTRY.BIN");
  const uint8_t entry[15] = {};
  for (auto _ : state) {
    // Only the time is measured; the results are the tests' to check.
    benchmark::DoNotOptimize(f.Seek(15));
    benchmark::DoNotOptimize(f.Write(entry, sizeof entry));
    if (flushed) benchmark::DoNotOptimize(f.Sync());
  }
}
void BM_FlushedEntryWrite(benchmark::State& state) { EntryWrite(state, true); }
void BM_UnflushedEntryWrite(benchmark::State& state) { EntryWrite(state, false); }
BENCHMARK(BM_FlushedEntryWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UnflushedEntryWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
