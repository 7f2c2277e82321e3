// libFuzzer target over the measurement file reader and the whole analysis. Built and run by
// tests/fuzz.sh; inputs it finds go to tests/analysis/regressions/, which an ordinary test replays.
#include <cstdio>
#include <cstdlib>

#include "tests/analysis/fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = tvx::testing::RunAnalysisOnBytes({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
