// libFuzzer target over USER.NME: the lookup and list of measure, the deletion pass of deluser.
// Built and run by tests/fuzz.sh; inputs worth keeping go to tests/users/regressions/user_list/.
#include "tests/users/user_list_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tvx::testing::RunFuzzInput(tvx::testing::RunUserListOnBytes, data, size);
}
