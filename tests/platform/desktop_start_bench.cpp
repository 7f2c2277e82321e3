// From the desktop entry's command to the title screen: tensiovex started with no options in an
// account's home on an Xvfb of its own, timed until its window shows the title screen's blue.
// FirstStart is an account's very first start (the data folder is made); NextStart finds it.
// Usage: build/bench/desktop_start_bench (beside a built tensiovex).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/test_host.h"

// Last: the X headers define names that other headers use for their own.
#include "tests/platform/x_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The title screen's background at the middle of the picture (VGA light blue).
bool ShowsTitle(Display* d, unsigned long window) {
  const tvx::testing::Picture p = tvx::testing::PictureOfWindow(d, window);
  return p.w > 0 && p.at(p.w / 2, p.h * 3 / 5) == 0x5555FF;
}

// Seconds from the start of the command to the title screen; negative when it never came.
double TimeToTitle(tvx::testing::Server& x, const std::string& display, const fs::path& home) {
  const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "tensiovex").string();
  const std::string command = "cd '" + home.string() + "' && exec env -u TENSIOVEX_DATA -u XDG_CONFIG_HOME " +
                              "-u XDG_DATA_HOME HOME='" + home.string() + "' '" + program + "'";
  const auto start = Clock::now();
  tvx::testing::Child child({"/bin/sh", "-c", command}, display);
  unsigned long id = 0;
  while (Clock::now() - start < std::chrono::seconds(20)) {
    if (id == 0) id = x.FindWindow("Tensiovex");
    if (id != 0 && ShowsTitle(x.display(), id)) {
      return std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

void Run(benchmark::State& state, bool first) {
  tvx::testing::Xvfb server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb is not installed or did not start");
    return;
  }
  tvx::testing::Server x(server.display());
  tvx::testing::TestFolder root;
  int run = 0;
  if (!first) {
    fs::create_directories(root.path() / "home0");
    TimeToTitle(x, server.display(), root.path() / "home0");  // makes the data folder
  }
  for (auto _ : state) {
    const fs::path home = root.path() / ("home" + std::to_string(first ? run++ : 0));
    fs::create_directories(home);
    const double seconds = TimeToTitle(x, server.display(), home);
    if (seconds < 0) {
      state.SkipWithError("no title screen within 20 s");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_FirstStart(benchmark::State& state) { Run(state, true); }
void BM_NextStart(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_FirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NextStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
