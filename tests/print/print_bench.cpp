// A full VGA screen printed into memory, LaserJet and Epson LQ (the printer's own speed aside).
#include <benchmark/benchmark.h>

#include "print/print_drivers.h"
#include "print/printer_models.h"
#include "program/program.h"
#include "tests/test_host.h"

namespace {

void PrintJob(benchmark::State& state, uint8_t printer) {
  tvx::testing::ProgramRig t({}, std::nullopt);
  tvx::Program& p = t.p();
  p.screen.SetDisplayMode(tvx::kVga);
  p.config.printer = printer;
  tvx::platform::Framebuffer& fb = t.host->screen();
  for (int y = 0; y < fb.height(); ++y) {
    // The slant runs through all 16 colours, and its 9-pixel bands do not line up with 8-dot
    // bytes: x = 9, y = 7 gives colour 2.
    for (int x = 0; x < fb.width(); ++x) fb.at(x, y) = static_cast<uint8_t>((x / 9 + y / 7) % 16);
  }
  for (auto _ : state) {
    // Without this the buffer would grow with each iteration and the byte counter below would add
    // up all jobs; clearing also keeps the capacity, so later rounds do not time reallocation.
    t.printerPtr->bytes.clear();
    tvx::platform::Printer& port = p.host.printer();
    // The corners are inclusive: 0..639 by 0..479 is the whole 640 x 480 screen.
    const bool ok = tvx::PrinterModelOrFirst(printer).driver.Print(p.screen, port, 0, 0, 639, 479);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["bytes"] = static_cast<double>(t.printerPtr->bytes.size());
}

void BM_LaserJetVgaJob(benchmark::State& state) { PrintJob(state, tvx::kPrinterLaserJet); }
void BM_EpsonLqVgaJob(benchmark::State& state) { PrintJob(state, 2); }
BENCHMARK(BM_LaserJetVgaJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EpsonLqVgaJob)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
