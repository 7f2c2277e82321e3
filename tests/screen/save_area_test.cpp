// Saved areas: size, byte layout per plane, the extra column and row, clipping, and the
// message box round trip.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "screen/widgets.h"
#include "tests/screen/screen_fixture.h"

namespace tvx::testing {
namespace {

class SaveAreaTest : public ScreenTest {
 protected:
  // A screen where every pixel has its own pattern of colours.
  void Scribble() {
    for (int y = 0; y < fb().height(); ++y)
      for (int x = 0; x < fb().width(); ++x) {
        const auto c = static_cast<uint8_t>((x * 7 + y * 13 + (x * y) % 5) & 15);
        fb().at(x, y) = fb().twoColour() ? static_cast<uint8_t>((c & 1) * 15) : c;
      }
  }
  std::vector<uint8_t> buffer = std::vector<uint8_t>(32768, 0xEE);
};

TEST_F(SaveAreaTest, SizeIsOnePixelWiderAndHigherAtAnyX) {
  for (int16_t x : std::initializer_list<int16_t>{0, 3, 7, 100, 201}) {
    EXPECT_EQ(s().SaveScreenArea(x, 20, 7, 13, buffer.data(), buffer.size()), 14u * 1u * 4u) << x;
    EXPECT_EQ(s().SaveScreenArea(x, 20, 8, 13, buffer.data(), buffer.size()), 14u * 2u * 4u) << x;
  }
  Start(kCga);
  EXPECT_EQ(s().SaveScreenArea(5, 20, 7, 13, buffer.data(), buffer.size()), 14u);
  EXPECT_EQ(s().SaveScreenArea(5, 20, 8, 13, buffer.data(), buffer.size()), 28u);
}

TEST_F(SaveAreaTest, RowsAreAlignedToTheAreaOnePlaneAfterAnother) {
  // Area x 13..21 (width 8: 9 pixels, 2 bytes a row), rows 40..42 (height 2).
  fb().at(13, 40) = 5;   // planes 0 and 2, row 0, byte 0, bit 7
  fb().at(21, 41) = 8;   // plane 3, row 1, byte 1, bit 7
  fb().at(22, 40) = 1;   // past the area: the last byte keeps the pixel that follows
  fb().at(14, 42) = 14;  // planes 1, 2, 3, row 2, byte 0, bit 6
  ASSERT_EQ(s().SaveScreenArea(13, 40, 8, 2, buffer.data(), buffer.size()), 2u * 3u * 4u);
  const std::vector<uint8_t> expected = {
      0x80, 0x40, 0x00, 0x00, 0x00, 0x00,  // plane 0 (blue)
      0x00, 0x00, 0x00, 0x00, 0x40, 0x00,  // plane 1 (green)
      0x80, 0x00, 0x00, 0x00, 0x40, 0x00,  // plane 2 (red)
      0x00, 0x00, 0x00, 0x80, 0x40, 0x00,  // plane 3 (intensity)
  };
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 24), expected);
  EXPECT_EQ(buffer[24], 0xEE);  // nothing written past the area's bytes

  Start(kHercules);
  fb().at(700, 300) = 15;
  fb().at(708, 301) = 15;
  ASSERT_EQ(s().SaveScreenArea(700, 300, 8, 1, buffer.data(), buffer.size()), 4u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4),
            (std::vector<uint8_t>{0x80, 0x00, 0x00, 0x80}));
}

TEST_F(SaveAreaTest, RestoreBringsBackTheExtraColumnAndRowAndNothingBeside) {
  for (uint8_t mode : {kHercules, kCga, kEga, kVga}) {
    Start(mode);
    Scribble();
    const auto original = Pixels();
    ASSERT_GT(s().SaveScreenArea(33, 17, 20, 9, buffer.data(), buffer.size()), 0u);
    Paint(fb().twoColour() ? 15 : 3);
    const uint8_t painted = At(0, 0);
    s().RestoreScreenArea(33, 17, 20, 9, buffer.data());
    for (int y = 15; y <= 28; ++y)
      for (int x = 30; x <= 60; ++x) {
        const bool inside = x >= 33 && x <= 53 && y >= 17 && y <= 26;
        const uint8_t want = inside ? original[static_cast<size_t>(y) * fb().width() + x] : painted;
        ASSERT_EQ(At(x, y), want) << int{mode} << " at " << x << "," << y;
      }
  }
}

TEST_F(SaveAreaTest, AreasAreClippedAndABufferTooSmallSavesNothing) {
  Scribble();
  // x 636..639 remain of 636..643: one byte a row.
  EXPECT_EQ(s().SaveScreenArea(636, 478, 7, 5, buffer.data(), buffer.size()), 1u * 2u * 4u);
  EXPECT_EQ(s().SaveScreenArea(640, 0, 7, 5, buffer.data(), buffer.size()), 0u);
  buffer.assign(buffer.size(), 0xEE);
  EXPECT_EQ(s().SaveScreenArea(0, 0, 7, 13, buffer.data(), 55), 0u);
  EXPECT_EQ(buffer[0], 0xEE);
  // The largest area the program saves, the help box on VGA, fits the shared buffer.
  EXPECT_EQ(
      s().SaveScreenArea(20, 40, 52 * 8, 9 * 14, s().SaveUnderBuffer.data(), s().SaveUnderBuffer.size()),
      26924u);
}

TEST_F(SaveAreaTest, MessageBoxLeavesTheScreenAsItWas) {
  for (uint8_t mode : {kCga, kVga}) {
    Start(mode);
    Scribble();
    const auto original = Pixels();
    const TextBlock block{12, 2, "Messaggio di&prova&"};
    s().PanelOrigin = {150, 60};
    SaveMessageBoxArea(s(), 2, 12);
    ShowMessageBox(s(), block, 2, 12);
    EXPECT_NE(Pixels(), original);
    RestoreMessageBoxArea(s(), 2, 12);
    EXPECT_EQ(Pixels(), original) << int{mode};
  }
}

}  // namespace
}  // namespace tvx::testing
