// The whole run of `tensiovex-export trend CODE --csv` over a patient at the 1,280-measurement
// limit, with the names as the program writes them and with every name in small letters, as files
// copied from a FAT disk come: finding a name in another case must not cost a reading of the whole
// folder per file. The folder is made where the benchmark runs (TVX_BENCH_DIR overrides it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "tests/users/patient_files.h"
#include "users/storage.h"

namespace {

namespace fs = std::filesystem;
using tvx::testing::FolderProgram;
using tvx::testing::TestFolder;

struct Folders {
  Folders() {
    const char* where = std::getenv("TVX_BENCH_DIR");
    root = fs::absolute(where != nullptr ? where : ".") / ("tvx-export-bench-" + std::to_string(::getpid()));
    upper = root / "upper";
    lower = root / "lower";
    fs::remove_all(root);
    fs::create_directories(upper);
    fs::create_directories(lower);
    {
      TestFolder folder(upper.string());
      tvx::testing::WriteBytes(upper / "PATIENT.TAB", std::vector<uint8_t>(5000, ' '));
      {
        tvx::platform::FileSystem files(upper.string());
        tvx::testing::WriteUserList(files, {"AB"}, 1);
      }
      std::string script;
      for (int k = 0; k < tvx::MaxMeasurements; ++k) script += "key s\n";
      FolderProgram f(folder, script);
      for (int k = 0; k < tvx::MaxMeasurements; ++k) {
        f.p().users.CurrentUserNumber = 1;
        tvx::testing::SeededMeasurement(f.p(), static_cast<uint8_t>(k));
        f.Run(tvx::RunSave);
      }
    }
    for (const fs::directory_entry& e : fs::directory_iterator(upper)) {
      std::string name = e.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      fs::copy_file(e.path(), lower / name);
    }
  }
  ~Folders() { fs::remove_all(root); }
  fs::path root;
  fs::path upper;
  fs::path lower;
};

const Folders& TheFolders() {
  static const Folders folders;
  return folders;
}

// One run of the tool with its output thrown away; its exit status.
int Export(const fs::path& folder) {
  const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "tensiovex-export";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(tool.c_str(), tool.c_str(), "--workdir", folder.c_str(), "trend", "AB", "--csv", nullptr);
    ::_exit(127);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void ExportRun(benchmark::State& state, const fs::path& folder) {
  for (auto _ : state) {
    if (Export(folder) != 0) state.SkipWithError("the export failed");
  }
}
void BM_ExportCsvUpperCaseNames(benchmark::State& state) { ExportRun(state, TheFolders().upper); }
void BM_ExportCsvLowerCaseNames(benchmark::State& state) { ExportRun(state, TheFolders().lower); }
BENCHMARK(BM_ExportCsvUpperCaseNames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ExportCsvLowerCaseNames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
