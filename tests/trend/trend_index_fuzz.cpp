// libFuzzer target over a user's trend index: the trend screen and a save into it.
// Built and run by tests/fuzz.sh; inputs worth keeping go to tests/trend/regressions/trend_index/.
#include "tests/trend/trend_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tvx::testing::RunFuzzInput(tvx::testing::RunTrendIndexOnBytes, data, size);
}
