/*
 * Checks how a comma-separated list of key=value entries becomes a UnitSettings. A good list fills
 * the fields, an empty one is accepted and leaves the defaults, and a bad one makes the parser
 * return false with a message that points to the fault.
 */
#include "unit/settings.h"

#include <gtest/gtest.h>

namespace tvx::unit {
namespace {

TEST(UnitSettings, ListSetsEveryKey) {
  UnitSettings s;
  std::string error;
  ASSERT_TRUE(
      ParseUnitSettings("sys=140,dia=95,hr=60,seed=9,peak=250,rate=2.5,zero=6,fault=unplug@12.5", &s, &error))
      << error;
  EXPECT_EQ(s.sys, 140);
  EXPECT_EQ(s.dia, 95);
  EXPECT_EQ(s.hr, 60);
  EXPECT_EQ(s.seed, 9u);
  EXPECT_EQ(s.peak, 250);
  EXPECT_DOUBLE_EQ(s.rate, 2.5);
  EXPECT_EQ(s.zero, 6);
  EXPECT_EQ(s.fault, Fault::Unplug);
  EXPECT_DOUBLE_EQ(s.unplugAfter, 12.5);

  UnitSettings d;
  ASSERT_TRUE(ParseUnitSettings("", &d, &error));
  EXPECT_EQ(d.sys, 120);
  EXPECT_EQ(d.dia, 80);
  EXPECT_EQ(d.hr, 72);
  EXPECT_EQ(d.fault, Fault::None);
}

TEST(UnitSettings, BadEntriesSayWhatIsWrong) {
  struct Case {
    const char* list;
    const char* mentions;
  };
  // Only a fragment of each message is compared. In "sys=100,dia=95" both values are acceptable
  // alone, but their gap of 5 is under the required 10, so the pair is refused.
  const Case cases[] = {
      {"pressure=3", "unknown key 'pressure'"},
      {"sys", "not key=value"},
      {"sys=abc", "sys=abc"},
      {"sys=12", "40 to 290"},
      {"hr=72.5", "hr=72.5"},
      {"rate=0", "rate=0"},
      {"rate=nan", "rate=nan"},
      {"fault=broken", "unplug@SECONDS"},
      {"fault=unplug@", "fault=unplug@"},
      {"fault=unplug@-3", "fault=unplug@-3"},
      {"seed=-1", "seed=-1"},
      {"sys=100,dia=95", "at least 10 below"},
      {"zero=", "zero="},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by an earlier entry cannot satisfy a later check.
    UnitSettings s;
    std::string error;
    EXPECT_FALSE(ParseUnitSettings(c.list, &s, &error)) << c.list;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.list << ": " << error;
  }
}

}  // namespace
}  // namespace tvx::unit
