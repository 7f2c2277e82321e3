// libFuzzer target over the print-stream reader of tensiovex-print.
// Built and run by tests/fuzz.sh; inputs worth keeping go to tests/print/regressions/print_stream/.
#include "tests/print/print_stream_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tvx::testing::RunFuzzInput(tvx::testing::RunPrintStreamOnBytes, data, size);
}
