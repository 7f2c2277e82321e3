// The inputs kept for the fuzz target of script files, replayed on every test run.
#include <gtest/gtest.h>

#include "tests/platform/script_fuzz_body.h"

namespace tvx {
namespace {

TEST(ScriptFuzz, KeptInputsRunCleanly) {
  const auto kept = testing::KeptInputs("tests/platform/regressions/script");
  ASSERT_FALSE(kept.empty());
  for (const auto& in : kept) EXPECT_EQ(testing::RunScriptOnBytes(in.bytes), "") << in.name;
}

}  // namespace
}  // namespace tvx
