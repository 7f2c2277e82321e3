// The inputs the fuzzer found worth keeping, replayed on every test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/analysis/fuzz_body.h"

namespace tvx {
namespace {

TEST(FuzzRegressions, EveryKeptInputRunsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(TVX_SOURCE_DIR) / "tests/analysis/regressions";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(testing::RunAnalysisOnBytes(bytes), "") << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace tvx
