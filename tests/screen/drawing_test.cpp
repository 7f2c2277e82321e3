// Display modes, lines, frames, boxes, pixels, bitmaps and the two-colour fold.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/screen/screen_fixture.h"

namespace tvx::testing {
namespace {

using Pixel = std::pair<int, int>;

class DrawingTest : public ScreenTest {
 protected:
  std::set<Pixel> Lit() {
    std::set<Pixel> lit;
    for (int y = 0; y < fb().height(); ++y)
      for (int x = 0; x < fb().width(); ++x)
        if (At(x, y) != 0) lit.insert({x, y});
    return lit;
  }
};

TEST_F(DrawingTest, DisplayModesSetSizeRowUnitBackgroundAndLayout) {
  struct Case {
    uint8_t mode;
    int width, height;
    uint8_t rowUnit, background;
    bool two;
    Rect16 main, dialog, trend;
  };
  const Case cases[] = {
      {kHercules, 720, 348, 8, 0, true, {50, 10, 585, 330}, {100, 30, 530, 300}, {100, 40, 530, 280}},
      {kCga, 640, 200, 5, 0, true, {50, 10, 585, 189}, {100, 20, 530, 175}, {100, 20, 530, 175}},
      {kEga, 640, 350, 8, 9, false, {50, 10, 585, 330}, {100, 30, 530, 300}, {100, 40, 530, 280}},
      {kVga, 640, 480, 12, 9, false, {50, 10, 585, 467}, {100, 30, 530, 440}, {100, 60, 530, 380}},
  };
  auto same = [](Rect16 a, Rect16 b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  for (const Case& c : cases) {
    Start(c.mode);
    SCOPED_TRACE(int{c.mode});
    EXPECT_EQ(fb().width(), c.width);
    EXPECT_EQ(fb().height(), c.height);
    EXPECT_EQ(fb().twoColour(), c.two);
    EXPECT_EQ(s().twoColour(), c.two);
    EXPECT_EQ(s().DisplayMode, c.mode);
    EXPECT_EQ(s().RowUnit, c.rowUnit);
    EXPECT_EQ(s().BackgroundColour, c.background);
    EXPECT_EQ(s().ScreenRect.left, 0);
    EXPECT_EQ(s().ScreenRect.top, 0);
    EXPECT_EQ(s().ScreenRect.right, c.width - 1);
    EXPECT_EQ(s().ScreenRect.bottom, c.height - 1);
    EXPECT_TRUE(same(s().Layout.MainFrameRect, c.main));
    EXPECT_TRUE(same(s().Layout.DialogFrameRect, c.dialog));
    EXPECT_TRUE(same(s().Layout.TrendFrameRect, c.trend));
    EXPECT_EQ(CountNonZero(), 0);  // the mode switch clears the screen
  }
}

TEST_F(DrawingTest, NothingIsDrawnWithoutAGraphicsMode) {
  platform::Host& h = *host->host;
  h.screen().SetMode(0, 0, false);  // text mode
  s().DrawLine(0, 0, 100, 100);
  s().FillBox(0, 0, 640, 480);
  s().SetPixel(3, 3);
  uint8_t buffer[64];
  EXPECT_EQ(s().SaveScreenArea(0, 0, 7, 7, buffer, sizeof buffer), 0u);
  s().SetDisplayMode(7);  // not a display index: the mode stays as it was
  EXPECT_EQ(s().DisplayMode, kVga);
}

TEST_F(DrawingTest, LineWalkPaintsTheWrittenPixels) {
  struct Case {
    int16_t x0, y0, x1, y1;
    std::set<Pixel> pixels;
  };
  const Case cases[] = {
      {10, 10, 10, 10, {{10, 10}}},
      // Flat: the error term starts at half the major length and the minor axis steps only when
      // it goes below zero.
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      // Drawn from the right end: the end points are exchanged, so the same pixels.
      {4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      // Steep, walked from the left end (upwards here).
      {1, 0, 0, 4, {{0, 4}, {0, 3}, {0, 2}, {1, 1}, {1, 0}}},
      // Equal lengths: x is the major axis, a clean diagonal.
      {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
      // Vertical, either way round.
      {7, 5, 7, 2, {{7, 2}, {7, 3}, {7, 4}, {7, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
    Paint(0);
    s().CurrentColour = 15;
    s().DrawLine(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(Lit(), c.pixels);
  }
}

TEST_F(DrawingTest, LineStyleCountsFromTheFirstVisiblePixel) {
  s().CurrentColour = 15;
  s().LineStyle = 0x80;
  s().DrawLine(0, 5, 16, 5);  // 17 pixels: 0, 8 and 16
  EXPECT_EQ(Row(5, 0, 16), "#.......#.......#");

  Paint(0);
  s().DrawLine(20, 7, 10, 7);  // counted from x = 10 after the exchange
  EXPECT_EQ(Row(7, 10, 20), "#.......#..");

  Paint(0);
  s().LineStyle = 0x88;
  s().DrawLine(-4, 9, 11, 9);  // clipped first: the pattern starts at x = 0, not at x = -4
  EXPECT_EQ(Row(9, 0, 11), "#...#...#...");

  Paint(0);
  s().LineStyle = 0x55;
  s().DrawLine(630, 3, 645, 3);
  EXPECT_EQ(Row(3, 630, 639), ".#.#.#.#.#");
}

TEST_F(DrawingTest, ClippedLinesAreWalkedFromTheirIntersections) {
  // The intersection with the left edge is (0, 0) (8/9 truncated) and the clipped segment
  // (0, 0)-(1, 1) is walked on its own: (0, 0) is painted where the whole line's walk would
  // have reached (0, 1).
  s().CurrentColour = 15;
  s().DrawLine(-8, 0, 1, 1);
  EXPECT_EQ(Lit(), (std::set<Pixel>{{0, 0}, {1, 1}}));
  Paint(0);
  s().DrawLine(-10, -10, -1, 400);  // wholly outside
  s().DrawLine(100, 700, 900, 700);
  EXPECT_EQ(CountNonZero(), 0);
}

TEST_F(DrawingTest, XorFrameTogglesItsCornersTwice) {
  s().CurrentColour = 15;
  s().WriteMode = kXor;
  s().DrawFrame(10, 20, 5, 4);
  s().WriteMode = kReplace;
  EXPECT_EQ(Row(20, 10, 14), ".###.");
  EXPECT_EQ(Row(21, 10, 14), "#...#");
  EXPECT_EQ(Row(22, 10, 14), "#...#");
  EXPECT_EQ(Row(23, 10, 14), ".###.");

  Paint(0);
  s().DrawFrame(10, 20, 5, 4);
  EXPECT_EQ(Row(20, 10, 14), "#####");
  EXPECT_EQ(Row(23, 10, 14), "#####");
  EXPECT_EQ(CountNonZero(), 14);
}

TEST_F(DrawingTest, FillBoxCoversItsRectangleAndXorTwiceRestores) {
  Paint(9);
  s().CurrentColour = 11;
  s().FillBox(100, 50, 3, 2);
  EXPECT_EQ(At(100, 50), 11);
  EXPECT_EQ(At(102, 51), 11);
  EXPECT_EQ(At(103, 50), 9);
  EXPECT_EQ(At(100, 52), 9);
  const auto before = Pixels();
  s().CurrentColour = 7;
  s().WriteMode = kXor;
  s().FillBox(90, 40, 30, 30);
  EXPECT_EQ(At(100, 50), 11 ^ 7);
  EXPECT_EQ(At(90, 40), 9 ^ 7);
  s().FillBox(90, 40, 30, 30);
  EXPECT_EQ(Pixels(), before);
  // Clipped at the screen's edges.
  s().WriteMode = kReplace;
  s().CurrentColour = 15;
  s().FillBox(-5, -5, 10, 10);
  s().FillBox(635, 475, 100, 100);
  EXPECT_EQ(At(0, 0), 15);
  EXPECT_EQ(At(4, 4), 15);
  EXPECT_EQ(At(5, 4), 9);
  EXPECT_EQ(At(639, 479), 15);
}

TEST_F(DrawingTest, WriteModesCombineWithTheScreen) {
  const struct {
    uint8_t mode;
    uint8_t expected;
  } cases[] = {{kReplace, 0x6}, {kAnd, 0xA & 0x6}, {kOr, 0xA | 0x6}, {kXor, 0xA ^ 0x6}};
  for (const auto& c : cases) {
    fb().at(5, 5) = 0xA;
    s().CurrentColour = 0x6;
    s().WriteMode = c.mode;
    s().SetPixel(5, 5);
    EXPECT_EQ(At(5, 5), c.expected) << int{c.mode};
  }
}

TEST_F(DrawingTest, TwoColourModesFoldTheColour) {
  for (uint8_t mode : {kHercules, kCga}) {
    Start(mode);
    const struct {
      uint8_t colour;
      uint8_t pixel;
      uint8_t folded;
    } cases[] = {{9, 15, 0xFF}, {15, 15, 0xFF}, {7, 15, 0xFF}, {0, 0, 0x00}, {14, 0, 0x00}};
    for (const auto& c : cases) {
      fb().at(3, 3) = 15;
      fb().at(4, 3) = 0;
      s().CurrentColour = c.colour;
      s().DrawLine(3, 3, 4, 3);
      EXPECT_EQ(At(3, 3), c.pixel) << int{c.colour};
      EXPECT_EQ(At(4, 3), c.pixel) << int{c.colour};
      EXPECT_EQ(s().CurrentColour, c.folded);
    }
    // XOR with a dark colour changes nothing; with a lit one it toggles.
    fb().at(3, 3) = 15;
    s().WriteMode = kXor;
    s().CurrentColour = 14;
    s().FillBox(3, 3, 2, 1);
    EXPECT_EQ(At(3, 3), 15);
    EXPECT_EQ(At(4, 3), 0);
    s().CurrentColour = 7;
    s().FillBox(3, 3, 2, 1);
    EXPECT_EQ(At(3, 3), 0);
    EXPECT_EQ(At(4, 3), 15);
    s().WriteMode = kReplace;
  }
}

TEST_F(DrawingTest, BitmapPaintsSetBitsOnly) {
  Paint(9);
  const uint8_t bitmap[] = {0x81, 0x00, 0x40, 0x01};  // 16 x 2
  s().CurrentColour = 13;
  s().DrawBitmap(10, 10, 16, 2, bitmap);
  EXPECT_EQ(At(10, 10), 13);
  EXPECT_EQ(At(17, 10), 13);
  EXPECT_EQ(At(11, 10), 9);
  EXPECT_EQ(At(18, 10), 9);
  EXPECT_EQ(At(11, 11), 13);
  EXPECT_EQ(At(25, 11), 13);
  // Clipped at the right edge and at the top.
  const uint8_t block[] = {0xFF, 0xFF};
  s().DrawBitmap(636, -1, 8, 2, block);
  EXPECT_EQ(At(635, 0), 9);
  EXPECT_EQ(At(636, 0), 13);
  EXPECT_EQ(At(639, 0), 13);
}

}  // namespace
}  // namespace tvx::testing
