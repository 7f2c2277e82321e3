// The cuff and pump pictures of the measurement screen and the two steps of Start, on the
// smallest and the largest adapter.
#include <gtest/gtest.h>

#include "measure/measure_menu.h"
#include "measure/pictures.h"
#include "program/handlers.h"
#include "screen/design.h"
#include "screen/widgets.h"
#include "tests/results/screen_rig.h"

namespace tvx {
namespace {

using testing::ScreenRig;

// True when the text drawn at (x, y) over a cleared cell row looks as on a fresh screen; `inset`
// leaves out the first row and column (a text drawn on a frame's top-left corner).
bool ShowsText(ScreenRig& rig, std::string_view text, int16_t x, int16_t y, int inset = 0) {
  ScreenRig ref(rig.s().DisplayMode);
  const auto width = static_cast<int16_t>(8 * (text.size() - 1));
  ClearArea(ref.s(), x, y, width, 14);
  DrawText(ref.s(), text, x, y);
  return testing::SameArea(rig.fb(), ref.fb(), x + inset, y + inset, width - inset, 14 - inset);
}

TEST(SmallPictures, FramesFromTheDesignHeightAndClearedExactly) {
  for (uint8_t mode : {kCga, kVga}) {
    ScreenRig rig(mode);
    DrawMeasureScreen(rig.p().screen, rig.p().measure);
    const int u = rig.u();
    const int top = 10 * u + 102 - 10;
    const int height = (40 * u + 2) / 4;
    for (int x0 : {450, 535}) {
      EXPECT_EQ(rig.Pixel(x0, top + height / 2), 15) << int(mode);
      EXPECT_EQ(rig.Pixel(x0 + 79, top + height / 2), 15) << int(mode);
      EXPECT_EQ(rig.Pixel(x0 + 40, top + height - 1), 15) << int(mode);
      EXPECT_NE(rig.Pixel(x0 + 40, top + height), 15) << int(mode);
    }
    // Inside the filled cuff, design (40, 14), and the pump's bulb, design (47, 15).
    const int oy = 10 * u + 102;
    EXPECT_EQ(rig.Pixel(450 + 40, oy + 14 * u / 4), 15) << int(mode);
    EXPECT_EQ(rig.Pixel(535 + 47, oy + 15 * u / 4 + 2), 15) << int(mode);
    // (On CGA the cuff's top reaches into the label's last rows.)
    if (mode == kVga) {
      EXPECT_TRUE(ShowsText(rig, "INVOLUCRO&", 450, static_cast<int16_t>(top), 1));
    }

    const platform::Framebuffer before = rig.fb();
    rig.s().PanelOrigin = Point{450, static_cast<int16_t>(oy)};
    ClearSmallPicture(rig.p().screen);
    EXPECT_EQ(rig.Count(rig.s().BackgroundColour, 450, top, 80, height), 80 * height) << int(mode);
    EXPECT_TRUE(testing::SameArea(before, rig.fb(), 535, top, 80, height));
    EXPECT_TRUE(testing::SameArea(before, rig.fb(), 450, top + height, 80, 1));
  }
}

TEST(StartSteps, CaptionsBecomeLabelsAndThePromptsMove) {
  for (uint8_t mode : {kCga, kVga}) {
    const int u = mode == kCga ? 5 : 12;
    const auto cuffY = static_cast<int16_t>(11 * u + 1);
    const auto pumpY = static_cast<int16_t>(26 * u - 9);
    {
      ScreenRig atCuff(mode, "key s\n");
      EXPECT_FALSE(atCuff.Run(MeasureMenu));
      EXPECT_TRUE(ShowsText(atCuff, "Involucro sul &", 321, cuffY)) << int(mode);
      EXPECT_TRUE(ShowsText(atCuff, "Premete un tasto&", 450, static_cast<int16_t>(14 * u + 13)));
      EXPECT_TRUE(ShowsText(atCuff, "Quando siete pronti&", 450, static_cast<int16_t>(14 * u + 27)));
      // The small cuff is gone, the small pump still there.
      const int top = 10 * u + 92;
      EXPECT_EQ(atCuff.Pixel(450, top + 5), atCuff.s().BackgroundColour);
      EXPECT_EQ(atCuff.Pixel(535, top + 5), 15);
    }
    ScreenRig atPump(mode, "key s\nkey Enter\n");
    EXPECT_FALSE(atPump.Run(MeasureMenu));
    EXPECT_TRUE(ShowsText(atPump, " INVOLUCRO    &", 321, cuffY)) << int(mode);
    EXPECT_TRUE(ShowsText(atPump, "Chiudi la valvola&", 281, pumpY)) << int(mode);
    EXPECT_TRUE(ShowsText(atPump, "Premete un tasto&", 450, static_cast<int16_t>(28 * u)));
    EXPECT_TRUE(ShowsText(atPump, "Quando siete pronti&", 450, static_cast<int16_t>(28 * u + 14)));
    EXPECT_EQ(atPump.Count(15, 450, 14 * u + 13, 161, 28), 0) << "the first prompt is cleared";
    ScreenRig ref(mode);
    DrawChar(ref.s(), 'c', 323, static_cast<int16_t>(26 * u + 7));
    int lit = 0;
    for (int y = 26 * u + 7; y < 26 * u + 21; ++y) {
      for (int x = 323; x < 331; ++x) {
        if (ref.Pixel(x, y) == 15) {
          ++lit;
          EXPECT_EQ(atPump.Pixel(x, y), 15);
        }
      }
    }
    EXPECT_GT(lit, 0);
    ScreenRig done(mode, "key s\nkey Enter\nkey Enter\nwait 20\n");
    done.Run(MeasureMenu);
    EXPECT_TRUE(ShowsText(done, "      POMPA        &", 281, pumpY)) << int(mode);
  }
}

}  // namespace
}  // namespace tvx
