// The inputs kept for the fuzz targets of USER.NME and the clinical table, replayed on every
// test run.
#include <gtest/gtest.h>

#include "tests/users/clinical_table_fuzz_body.h"
#include "tests/users/user_list_fuzz_body.h"

namespace tvx {
namespace {

TEST(UserListFuzz, KeptInputsRunCleanly) {
  const auto kept = testing::KeptInputs("tests/users/regressions/user_list");
  ASSERT_FALSE(kept.empty());
  for (const auto& in : kept) EXPECT_EQ(testing::RunUserListOnBytes(in.bytes), "") << in.name;
}

TEST(ClinicalTableFuzz, KeptInputsRunCleanly) {
  const auto kept = testing::KeptInputs("tests/users/regressions/clinical_table");
  ASSERT_FALSE(kept.empty());
  for (const auto& in : kept) EXPECT_EQ(testing::RunClinicalTableOnBytes(in.bytes), "") << in.name;
}

}  // namespace
}  // namespace tvx
