// Link figures: the receive handler's cost per byte, a whole acquisition in program time, and
// long streaming runs against tensiovex-unit on a real pty (paced at 9,600 baud, and at stress
// rate) with frames lost, CPU share and the longest pass of the main loop.
//
//   link_bench --benchmark_filter=Pty        the pty runs (3 minutes paced, 20 s stress)
//   link_bench --benchmark_filter=-Pty       the quick ones
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "core/protocol.h"
#include "measure/acquisition.h"
#include "measure/link.h"
#include "platform/host_options.h"
#include "platform/timing.h"
#include "tests/measure/link_rig.h"
#include "tests/measure/unit_process.h"

namespace tvx {
namespace {

using testing::LinkRig;
using testing::UnitProcess;

void BM_ReceiveHandler(benchmark::State& state) {
  LinkRig rig;
  Program& p = rig.p();
  const uint8_t frame[9] = {0xFF, 120, 128, 127, 128, 129, 130, 128, 127};
  for (auto _ : state) {
    p.measure.link.recording = true;
    p.record.SampleCount = 0;
    p.record.PhonoCount = 0;
    for (int f = 0; f < 2900; ++f) {
      for (uint8_t b : frame) ReceiveHandler(p, b);
    }
    benchmark::DoNotOptimize(p.record.SampleCount);
  }
  state.SetBytesProcessed(state.iterations() * 2900 * 9);
}
BENCHMARK(BM_ReceiveHandler);

void BM_AcquisitionInProgramTime(benchmark::State& state) {
  for (auto _ : state) {
    LinkRig rig;
    benchmark::DoNotOptimize(RunAcquisition(rig.p()));
    state.counters["samples"] = static_cast<double>(rig.p().record.SampleCount);
    state.counters["program_s"] = static_cast<double>(rig.now()) / 1e6;
  }
}
BENCHMARK(BM_AcquisitionInProgramTime)->Unit(benchmark::kMillisecond);

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Opens the link to tensiovex-unit, streams for `seconds` through the passes of a phase loop,
// stops the stream and counts every frame: those the handler parsed and those left on the line.
void StreamOverPty(benchmark::State& state, bool stress) {
  if (!UnitProcess::Built()) {
    state.SkipWithError("tensiovex-unit is not built");
    return;
  }
  const double seconds = static_cast<double>(state.range(0));
  for (auto _ : state) {
    UnitProcess unit(stress ? std::vector<std::string>{"--stress"} : std::vector<std::string>{});
    const std::string pty = unit.Pty();
    LinkRig rig(std::make_unique<platform::RealClock>(),
                [&](platform::Clock& c) { return platform::MakeDeviceSerialPort(pty, c); });
    Program& p = rig.p();
    LinkState& link = p.measure.link;
    if (OpenDeviceLink(p) != LinkResult::Ok) {
      state.SkipWithError("no handshake");
      return;
    }
    platform::SerialPort& port = LinkPort(p);
    port.SetReceiveInterrupt(true);
    SendByte(p, protocol::kStartStreaming);

    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    double longestPass = 0;
    auto last = t0;
    for (;;) {
      p.host.Delay(platform::timing::kAcquisitionPass);
      UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
      BlinkPhaseLabel(p.screen, p.measure.link);
      PollAbortKey(p);
      const auto now = std::chrono::steady_clock::now();
      longestPass = std::max(longestPass, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      if (std::chrono::duration<double>(now - t0).count() >= seconds) break;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;

    SendByte(p, protocol::kStopStreaming);
    SendByte(p, protocol::kStopSuffix);
    p.host.Delay(200 * platform::timing::kMillisecond);
    port.SetReceiveInterrupt(false);
    CloseDeviceLink(p);
    uint32_t afterwards = 0;
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      while (port.DataReady()) afterwards += port.ReadData() == protocol::kFrameSync;
    }
    unit.Stop();
    const double sent = static_cast<double>(unit.FramesSent());
    const double got = link.framesReceived + afterwards;
    state.counters["frames_sent"] = sent;
    state.counters["frames_lost"] = sent - got;
    state.counters["frames_per_s"] = link.framesReceived / wall;
    state.counters["cpu_percent"] = 100 * cpu / wall;
    state.counters["longest_pass_ms"] = longestPass;
  }
}

void BM_PtyPaced(benchmark::State& state) { StreamOverPty(state, false); }
void BM_PtyStress(benchmark::State& state) { StreamOverPty(state, true); }
BENCHMARK(BM_PtyPaced)->Arg(20)->Arg(180)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PtyStress)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tvx

BENCHMARK_MAIN();
