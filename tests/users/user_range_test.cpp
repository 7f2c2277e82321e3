/*
 * Each case stores a range in a new user entry and lets TakeUserRange carry it into the program's
 * measure settings, where both limits are read back.
 */
#include <gtest/gtest.h>

#include "tests/test_host.h"
#include "users/users.h"

namespace tvx {
namespace {

TEST(UserRange, ADamagedRangeGivesTheNewUserRange) {
  struct Case {
    uint16_t upper, lower, wantUpper, wantLower;
  };
  // {200, 7} comes back as 160/50: both limits are replaced together.
  const Case cases[] = {
      {270, 20, 270, 20}, {120, 80, 120, 80},   {180, 60, 180, 60},  // ranges the lists offer
      {0, 0, 160, 50},    {65535, 50, 160, 50}, {200, 7, 160, 50},  {275, 50, 160, 50},
  };
  testing::ProgramRig t({}, std::nullopt);
  Program& p = t.p();
  for (const Case& c : cases) {
    UserEntry e = MakeNewUserEntry("Rossi", "R1");
    e.SetRange(c.upper, c.lower);
    TakeUserRange(p, e);
    EXPECT_EQ(p.measure.RangeUpper, c.wantUpper) << c.upper << "/" << c.lower;
    EXPECT_EQ(p.measure.RangeLower, c.wantLower) << c.upper << "/" << c.lower;
  }
}

}  // namespace
}  // namespace tvx
