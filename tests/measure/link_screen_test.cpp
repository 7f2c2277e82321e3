// The acquisition's drawing: the live pressure column and the blinking phase label.
#include <gtest/gtest.h>

#include "measure/link.h"
#include "tests/measure/link_rig.h"

namespace tvx {
namespace {

using testing::LinkRig;

// The band height comes from both fields: the mode sets RowUnit and so the scale's pixel height,
// and scaleTop is the pressure at its top.
struct ColumnCase {
  uint8_t mode;
  uint16_t scaleTop;
};

class PressureColumn : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(PressureColumn, RisesAndFallsInXorBandsAgainstTheScale) {
  LinkRig rig;
  Program& p = rig.p();
  Screen& s = p.screen;
  s.SetDisplayMode(GetParam().mode);
  p.measure.ScaleTop = GetParam().scaleTop;
  p.measure.ScaleHeight = static_cast<uint16_t>(25 * s.RowUnit);
  platform::Framebuffer& fb = s.framebuffer();
  for (int y = 0; y < fb.height(); ++y)
    for (int x = 0; x < fb.width(); ++x) fb.at(x, y) = s.BackgroundColour;
  // Taken after the fill and before any band is drawn, so the last check can compare every pixel
  // and catch a band that was not undone.
  const std::vector<uint8_t> blank(fb.pixels(), fb.pixels() + fb.width() * fb.height());
  const int base = PressureColumnBase(s);
  EXPECT_EQ(base, 4 * s.RowUnit + 110 * s.RowUnit / 4);

  // Scans up the column's left edge from the row above the base to the first background pixel; an
  // empty column gives 0.
  auto columnTop = [&]() {
    int y = base - 1;
    while (y >= 0 && fb.at(kColumnX, y) != s.BackgroundColour) --y;
    return base - 1 - y;  // the lit height
  };
  // The 4 has to match the record's ZeroOffset passed to the updates below. On VGA, with RowUnit
  // 12, raw 137 gives 160 * 300 / 250 = 192 rows and raw 104 gives 144.
  auto h = [&](uint8_t raw) {
    return static_cast<int>(RawToMmHg(raw, 4)) * p.measure.ScaleHeight / p.measure.ScaleTop;
  };

  // The steps from here on build on each other: each update starts from the column the previous
  // one left on the screen.
  p.measure.link.livePressure = 137;  // 160 mmHg
  UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
  EXPECT_EQ(columnTop(), h(137));
  EXPECT_NE(fb.at(kColumnX + kColumnWidth - 1, base - 1), s.BackgroundColour);
  EXPECT_EQ(fb.at(kColumnX + kColumnWidth, base - 1), s.BackgroundColour);
  EXPECT_EQ(fb.at(kColumnX, base), s.BackgroundColour);
  // Later drawing would be XORed onto the screen if the update left its write mode behind.
  EXPECT_EQ(s.WriteMode, kReplace);

  // A move of one count is not shown and does not count as movement.
  p.measure.link.StallPeriods = 50;
  // The counter was preset to 50 so that an unwanted reset to 0 would show.
  p.measure.link.livePressure = 138;
  UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
  EXPECT_EQ(columnTop(), h(137));
  EXPECT_EQ(p.measure.link.StallPeriods, 50);

  p.measure.link.livePressure = 104;  // 120 mmHg
  UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
  EXPECT_EQ(columnTop(), h(104));
  EXPECT_TRUE(p.measure.link.falling);
  EXPECT_EQ(p.measure.link.StallPeriods, 0);

  // Down to the zero offset and below: the column is gone and the screen as it was.
  p.measure.link.livePressure = 2;
  // Raw 2 lies below the zero offset of 4, so the height has to stop at 0 and not go negative.
  UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
  EXPECT_EQ(std::vector<uint8_t>(fb.pixels(), fb.pixels() + fb.width() * fb.height()), blank);
}

INSTANTIATE_TEST_SUITE_P(Adapters, PressureColumn,
                         ::testing::Values(ColumnCase{kVga, 250}, ColumnCase{kCga, 200},
                                           ColumnCase{kEga, 350}, ColumnCase{kHercules, 300}));

TEST(PressureColumn, FullScaleOnVgaDoesNotOverflowSixteenBits) {
  LinkRig rig;
  Program& p = rig.p();
  p.measure.ScaleTop = 350;
  p.measure.ScaleHeight = 300;
  // The product 90000 would wrap to 24464 in 16 bits and give a height of 69, not 257.
  p.measure.link.livePressure = 254;  // 300 mmHg: 300 x 300 does not fit 16 bits
  UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
  EXPECT_EQ(p.measure.link.columnHeight, 300 * 300 / 350);
}

TEST(PhaseLabel, BlinksOnlyWhenTheTickAsksAndKeepsTheOuterFrame) {
  LinkRig rig;
  Program& p = rig.p();
  Screen& s = p.screen;
  LinkState& link = p.measure.link;
  const int y = 5 * s.RowUnit;
  link.phase = kStopPumping;
  link.BlinkOn = true;
  BlinkPhaseLabel(p.screen, p.measure.link);
  EXPECT_NE(s.framebuffer().at(kPhaseBoxX, y), 15) << "nothing until the tick asks";

  link.RedrawPending = true;
  BlinkPhaseLabel(p.screen, p.measure.link);
  EXPECT_FALSE(link.RedrawPending);
  EXPECT_EQ(s.framebuffer().at(kPhaseBoxX, y), 15);
  EXPECT_EQ(s.framebuffer().at(kPhaseBoxX - 1, y - 1), 15);
  // Counts white pixels over 18 character cells of 8 by 14; the low threshold shows that text is
  // there without fixing its glyphs.
  int lit = 0;
  for (int x = 280; x < 280 + 18 * 8; ++x)
    for (int r = 6 * s.RowUnit; r < 6 * s.RowUnit + 14; ++r) lit += s.framebuffer().at(x, r) == 15;
  EXPECT_GT(lit, 50) << "STOP POMPAGGIO is written";

  link.BlinkOn = false;
  // The previous call cleared the request, so the off phase needs a new one to be drawn.
  link.RedrawPending = true;
  BlinkPhaseLabel(p.screen, p.measure.link);
  EXPECT_EQ(s.framebuffer().at(kPhaseBoxX, y), s.BackgroundColour);
  EXPECT_EQ(s.framebuffer().at(kPhaseBoxX + 100, 6 * s.RowUnit + 5), s.BackgroundColour);
  EXPECT_EQ(s.framebuffer().at(kPhaseBoxX - 1, y - 1), 15) << "the outer frame stays";
}

}  // namespace
}  // namespace tvx
