// libFuzzer target over a measurement file recalled from the trend and shown as results.
// Built and run by tests/fuzz.sh; inputs worth keeping go to tests/trend/regressions/measurement_recall/.
#include "tests/trend/trend_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tvx::testing::RunFuzzInput(tvx::testing::RunMeasurementRecallOnBytes, data, size);
}
