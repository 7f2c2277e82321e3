// Real time of the whole title sequence on the virtual clock: the title screen, the four beats
// of the animation (80 pauses of DelayUnit), the version lines, the menus and the quit.
#include <benchmark/benchmark.h>

#include "frame/main_menu.h"
#include "frame/startup.h"
#include "tests/frame/menu_rig.h"

namespace {

void BM_TitleSequence(benchmark::State& state) {
  for (auto _ : state) {
    // The wait outlasts the animation, so all four beats run before Q and S end the menu.
    tvx::testing::MenuRig rig("wait 3300\nkey q\nkey s\n", {1991, 3, 5, 10, 0, 0},
                              static_cast<uint8_t>(state.range(0)));
    tvx::RunMainMenu(rig.p());
    benchmark::DoNotOptimize(rig.host->screen().at(0, 0));
  }
}
BENCHMARK(BM_TitleSequence)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
