// libFuzzer target over Measure.cfg as measure and setup read it.
// Built and run by tests/fuzz.sh; inputs worth keeping go to tests/setup/regressions/config/.
#include "tests/setup/config_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tvx::testing::RunFuzzInput(tvx::testing::RunConfigOnBytes, data, size);
}
