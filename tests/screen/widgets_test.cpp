// Text in the font, panels, menus, number fields, clock and date, title boxes, list rows and
// printing of raw bytes.
#include "screen/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "screen/font8x14.h"
#include "tests/screen/screen_fixture.h"

namespace tvx::testing {
namespace {

// Draws widgets on a headless screen and checks them through single pixels, glyph cells compared
// with the font, or copies of the whole screen taken before and after. Some widgets take part of
// their geometry from the screen object, such as the menu width or the panel origin, so the order
// of calls within a test matters. The cell helpers expect ink 15 on paper 9, which is why SetUp
// paints in 9; a test that calls Start again must repaint.
class WidgetsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Paint(9);
  }
  // True when the cell at (x, y) shows the glyph in `ink` over `paper`.
  bool CellShows(int x, int y, uint8_t code, uint8_t ink = 15, uint8_t paper = 9, int firstRow = 0) {
    for (int r = firstRow; r < 14; ++r)
      for (int j = 0; j < 8; ++j) {
        const bool set = (kFont8x14[code * 14 + r] & (0x80 >> j)) != 0;
        if (At(x + j, y + r) != (set ? ink : paper)) return false;
      }
    return true;
  }
  // The text the cells from x show, one character per 8 pixels ('?' for a cell no glyph fits).
  // Menu labels stand on their box's top border: their first row is not compared.
  std::string Cells(int x, int y, int n, int firstRow = 0) {
    // Codes 32 to 126 are tried in turn, so a cell in other colours comes back as ?, while an
    // untouched cell in 9 reads as a space.
    std::string out;
    for (int i = 0; i < n; ++i) {
      char found = '?';
      for (int c = 32; c < 127 && found == '?'; ++c)
        if (CellShows(x + 8 * i, y, static_cast<uint8_t>(c), 15, 9, firstRow)) found = static_cast<char>(c);
      out += found;
    }
    return out;
  }
};

TEST_F(WidgetsTest, FontKeepsTheProgramsOwnGlyphsAndTheCodePageLayout) {
  for (int r = 0; r < 14; ++r) EXPECT_EQ(kFont8x14[r], 0xFF);
  const uint8_t g253[] = {0, 0, 0, 0, 0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xF0, 0xE0, 0xC0, 0x80, 0x80};
  const uint8_t g254[] = {0, 0, 0, 0, 0xFF, 0xFF, 0x7E, 0x7E, 0x3C, 0x3C, 0x18, 0x18, 0x10, 0x10};
  const uint8_t g255[] = {0, 0, 0, 0, 0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x0F, 0x07, 0x03, 0x01, 0x01};
  for (int r = 0; r < 14; ++r) {
    EXPECT_EQ(kFont8x14[253 * 14 + r], g253[r]);
    EXPECT_EQ(kFont8x14[254 * 14 + r], g254[r]);
    EXPECT_EQ(kFont8x14[255 * 14 + r], g255[r]);
  }
  // "A" has the usual shape; the space is empty; the Italian accented letters sit at their code
  // page 437 places (an accent above a letter).
  const uint8_t a[] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6};
  for (int r = 0; r < 11; ++r) EXPECT_EQ(kFont8x14[0x41 * 14 + r], a[r]);
  for (int r = 0; r < 14; ++r) EXPECT_EQ(kFont8x14[0x20 * 14 + r], 0);
  for (uint8_t code : {0x85, 0x8A, 0x95, 0x97}) {
    EXPECT_NE(kFont8x14[code * 14 + 1], 0) << int{code};  // the grave accent
    EXPECT_EQ(kFont8x14[code * 14 + 4], 0) << int{code};  // a gap, then the letter
  }
}

TEST_F(WidgetsTest, DrawTextRules) {
  // The | is counted but shows as an empty cell, and the & ends the text uncounted: A, | and B
  // make 3.
  EXPECT_EQ(DrawText(s(), "A|B&rest", 100, 50), 3u);
  EXPECT_EQ(Cells(100, 50, 3), "A B");
  EXPECT_EQ(Cells(124, 50, 1), " ");  // nothing after the "&"
  EXPECT_EQ(s().CurrentColour, 15);

  Paint(9);
  const auto blank = Pixels();
  EXPECT_EQ(DrawText(s(), "&", 100, 50), 0u);
  EXPECT_EQ(Pixels(), blank);

  // Carriage return and line feed draw no cell: they only move to x = 0 and 16 rows down.
  Paint(9);
  // The count of six includes both control characters. Carriage return keeps y, so C lands at (0,
  // 20); line feed keeps x, so D lands at (8, 36).
  EXPECT_EQ(DrawText(s(), "AB\rC\nD&", 200, 20), 6u);
  EXPECT_EQ(Cells(200, 20, 2), "AB");
  EXPECT_EQ(Cells(0, 20, 1), "C");
  EXPECT_EQ(Cells(8, 36, 1), "D");
  EXPECT_EQ(TextWidth("Utente&"), 48);
  EXPECT_EQ(TextWidth("&"), 0);
}

TEST_F(WidgetsTest, CharacterCells) {
  // The x given is the right-hand end of the cell and the result is its left: 308 gives 300, while
  // 4 gives 0 rather than -4.
  EXPECT_EQ(EraseCharCell(s(), 4, 30), 0);  // the cell at x = 0, in the background colour
  s().CurrentColour = 15;
  DrawChar(s(), 'Z', 300, 30);
  s().CurrentColour = 13;
  EXPECT_EQ(EraseCharCell(s(), 308, 30), 300);
  EXPECT_TRUE(CellShows(300, 30, ' '));
  EXPECT_EQ(s().CurrentColour, 13);

  Paint(0);
  s().CurrentColour = 11;
  DrawWideChar(s(), 'M', 40, 40);
  for (int r = 0; r < 14; ++r)
    for (int j = 0; j < 16; ++j) {
      const bool set = (kFont8x14['M' * 14 + r] & (0x80 >> (j / 2))) != 0;
      ASSERT_EQ(At(40 + j, 40 + r), set ? 11 : 0) << r << "," << j;
    }
}

TEST_F(WidgetsTest, MenuOfSixLabelsCentredOn50) {
  const MenuBar menu{6, "Utente  &Misura  &Salva   &Trend   &Registra&Q-Uscita&"};
  // Each label is 8 characters and its &, so itemChars is 9 and the width 9 x 8 = 72; the left
  // edge is 50 - 36 = 14. The result, 5, is one less than the number of labels.
  EXPECT_EQ(DrawMenu(s(), menu, 50, 100), 5);
  EXPECT_EQ(s().Menu.left, 14);
  EXPECT_EQ(s().Menu.top, 100);
  EXPECT_EQ(s().Menu.itemWidth, 72);
  EXPECT_EQ(s().Menu.itemChars, 9);
  // Left border at 14, right at 85; boxes 14 apart share their border lines.
  for (int k = 0; k <= 6; ++k) {
    EXPECT_EQ(At(14, 100 + 14 * k), 15);
    EXPECT_EQ(At(50, 100 + 14 * k), 15) << k;
    EXPECT_EQ(At(85, 100 + 14 * k), 15);
  }
  EXPECT_EQ(At(13, 107), 9);
  EXPECT_EQ(At(86, 107), 9);
  EXPECT_EQ(At(84, 107), 9);
  EXPECT_EQ(At(50, 100 + 14 * 6 + 1), 9);
  EXPECT_EQ(Cells(18, 100, 8, 1), "Utente  ");
  EXPECT_EQ(Cells(18, 170, 8, 1), "Q-Uscita");

  const auto before = Pixels();
  HighlightMenuItem(s(), 2);
  // Item 2 has its borders at y 128 and 142; the XOR bar fills what lies between them, x 15 to 84
  // and y 129 to 141.
  EXPECT_EQ(At(15, 129), 9 ^ 7);
  EXPECT_EQ(At(84, 141), 9 ^ 7);
  EXPECT_EQ(At(14, 129), 15);  // the border stays
  EXPECT_EQ(At(50, 128), 15);
  EXPECT_EQ(At(50, 142), 15);
  EXPECT_EQ(s().WriteMode, kReplace);
  HighlightMenuItem(s(), 2);
  EXPECT_EQ(Pixels(), before);

  HighlightMenuCell(s(), 0, 40);
  // The width passed replaces the menu's 72 in the shared state. The bar now ends at 14 + 40 - 2 =
  // 52.
  EXPECT_EQ(s().Menu.itemWidth, 40);
  EXPECT_EQ(At(15, 101), 9 ^ 7);
  EXPECT_EQ(At(52, 101), 9 ^ 7);
  EXPECT_EQ(At(53, 101), 9);
}

TEST_F(WidgetsTest, InactiveMenuAndTitleBox) {
  // DrawMenuInactive is given a centre but no width, so the state must hold one first; 72 around
  // 50 spans x 14 to 85.
  s().Menu.itemWidth = 72;
  DrawMenuInactive(s(), 50, 100, 2);
  EXPECT_EQ(At(14, 110), 0);
  EXPECT_EQ(At(49, 110), 0);
  EXPECT_EQ(At(50, 110), 15);
  EXPECT_EQ(At(51, 110), 9);
  EXPECT_EQ(At(52, 110), 15);
  EXPECT_EQ(At(85, 110), 9);
  EXPECT_EQ(At(50, 130), 15);  // the double line runs to top + 15 x 2 = 130
  EXPECT_EQ(At(50, 131), 9);

  Paint(9);
  DrawTitleBox(s(), "Trend&", 100, 40);
  // Five characters and 8 pixels on each side make 5 x 8 + 16 = 56, so the frame ends at x 155.
  EXPECT_EQ(s().TitleBoxWidth, 56);
  EXPECT_EQ(At(100, 32), 15);
  EXPECT_EQ(At(155, 47), 15);
  EXPECT_EQ(At(156, 47), 9);
  EXPECT_EQ(Cells(108, 33, 5), "Trend");
  Paint(9);
  // No text is passed here: the width of 56 comes from the box drawn before, so that call has to
  // come first.
  DrawTitleBoxInactive(s(), 100, 40);
  EXPECT_EQ(At(100, 32), 0);
  EXPECT_EQ(At(155, 39), 0);
  EXPECT_EQ(At(155, 42), 9);
  EXPECT_EQ(At(99, 40), 9);
  EXPECT_EQ(At(100, 40), 15);
  EXPECT_EQ(At(156, 40), 15);
  EXPECT_EQ(At(157, 40), 9);
  EXPECT_EQ(At(156, 41), 15);
  EXPECT_EQ(At(157, 41), 9);
}

TEST_F(WidgetsTest, NumberFields) {
  // A hundreds digit of 0 is blanked, but the tens digit is drawn even when it is 0, so 5 shows as
  // a blank and 05.
  const struct {
    uint16_t value;
    const char* shown;
  } cases[] = {{270, "270"}, {80, " 80"}, {5, " 05"}, {506, "506"}, {0, " 00"}};
  for (const auto& c : cases) {
    DrawNumber3(s(), c.value, 200, 60);
    EXPECT_EQ(Cells(200, 60, 3), c.shown) << c.value;
  }

  Paint(9);
  DrawNumber(s(), 0, 10, 10);
  // Unlike DrawNumber3, this starts at the left with no leading zeros or blanks, so the second
  // cell stays empty.
  EXPECT_EQ(Cells(10, 10, 2), "0 ");
  s().CurrentColour = 15;
  DrawNumber(s(), 1280, 10, 40);
  EXPECT_EQ(Cells(10, 40, 5), "1280 ");
  DrawNumber(s(), 32767, 10, 70);
  EXPECT_EQ(Cells(10, 70, 5), "32767");
  const Digits5 d = DecimalDigits5(907);
  EXPECT_EQ(std::string(d.d, 5), "00907");
  // tens is the whole quotient, not a single digit: 255 / 10 is 25, remainder 5.
  EXPECT_EQ(SplitTens(255).tens, 25);
  EXPECT_EQ(SplitTens(255).units, 5);

  Paint(9);
  DrawTwoDigitsBlank(s(), 0, 7, 300, 100);
  EXPECT_EQ(Cells(300, 100, 2), " 7");
  DrawTwoDigits(s(), 0, 7, 300, 130);
  EXPECT_EQ(Cells(300, 130, 2), "07");

  // Wide digits: 16 pixels a digit.
  Paint(9);
  DrawWideNumber3(s(), 80, 400, 200);
  for (int r = 0; r < 14; ++r) {
    for (int j = 0; j < 16; ++j) {
      ASSERT_EQ(At(400 + j, 200 + r), 9) << "blank hundreds";
      ASSERT_EQ(At(416 + j, 200 + r) == 15, (kFont8x14['8' * 14 + r] & (0x80 >> (j / 2))) != 0);
      ASSERT_EQ(At(432 + j, 200 + r) == 15, (kFont8x14['0' * 14 + r] & (0x80 >> (j / 2))) != 0);
    }
  }
}

TEST_F(WidgetsTest, ClockAndDate) {
  // The start time is fixed when the host is built, so each case needs its own Start. Seconds are
  // not shown: 23:59:30 reads 23:59.
  for (auto [start, clock, date] :
       {std::tuple{platform::DateTime{1991, 3, 5, 10, 7, 0}, "10:07", "03/05/91"},
        std::tuple{platform::DateTime{2003, 12, 31, 23, 59, 30}, "23:59", "12/31/03"}}) {
    Start(kVga, "", start);
    Paint(9);
    DrawClock(s(), ClockPos);
    DrawDate(s(), DatePos);
    EXPECT_EQ(Cells(558, 3, 5), clock);
    EXPECT_EQ(Cells(468, 3, 8), date);
    EXPECT_EQ(At(550, 2), 15);  // the panels' frames
    EXPECT_EQ(At(605, 17), 15);
    EXPECT_EQ(At(460, 17), 15);
    EXPECT_EQ(At(539, 17), 15);
  }
}

TEST_F(WidgetsTest, PanelsAndListRows) {
  Paint(0);
  DrawPanel(s(), 20, 20, 10, 5);
  EXPECT_EQ(Row(20, 19, 30), ".##########.");
  EXPECT_EQ(At(20, 22), 15);
  EXPECT_EQ(At(21, 22), 9);
  EXPECT_EQ(At(28, 22), 9);
  EXPECT_EQ(At(29, 22), 15);
  EXPECT_EQ(At(30, 22), 0);
  EXPECT_EQ(s().CurrentColour, 15);
  // ClearArea covers the border too and, unlike EraseCharCell, leaves its own colour as the
  // current one.
  ClearArea(s(), 20, 20, 10, 5);
  EXPECT_EQ(At(20, 20), 9);
  EXPECT_EQ(s().CurrentColour, 9);
  Paint(0);
  DrawOutline(s(), 20, 20, 10, 5);
  EXPECT_EQ(At(21, 22), 0);
  EXPECT_EQ(At(29, 22), 15);

  Paint(9);
  // HighlightListRow takes its place from this origin; row 3 then covers x 108 to 505 and y 88 to
  // 101.
  s().PanelOrigin = {100, 50};
  HighlightListRow(s(), 3);
  EXPECT_EQ(At(108, 88), 9 ^ 7);
  EXPECT_EQ(At(505, 101), 9 ^ 7);
  EXPECT_EQ(At(506, 101), 9);
  EXPECT_EQ(At(108, 102), 9);
  HighlightListRow(s(), 3);
  EXPECT_EQ(At(108, 88), 9);
  EXPECT_EQ(At(505, 101), 9);

  DrawFieldText(s(), "Rossi&", 50, 300, 80);
  EXPECT_EQ(Cells(50, 300, 6), "Rossi ");
}

TEST_F(WidgetsTest, PrintBytesSendsEachByteAfterInitialising) {
  // The closing zero is data, not a terminator: the length passed decides how much is sent, and
  // all six bytes make one job.
  const uint8_t bytes[] = {0x1B, '@', 'A', 0x0D, 0x0A, 0x00};
  PrintBytes(s(), bytes, sizeof bytes);
  EXPECT_EQ(host->printerPtr->bytes, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
  EXPECT_EQ(host->printerPtr->jobs, 1);
  Beep(s());
  EXPECT_EQ(host->host->beepCount(), 1u);
  EXPECT_NE(host->events.str().find("beep"), std::string::npos);
}

TEST_F(WidgetsTest, ShowMessageWaitsForAKeyThenRestores) {
  // The key has to be in the script when the host is built. The single Space answers the first
  // message and leaves none for the second.
  Start(kEga, "key Space\n");
  Paint(9);
  const auto before = Pixels();
  ShowMessage(s(), {120, 80}, TextBlock{16, 1, "Premete un tasto&"});
  EXPECT_EQ(s().PanelOrigin.x, 120);
  EXPECT_EQ(Pixels(), before);
  // Without a key the script runs out while the box waits.
  EXPECT_THROW(ShowMessage(s(), {120, 80}, TextBlock{16, 1, "Premete un tasto&"}), platform::HostExit);
}

}  // namespace
}  // namespace tvx::testing
