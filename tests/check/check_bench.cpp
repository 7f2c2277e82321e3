// The check of a clinic folder at its limits: 25 patients with 1,280 full-length measurements each
// in one data folder (32,000 measurement files), every file read and parsed, under the locks. The
// folder is made where the benchmark runs (TVX_BENCH_DIR overrides it) and removed afterwards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "formats/measurement_file.h"
#include "formats/trend_index.h"
#include "formats/user_list.h"
#include "tools/check/folder_check.h"

namespace {

namespace fs = std::filesystem;

// Builds a folder tree on disk and times CheckFolder over it. ClinicFolder's constructor lays out
// the drives as subfolders a and c and puts the files there through Write, and its destructor
// deletes the tree. The benchmark holds it in a function-local static, so the tree is built before
// the timed loop starts and removed at program exit. An iteration that reports a finding or a
// failure, or counts another number of measurements, marks the run as an error.
void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct ClinicFolder {
  ClinicFolder() {
    const char* where = std::getenv("TVX_BENCH_DIR");
    root = fs::path(where != nullptr ? where : ".") / ("tvx-check-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "a");
    fs::create_directories(root / "c" / "DATI");
    auto record = std::make_unique<tvx::MeasurementRecord>();
    record->SampleCount = tvx::MeasurementRecord::kSampleCapacity;
    record->PhonoCount = tvx::MeasurementRecord::kPhonoCapacity;
    const std::vector<uint8_t> curves = tvx::SerialiseMeasurementFile(*record);

    tvx::UserListHeader header;
    // Slot 0 holds the list header, so user n starts at n * kUserRecordSize and the list needs one
    // slot more than there are users.
    std::vector<uint8_t> list(tvx::kUserRecordSize * (tvx::MaxUsers + 1u), 0);
    for (uint16_t n = 1; n <= tvx::MaxUsers; ++n) {
      // One code per bucket: A1 ... Y1 (25 of the 26).
      const std::string code = std::string(1, static_cast<char>('A' + n - 1)) + "1";
      tvx::UserEntry e = tvx::MakeNewUserEntry("Paziente " + std::to_string(n), code);
      e.SetDirectoryText("C:\\DATI");
      // Since no two codes share a bucket, each user is the head of its own chain and no entry
      // needs a link.
      header.SetHead(tvx::CodeBucket(code), n);
      std::copy(e.bytes.begin(), e.bytes.end(), list.begin() + n * tvx::kUserRecordSize);
      std::string stem;
      tvx::AppendStemTo(stem, tvx::MakeFileStem(code));
      std::vector<uint8_t> index(tvx::kTrendRecordSize * (tvx::MaxMeasurements + 1u), 0);
      tvx::TrendIndexHeader h;
      h.count = tvx::MaxMeasurements;
      // The extremes equal the constant values of the entries written below (100 and 60). Change
      // one without the other and the check would have a finding, which fails the benchmark.
      h.highestSystolic = h.lowestDiastolic = 100;
      h.highestPulseRate = h.lowestPulseRate = 60;
      h.Encode(std::span<uint8_t, tvx::kTrendRecordSize>(index.data(), tvx::kTrendRecordSize));
      for (uint16_t k = 1; k <= tvx::MaxMeasurements; ++k) {
        tvx::TrendEntry t{100, 100, 100, 60, tvx::TimeStamp{124, 1, 1, 8, 0}, k};
        t.Encode(std::span<uint8_t, tvx::kTrendRecordSize>(index.data() + tvx::kTrendRecordSize * k,
                                                           tvx::kTrendRecordSize));
        // The same serialised curves serve for each measurement; just the file name differs.
        Write(root / "c" / "DATI" / (stem + tvx::Base36Extension(k)), curves);
      }
      Write(root / "c" / "DATI" / (stem + "&D"), index);
    }
    header.SetCount(tvx::MaxUsers);
    std::copy(header.bytes.begin(), header.bytes.end(), list.begin());
    Write(root / "a" / "USER.NME", list);
  }
  ~ClinicFolder() { fs::remove_all(root); }
  fs::path root;
};

void BM_CheckFullClinicFolder(benchmark::State& state) {
  static ClinicFolder folder;
  tvx::platform::FileSystem files((folder.root / "a").string());
  files.MapDrive('C', (folder.root / "c").string());
  for (auto _ : state) {
    const tvx::check::Report r = tvx::check::CheckFolder(files, {});
    // 25 users times 1,280 measurements gives the 32,000 expected here, so a check that skipped
    // files cannot pass for a fast one.
    if (!r.findings.empty() || !r.failures.empty() || r.measurements != 32000)
      state.SkipWithError("not clean");
    benchmark::DoNotOptimize(r.measurements);
  }
  state.counters["files"] = 32000;
}
BENCHMARK(BM_CheckFullClinicFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
