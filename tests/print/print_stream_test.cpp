/*
 * Feeds small hand-made streams to ReadPrintStream and checks the pages that come out: dots from
 * Epson passes and PCL rows, lines from plain text. Positions and resolutions are checked as well
 * as single dots. Streams that break off or ask for too large a page must return false, in most
 * cases with a telling word in the error. One test passes the pages on to PaginateText, which
 * splits long text over sheets.
 */
#include "formats/print_stream.h"

#include <gtest/gtest.h>

#include "print/print_drivers.h"
#include "tests/test_host.h"

namespace tvx {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

// The top bit of a column byte is its upper dot: 0x80 in column 0 inks row 0, and 0x01 in column 1
// inks row 7. In the second pass 0x40 is the second dot down, so it lands in row 8 + 1 = 9.
TEST(PrintStream, EpsonPassesStackEightDotRows) {
  // Two passes of 3 columns on an FX: the second pass starts 8 dots lower.
  const auto s = Bytes({0x1B, 'A', 8, 0x1B, '*', 6,    3,    0,    0x80, 0x01, 0xFF, 0x0A, 0x0D,
                        0x1B, '*', 6, 3,    0,   0x00, 0x40, 0x00, 0x0A, 0x0D, 0x1B, '0'});
  std::vector<PrintedPage> pages;
  std::string error;
  ASSERT_TRUE(ReadPrintStream(s, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  const PrintedPage& p = pages[0];
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 16);
  EXPECT_TRUE(p.dot(0, 0));
  EXPECT_FALSE(p.dot(0, 1));
  EXPECT_TRUE(p.dot(1, 7));
  for (int y = 0; y < 8; ++y) EXPECT_TRUE(p.dot(2, y));
  EXPECT_TRUE(p.dot(1, 9));
  EXPECT_DOUBLE_EQ(p.dpiX, 90);
  EXPECT_DOUBLE_EQ(p.dpiY, 72);
}

TEST(PrintStream, PclRowsArePlacedAtTheCursorAndEndWithTheFormFeed) {
  std::string s = "\x1B*p300x400Y\x1B*t100R\x1B*r1A\x1B*b2W";
  s += std::string("\xC0\x01", 2);
  s += "\x1B*b2W";
  // The explicit length is needed because the data begins with a zero byte, at which a plain C
  // string would end. The set bit opens the second byte, so it is dot 8 of the row.
  s += std::string("\x00\x80", 2);
  s += "\x1B*rB\x0C";
  std::vector<PrintedPage> pages;
  std::string error;
  ASSERT_TRUE(ReadPrintStream(std::vector<uint8_t>(s.begin(), s.end()), &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  const PrintedPage& p = pages[0];
  EXPECT_EQ(p.width, 16);
  EXPECT_EQ(p.height, 2);
  EXPECT_TRUE(p.dot(0, 0) && p.dot(1, 0) && p.dot(15, 0) && p.dot(8, 1));
  EXPECT_FALSE(p.dot(2, 0) || p.dot(0, 1));
  // The cursor counts in 1/300 inch whatever the raster resolution: 300 gives 1 inch and 400 gives
  // 4/3, although the dots are set to 100 per inch.
  EXPECT_DOUBLE_EQ(p.leftInches, 1.0);
  EXPECT_NEAR(p.topInches, 4.0 / 3.0, 1e-9);
}

TEST(PrintStream, ALowerCaseFinalLetterDoesNotSwallowTheNextCommand) {
  // The LaserJet driver ends its cursor command with a lower-case "y": the resolution command
  // right behind it must still be read as its own.
  std::string s = "\x1B*p300x400y\x1B*t75R\x1B*r1A\x1B*b1W";
  s += std::string("\x80", 1);
  s += "\x1B*rB\x0C";
  std::vector<PrintedPage> pages;
  std::string error;
  ASSERT_TRUE(ReadPrintStream(std::vector<uint8_t>(s.begin(), s.end()), &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].kind, PrintedPage::Kind::Dots);
  // Reading 75 here shows that the resolution command was not lost. The position below equals that
  // of the test at 100 dots per inch, as the cursor has its own unit.
  EXPECT_DOUBLE_EQ(pages[0].dpiX, 75);
  EXPECT_DOUBLE_EQ(pages[0].dpiY, 75);
  EXPECT_DOUBLE_EQ(pages[0].leftInches, 1.0);
  EXPECT_NEAR(pages[0].topInches, 4.0 / 3.0, 1e-9);
  EXPECT_TRUE(pages[0].dot(0, 0));
}

TEST(PrintStream, TextLongerThanASheetGoesOnOverTheNext) {
  // 68 lines, as long as the clinical table: 60 on the first sheet and 8 on the second, none lost.
  std::string text;
  for (int i = 1; i <= 68; ++i) text += "riga " + std::to_string(i) + "\r\n";
  std::vector<PrintedPage> pages;
  std::string error;
  ASSERT_TRUE(ReadPrintStream(std::vector<uint8_t>(text.begin(), text.end()), &pages, &error));
  pages.push_back(PrintedPage{});  // a page of dots stays as it is
  const std::vector<PrintedPage> sheets = PaginateText(pages, 60);
  ASSERT_EQ(sheets.size(), 3u);
  ASSERT_EQ(sheets[0].lines.size(), 60u);
  ASSERT_EQ(sheets[1].lines.size(), 8u);
  EXPECT_EQ(sheets[0].lines.front(), "riga 1");
  EXPECT_EQ(sheets[1].lines.front(), "riga 61");
  EXPECT_EQ(sheets[1].lines.back(), "riga 68");
  EXPECT_EQ(sheets[1].kind, PrintedPage::Kind::Text);
  EXPECT_EQ(sheets[2].kind, PrintedPage::Kind::Dots);
}

TEST(PrintStream, TextPrintedAfterAScreenIsReadAsTextAgain) {
  // One print file receives every job: a screen on the FX, then the clinical table.
  auto s = Bytes({0x1B, 'A', 8, 0x1B, '*', 6, 2, 0, 0x80, 0x01, 0x0A, 0x0D, 0x1B, '0'});
  // Only the Epson end sequence stands between the two jobs, with no form feed, so the reader
  // itself has to start a new page when text follows dots.
  const std::string text = "Nome: Rossi\r\nPressione\r\n";
  s.insert(s.end(), text.begin(), text.end());
  std::vector<PrintedPage> pages;
  std::string error;
  ASSERT_TRUE(ReadPrintStream(s, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].kind, PrintedPage::Kind::Dots);
  EXPECT_TRUE(pages[0].dot(0, 0) && pages[0].dot(1, 7));
  EXPECT_EQ(pages[1].kind, PrintedPage::Kind::Text);
  EXPECT_EQ(pages[1].lines, (std::vector<std::string>{"Nome: Rossi", "Pressione"}));
}

TEST(PrintStream, PlainTextBecomesLinesAndTruncatedCommandsAreRefused) {
  const std::string text = "Nome: Rossi\r\nPressione\r\n";
  std::vector<PrintedPage> pages;
  std::string error;
  ASSERT_TRUE(ReadPrintStream(std::vector<uint8_t>(text.begin(), text.end()), &pages, &error));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].kind, PrintedPage::Kind::Text);
  EXPECT_EQ(pages[0].lines, (std::vector<std::string>{"Nome: Rossi", "Pressione"}));

  pages.clear();
  // The header announces 100 columns but only two bytes follow.
  EXPECT_FALSE(ReadPrintStream(Bytes({0x1B, '*', 6, 100, 0, 1, 2}), &pages, &error));
  EXPECT_NE(error.find("ends inside"), std::string::npos);
}

TEST(PrintStream, AStreamThatWouldDrawAnEndlessPageIsRefused) {
  // A million line feeds of 255/72 inch, then an image: a page some 3,500 km long.
  std::vector<uint8_t> s = Bytes({0x1B, 'A', 255, 0x1B, '*', 6, 1, 0, 0xFF});
  s.insert(s.end(), 1000000, 0x0A);
  // This second image puts dots beyond all the line feeds, so one page would have to span the
  // whole gap.
  const auto image = Bytes({0x1B, '*', 6, 1, 0, 0xFF});
  s.insert(s.end(), image.begin(), image.end());
  std::vector<PrintedPage> pages;
  std::string error;
  EXPECT_FALSE(ReadPrintStream(s, &pages, &error));
  EXPECT_NE(error.find("beyond"), std::string::npos) << error;
  // All 2,000 announced bytes are supplied, so the row is not cut short; it is 16,000 dots wide.
  std::string pcl = "\x1B*r1A\x1B*b2000W";
  pcl += std::string(2000, '\xFF');
  EXPECT_FALSE(ReadPrintStream(std::vector<uint8_t>(pcl.begin(), pcl.end()), &pages, &error));
}

}  // namespace
}  // namespace tvx
