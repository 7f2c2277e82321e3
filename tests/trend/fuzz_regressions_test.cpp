// The inputs kept for the fuzz targets of the trend index and the recalled measurement file,
// replayed on every test run.
#include <gtest/gtest.h>

#include "tests/trend/trend_fuzz_body.h"

namespace tvx {
namespace {

TEST(TrendIndexFuzz, KeptInputsRunCleanly) {
  const auto kept = testing::KeptInputs("tests/trend/regressions/trend_index");
  ASSERT_FALSE(kept.empty());
  for (const auto& in : kept) EXPECT_EQ(testing::RunTrendIndexOnBytes(in.bytes), "") << in.name;
}

TEST(MeasurementRecallFuzz, KeptInputsRunCleanly) {
  const auto kept = testing::KeptInputs("tests/trend/regressions/measurement_recall");
  ASSERT_FALSE(kept.empty());
  for (const auto& in : kept) EXPECT_EQ(testing::RunMeasurementRecallOnBytes(in.bytes), "") << in.name;
}

}  // namespace
}  // namespace tvx
