// libFuzzer target over the script files that drive the programs without a user.
// Built and run by tests/fuzz.sh; inputs worth keeping go to tests/platform/regressions/script/.
#include "tests/platform/script_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tvx::testing::RunFuzzInput(tvx::testing::RunScriptOnBytes, data, size);
}
