// Speed of the drawing operations the screens lean on most: a full-screen FillBox on VGA and
// an 80-character DrawText line.
#include <benchmark/benchmark.h>

#include <string>

#include "screen/screen.h"
#include "screen/widgets.h"
#include "tests/test_host.h"

namespace {

// Times two drawing operations on a VGA screen that each benchmark builds before its timed loop.
// The host is declared before the screen because the screen is constructed from it.
struct VgaScreen {
  VgaScreen() : screen(*host.host) { screen.SetDisplayMode(tvx::kVga); }
  tvx::testing::TestHost host;
  tvx::Screen screen;
};

void BM_FillBoxFullScreenVga(benchmark::State& state) {
  VgaScreen v;
  // The argument is the write mode: one run for replace, one for XOR.
  v.screen.WriteMode = static_cast<uint8_t>(state.range(0));
  v.screen.CurrentColour = 7;
  for (auto _ : state) {
    v.screen.FillBox(0, 0, 640, 480);
    benchmark::DoNotOptimize(v.screen.framebuffer().pixels());
  }
}
BENCHMARK(BM_FillBoxFullScreenVga)->Arg(tvx::kReplace)->Arg(tvx::kXor)->Unit(benchmark::kMicrosecond);

void BM_DrawText80Characters(benchmark::State& state) {
  VgaScreen v;
  std::string line;
  for (int i = 0; i < 80; ++i) line += static_cast<char>('A' + i % 26);
  // The 80 cells of 8 pixels fill the 640-pixel line; & ends the text.
  line += '&';
  for (auto _ : state) {
    benchmark::DoNotOptimize(tvx::DrawText(v.screen, line, 0, 200));
  }
}
BENCHMARK(BM_DrawText80Characters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
