// The renderer puts each page where the printer would have put it, on the images and in the PDF
// alike, and refuses what is no print job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/png_writer.h"
#include "print/print_drivers.h"
#include "print/print_screen.h"
#include "program/handlers.h"
#include "render/print_render.h"
#include "tests/ink_rule.h"
#include "tests/test_host.h"
#include "tests/test_process.h"

namespace tvx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Inked;
using testing::PaintPattern;

// The screen printed with one driver, as the stream the printer received.
struct PrintedScreen {
  testing::ProgramRig t{{}, std::nullopt};
  Program& p = t.p();
  Bytes Print(uint8_t display, uint8_t printer) {
    p.screen.SetDisplayMode(display);
    p.config.printer = printer;
    PaintPattern(t.host->screen());
    t.printerPtr->bytes.clear();
    PrintScreen(p);
    return t.printerPtr->bytes;
  }
};

// Counts the dots of `sheet` (ink 0) that differ from the screen under the ink rule placed at
// `origin`, and the ink found outside the screen's place.
int Differences(const platform::Framebuffer& sheet, const platform::Framebuffer& screen, int width,
                render::DotOrigin origin) {
  int wrong = 0;
  for (int y = 0; y < sheet.height(); ++y) {
    for (int x = 0; x < sheet.width(); ++x) {
      const int sx = x - origin.x;
      const int sy = y - origin.y;
      const bool expected = sx >= 0 && sy >= 0 && sx < width && sy < screen.height() && Inked(screen, sx, sy);
      wrong += (sheet.at(x, y) == 0) != expected;
    }
  }
  return wrong;
}

struct Placement {
  const char* name;
  uint8_t printer;
  double dpiX, dpiY;
  render::DotOrigin origin;  // the quarter-inch margin, plus the LaserJet's cursor at (1, 4/3) in
};
constexpr Placement kPlacements[] = {
    {"Epson FX", 0, 90, 72, {23, 18}},
    {"Epson LQ", 2, 90, 60, {23, 15}},
    {"LaserJet", kPrinterLaserJet, 100, 100, {125, 158}},
};

TEST(Render, AScreenSitsInsideThePrintableAreaOfAWholeSheet) {
  for (const Placement& c : kPlacements) {
    SCOPED_TRACE(c.name);
    PrintedScreen ps;
    const Bytes stream = ps.Print(kVga, c.printer);
    std::vector<PrintedPage> pages;
    std::string error;
    const render::Sheet letter;
    ASSERT_TRUE(render::ReadSheets(stream, letter, &pages, &error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(render::PlaceDots(pages[0]).x, c.origin.x);
    EXPECT_EQ(render::PlaceDots(pages[0]).y, c.origin.y);
    const platform::Framebuffer sheet = render::RenderPageImage(pages[0], letter);
    EXPECT_EQ(sheet.width(), static_cast<int>(8.5 * c.dpiX + 0.5));
    EXPECT_EQ(sheet.height(), static_cast<int>(11 * c.dpiY + 0.5));
    EXPECT_EQ(Differences(sheet, ps.t.host->screen(), 640, c.origin), 0);
  }
}

// The PDF as poppler draws it, read back one sample per dot: at the centre of each dot of a
// drawing four times finer, so that how poppler rounds the edges of an image moves nothing.
bool RasterisePdf(const Bytes& pdf, double dpiX, double dpiY, const testing::TestFolder& folder,
                  platform::Framebuffer* fb) {
  const std::filesystem::path in = folder.path() / "page.pdf";
  testing::WriteFile(in, std::string(pdf.begin(), pdf.end()));
  constexpr int kFiner = 4;
  const std::string command = "pdftoppm -aa no -aaVector no -gray -singlefile -rx " +
                              std::to_string(dpiX * kFiner) + " -ry " + std::to_string(dpiY * kFiner) + " '" +
                              in.string() + "' '" + (folder.path() / "page").string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  const std::string pgm = testing::ReadFile(folder.path() / "page.pgm");
  int w = 0, h = 0, maxval = 0, used = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used) != 3) return false;
  const size_t start = static_cast<size_t>(used) + 1;
  if (pgm.size() < start + static_cast<size_t>(w) * h) return false;
  fb->SetMode(w / kFiner, h / kFiner, true);
  for (int y = 0; y < fb->height(); ++y) {
    for (int x = 0; x < fb->width(); ++x) {
      const size_t at = start + static_cast<size_t>(y * kFiner + kFiner / 2) * w + x * kFiner + kFiner / 2;
      fb->at(x, y) = static_cast<uint8_t>(pgm[at]) < 128 ? 0 : 15;
    }
  }
  return true;
}

TEST(Render, ThePdfPlacesEveryDotWhereTheImageDoes) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
  for (const Placement& c : kPlacements) {
    SCOPED_TRACE(c.name);
    PrintedScreen ps;
    const Bytes stream = ps.Print(kEga, c.printer);
    // A sheet of whole dots at every resolution here, so that poppler's rounding of the page
    // to whole pixels moves nothing.
    const render::Sheet letter;
    Bytes pdf;
    std::string error;
    ASSERT_TRUE(render::RenderStreamPdf(stream, letter, &pdf, &error)) << error;
    platform::Framebuffer sheet;
    ASSERT_TRUE(RasterisePdf(pdf, c.dpiX, c.dpiY, ps.t.folder, &sheet));
    EXPECT_EQ(sheet.width(), static_cast<int>(8.5 * c.dpiX + 0.5));
    EXPECT_EQ(sheet.height(), static_cast<int>(11 * c.dpiY + 0.5));
    EXPECT_EQ(Differences(sheet, ps.t.host->screen(), 640, c.origin), 0);
  }
}

TEST(Render, BytesThatAreNoPrintJobAreRefusedOrLeftOut) {
  PrintedScreen ps;
  const Bytes job = ps.Print(kCga, 0);
  // A picture, as someone might give the renderer by mistake.
  const std::filesystem::path png = ps.t.folder.path() / "screen.png";
  ASSERT_TRUE(platform::WritePng(ps.t.host->screen(), png.string()));
  const std::string pictureText = testing::ReadFile(png);
  const Bytes picture(pictureText.begin(), pictureText.end());

  std::vector<PrintedPage> pages;
  std::string error;
  EXPECT_FALSE(render::ReadSheets(picture, render::Sheet{}, &pages, &error));
  EXPECT_NE(error.find("no print job"), std::string::npos) << error;
  EXPECT_FALSE(render::ReadSheets(Bytes{}, render::Sheet{}, &pages, &error));

  // The clinical table's text is a job, and so is the screen; noise appended after them is left
  // out, with a word.
  const std::string text = testing::ReadFile(std::string(TVX_SOURCE_DIR) + "/data/PATIENT.TAB");
  Bytes mixed(text.begin(), text.end());
  mixed.insert(mixed.end(), job.begin(), job.end());
  mixed.insert(mixed.end(), picture.begin(), picture.end());
  std::vector<std::string> warnings;
  ASSERT_TRUE(render::ReadSheets(mixed, render::Sheet{}, &pages, &error, &warnings)) << error;
  ASSERT_EQ(pages.size(), 3u);  // the table over two sheets, and the screen
  EXPECT_EQ(pages[0].kind, PrintedPage::Kind::Text);
  EXPECT_EQ(pages[0].lines.size(), render::LinesPerSheet(render::Sheet{}));
  EXPECT_EQ(pages[2].kind, PrintedPage::Kind::Dots);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(Render, ATextSheetOfA4TakesMoreLinesThanOneOfLetter) {
  EXPECT_EQ(render::LinesPerSheet(render::Sheet{}), 60u);
  EXPECT_EQ(render::LinesPerSheet(render::Sheet{210 / 25.4, 297 / 25.4}), 64u);
}

// tensiovex-print as a whole process: its outcomes and their exit status.
TEST(PrintTool, UsageErrorsAndWhatIsNoPrintJobEndWithStatusTwo) {
  testing::TestFolder folder;
  const std::string tool = std::string(TVX_BUILD_DIR) + "/tensiovex-print";
  PrintedScreen ps;
  const Bytes job = ps.Print(kVga, 0);
  testing::WriteFile(folder.path() / "LPT1.PRN", std::string(job.begin(), job.end()));
  ASSERT_TRUE(platform::WritePng(ps.t.host->screen(), (folder.path() / "screen.png").string()));
  struct Case {
    const char* arguments;
    int status;
    const char* message;  // in the one line on standard error
  };
  const Case cases[] = {
      {"", 2, "STREAM"},
      {"LPT1.PRN", 2, "--out or --print"},
      {"LPT1.PRN --out", 2, "--out"},
      {"LPT1.PRN --out copy.pdf --bogus", 2, "--bogus"},
      {"LPT1.PRN --out copy.txt", 2, "FILE.png or FILE.pdf"},
      {"LPT1.PRN --out copy", 2, "FILE.png or FILE.pdf"},
      {"screen.png --out copy.pdf", 2, "no print job"},
      {"missing.prn --out copy.pdf", 2, "cannot read"},
      {"LPT1.PRN --out copy.PDF", 0, ""},
      {"LPT1.PRN --out copy.png", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string command =
        "cd '" + folder.str() + "' && '" + tool + "' " + c.arguments + " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    const std::string err = testing::ReadFile(folder.path() / "err.txt");
    if (c.status != 0) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(testing::ReadFile(folder.path() / "out.txt"), "1 page\n");
    }
  }
  // The image is the whole sheet at the FX's 90 x 72 dots per inch.
  platform::Framebuffer sheet;
  ASSERT_TRUE(platform::ReadPng((folder.path() / "copy.png").string(), &sheet));
  EXPECT_EQ(sheet.width(), 765);
  EXPECT_EQ(sheet.height(), 792);
}

}  // namespace
}  // namespace tvx
