// The inputs kept for the fuzz target of Measure.cfg, replayed on every test run.
#include <gtest/gtest.h>

#include "tests/setup/config_fuzz_body.h"

namespace tvx {
namespace {

TEST(ConfigFuzz, KeptInputsRunCleanly) {
  const auto kept = testing::KeptInputs("tests/setup/regressions/config");
  ASSERT_FALSE(kept.empty());
  for (const auto& in : kept) EXPECT_EQ(testing::RunConfigOnBytes(in.bytes), "") << in.name;
}

}  // namespace
}  // namespace tvx
