// The inputs kept for the fuzz target of print streams, replayed on every test run.
#include <gtest/gtest.h>

#include "tests/print/print_stream_fuzz_body.h"

namespace tvx {
namespace {

TEST(PrintStreamFuzz, KeptInputsRunCleanly) {
  const auto kept = testing::KeptInputs("tests/print/regressions/print_stream");
  ASSERT_FALSE(kept.empty());
  for (const auto& in : kept) EXPECT_EQ(testing::RunPrintStreamOnBytes(in.bytes), "") << in.name;
}

}  // namespace
}  // namespace tvx
