// The Range panel of the Misura menu: the two pick lists, the confirmation of a range top from
// 200 up, and the manometer scale that follows the range top.
#include <gtest/gtest.h>

#include <string>

#include "measure/manometer.h"
#include "measure/measure_menu.h"
#include "program/handlers.h"
#include "tests/results/screen_rig.h"

namespace tvx {
namespace {

using testing::ScreenRig;

std::string Downs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "key Down\n";
  return s;
}

struct Pick {
  bool upper;
  int row;
  std::string answer;  // the key at the confirmation, empty when none is asked
  uint16_t expected;
  uint64_t beeps;
};

TEST(RangeMenu, PicksAndTheConfirmationAbove200) {
  const Pick cases[] = {
      {true, 0, "key s", 270, 1},     {true, 1, "key S", 230, 1},   {true, 2, "key n", 160, 1},
      {true, 0, "key Enter", 160, 1}, {true, 1, "key Esc", 160, 1}, {true, 2, "key Space", 160, 1},
      {true, 3, "", 180, 0},          {true, 6, "", 120, 0},        {false, 0, "", 80, 0},
      {false, 6, "", 20, 0},          {false, 3, "", 50, 0},
  };
  for (const Pick& c : cases) {
    std::string script = "key r\n";
    if (!c.upper) script += "key Down\n";
    script += "key Enter\n" + Downs(c.row) + "key Enter\n";
    if (!c.answer.empty()) script += c.answer + "\n";
    script += "key Esc\nkey Esc\n";
    ScreenRig rig(kVga, script);
    ASSERT_TRUE(rig.Run(MeasureMenu)) << c.row;
    const uint16_t got = c.upper ? rig.p().measure.RangeUpper : rig.p().measure.RangeLower;
    EXPECT_EQ(got, c.expected) << (c.upper ? "upper row " : "lower row ") << c.row << " " << c.answer;
    EXPECT_EQ(rig.host->beepCount(), c.beeps) << c.row << " " << c.answer;
    EXPECT_FALSE(rig.p().menu.escape);
  }
}

TEST(RangeMenu, EscInAListChangesNothingAndAsksNothing) {
  for (const char* row : {"", "key Down\n"}) {
    ScreenRig rig(kVga, std::string("key r\n") + row + "key Enter\nkey Down\nkey Esc\nkey Esc\nkey Esc\n");
    ASSERT_TRUE(rig.Run(MeasureMenu));
    EXPECT_EQ(rig.p().measure.RangeUpper, 160);
    EXPECT_EQ(rig.p().measure.RangeLower, 50);
    EXPECT_EQ(rig.host->beepCount(), 0u);
  }
}

TEST(RangeMenu, PanelHighlightSurvivesAPick) {
  // After a pick the panel's own highlight is back on its row, 86 pixels wide: moving it leaves
  // the panel as it was drawn.
  ScreenRig plain(kVga, "key r\nkey Down\nkey Up\n");
  plain.Run(MeasureMenu);
  ScreenRig picked(kVga, "key r\nkey Enter\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Down\nkey Up\n");
  picked.Run(MeasureMenu);
  EXPECT_EQ(picked.p().measure.RangeUpper, 180);
  // The value cell differs (180 against 160); everything else of the panel is the same.
  EXPECT_TRUE(testing::SameArea(plain.fb(), picked.fb(), 450, 60, 120, 59));
  EXPECT_TRUE(testing::SameArea(plain.fb(), picked.fb(), 450, 88, 169, 31));
  EXPECT_EQ(picked.p().menu.current, 0);
}

// Leaving the panel draws the labels of the new scale (the top itself has none).
TEST(RangeMenu, LeavingRedrawsTheScaleLabels) {
  struct Case {
    std::string script;
    uint16_t top;
    uint16_t labels[10];
  } cases[] = {
      {"key r\nkey Enter\nkey Enter\nkey s\nkey Esc\n", 350, {315, 280, 245, 210, 175, 140, 105, 70, 35, 0}},
      {"key r\nkey Enter\n" + Downs(6) + "key Enter\nkey Esc\n",
       200,
       {180, 160, 140, 120, 100, 80, 60, 40, 20, 0}},
  };
  for (const Case& c : cases) {
    ScreenRig rig(kVga, c.script);
    EXPECT_FALSE(rig.Run(MeasureMenu));  // the script ends in the Misura menu
    EXPECT_EQ(rig.p().measure.ScaleTop, c.top);
    EXPECT_EQ(rig.p().measure.ScaleHeight, 300);
    // Origin (80, 48): the labels start at design (50, 7), 30 pixels apart.
    for (int k = 1; k <= 10; ++k) {
      EXPECT_TRUE(testing::ShowsNumber3(rig, c.labels[k - 1], 130, static_cast<int16_t>(69 + 30 * k)))
          << c.top << " label " << k;
    }
  }
}

TEST(ManometerScale, TopOfTheScaleByRangeTop) {
  const std::pair<uint16_t, uint16_t> cases[] = {{270, 350}, {230, 300}, {200, 250}, {180, 250},
                                                 {160, 250}, {140, 200}, {120, 200}};
  for (auto [range, top] : cases) EXPECT_EQ(ManometerScaleTop(range), top) << range;
  EXPECT_EQ(ManometerScaleHeight(5), 125);
  EXPECT_EQ(ManometerScaleHeight(12), 300);
}

TEST(PickLists, ValuesRowByRow) {
  const uint16_t upper[] = {270, 230, 200, 180, 160, 140, 120};
  const uint16_t lower[] = {80, 70, 60, 50, 40, 30, 20};
  for (uint16_t r = 0; r < 7; ++r) {
    EXPECT_EQ(UpperLimitOfRow(r), upper[r]);
    EXPECT_EQ(LowerLimitOfRow(r), lower[r]);
  }
}

}  // namespace
}  // namespace tvx
