// The simulated unit on --com1 sim from run to run: without a seed every run measures another
// patient; a seed, or the same start of a headless clock, gives the same recording again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/startup.h"
#include "tests/frame/menu_rig.h"

namespace tvx {
namespace {

using testing::MenuRig;

// One whole measurement from the title screen (Misura, Start, the two pictures) on a run whose
// clock starts at `start`: the pulse wave it recorded (whether or not the analysis then found
// its pressures: a simulated patient, like a real one, now and then cannot be measured).
std::vector<uint8_t> FirstRecording(platform::DateTime start, const std::string& com1) {
  MenuRig rig("key Space\nkey m\nkey Enter\nkey Space\nkey Space\nwait 120000\n", start, 3, com1);
  EXPECT_EQ(rig.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded);
  const MeasurementRecord& r = rig.p().record;
  EXPECT_GT(r.SampleCount, 1000) << com1;
  return {r.PulseWave.begin(), r.PulseWave.begin() + r.SampleCount};
}

TEST(SimulatedUnitRuns, WithoutASeedEachRunMeasuresAnotherPatient) {
  const platform::DateTime monday{2026, 3, 2, 9, 0, 0};
  const platform::DateTime later{2026, 3, 2, 9, 7, 0};
  const std::vector<uint8_t> first = FirstRecording(monday, "sim");
  EXPECT_NE(FirstRecording(later, "sim"), first);
  // A headless script with a given clock is reproducible all the same.
  EXPECT_EQ(FirstRecording(monday, "sim"), first);
  // A given seed ignores the clock.
  EXPECT_EQ(FirstRecording(monday, "sim:seed=1"), FirstRecording(later, "sim:seed=1"));
}

}  // namespace
}  // namespace tvx
