// libFuzzer target over the measurement file reader and the whole analysis. Built by hand:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     tests/analysis/analysis_fuzz.cpp analysis/*.cpp users/measurement_file.cpp -o analysis_fuzz
//   ./analysis_fuzz -max_len=14508 CORPUS_DIR
// Inputs it finds go to tests/analysis/regressions/, which an ordinary test replays.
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
