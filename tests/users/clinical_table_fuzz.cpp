// libFuzzer target over a patient's clinical table: the posting of a save and Registra.
// Built and run by tests/fuzz.sh; inputs worth keeping go to tests/users/regressions/clinical_table/.
#include "tests/users/clinical_table_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tvx::testing::RunFuzzInput(tvx::testing::RunClinicalTableOnBytes, data, size);
}
