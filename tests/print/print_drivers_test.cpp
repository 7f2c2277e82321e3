/*
 * Prints emulated screens into a test printer that keeps the bytes it accepts, then checks those
 * bytes, the number of status reads and the beeps. Tests of a driver alone go through
 * PrintWholeScreen; those of the user's command call PrintScreen, which adds a second beep and a
 * message box when the job fails. Display mode and printer model must be chosen before printing,
 * since both shape the stream. Bytes and beeps pile up in the rig, so a test that prints several
 * times clears the first and compares the second with an earlier count.
 */
#include "print/print_drivers.h"
#include "print/printer_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "formats/print_stream.h"
#include "print/print_screen.h"
#include "program/handlers.h"
#include "screen/widgets.h"
#include "tests/golden.h"
#include "tests/ink_rule.h"
#include "tests/test_host.h"

namespace tvx {
namespace {

using Bytes = std::vector<uint8_t>;

struct PrintFixture : ::testing::Test {
  testing::ProgramRig t{{}, std::nullopt};
  Program& p = t.p();
  const Bytes& sent() { return t.printerPtr->bytes; }

  // Calls the driver without PrintScreen, so a failure gives the driver's own beep and no box. The
  // rectangle is read at the time of the call because it follows the display mode.
  bool PrintWholeScreen() {
    const ClipRect r = p.screen.ScreenRect;
    return PrinterModelOrFirst(p.config.printer).driver.Print(p.screen, p.host.printer(), 0, 0, r.right, r.bottom);
  }
};

// Splits an Epson stream into its passes, checking the framing of each.
std::vector<Bytes> EpsonPasses(const Bytes& s, const Bytes& start, const Bytes& end, uint16_t columns) {
  std::vector<Bytes> passes;
  EXPECT_TRUE(std::equal(start.begin(), start.end(), s.begin()));
  size_t i = start.size();
  // Stops when no more than the end sequence is left; the comparison after the loop then catches a
  // stream that stops short or carries extra bytes.
  while (i + end.size() < s.size()) {
    EXPECT_EQ(s[i], 0x1B);
    EXPECT_EQ(s[i + 1], '*');
    EXPECT_EQ(s[i + 2], 6);
    // The column count goes low byte first: 640 is 128 + 2 * 256, 720 is 208 + 2 * 256.
    EXPECT_EQ(s[i + 3], columns & 0xFF);
    EXPECT_EQ(s[i + 4], columns >> 8);
    i += 5;
    passes.emplace_back(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(i + columns));
    i += columns;
    EXPECT_EQ(s[i], 0x0A);
    EXPECT_EQ(s[i + 1], 0x0D);
    i += 2;
  }
  EXPECT_EQ(Bytes(s.begin() + static_cast<long>(i), s.end()), end);
  return passes;
}

TEST_F(PrintFixture, EpsonPassesFollowTheAdapterAndModel) {
  struct Case {
    uint8_t display, printer;
    Bytes start, end;
    uint16_t columns;
    size_t passes;
  };
  // A pass prints eight screen lines, one byte per column, and a last partial pass counts as one:
  // 200 lines give 25 passes, 480 give 60, and the EGA's 350 give 43 full ones and a 44th for the
  // last six lines.
  const Case cases[] = {
      {kCga, 0, {0x1B, 'A', 8}, {0x1B, '0'}, 640, 25},
      {kEga, 2, {0x1B, '3', 24}, {0x1B, '2'}, 640, 44},
      {kHercules, 0, {0x1B, 'A', 8}, {0x1B, '0'}, 720, 44},
      {kVga, 2, {0x1B, '3', 24}, {0x1B, '2'}, 640, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.display));
    t.printerPtr->bytes.clear();
    p.config.printer = c.printer;
    p.screen.SetDisplayMode(c.display);
    const uint64_t beeps = t.host->beepCount();
    EXPECT_TRUE(PrintWholeScreen());
    EXPECT_EQ(EpsonPasses(sent(), c.start, c.end, c.columns).size(), c.passes);
    EXPECT_EQ(t.host->beepCount(), beeps + 1);  // the end of every job beeps once
  }
}

TEST_F(PrintFixture, LaserJetSendsRowsOf81Bytes) {
  p.config.printer = kPrinterLaserJet;
  p.screen.SetDisplayMode(kVga);
  ASSERT_TRUE(PrintWholeScreen());
  const Bytes& s = sent();
  // These are 11 + 7 + 5 = 23 bytes, the header length that later tests count with.
  const std::string head = "\x1B*p300x400y\x1B*t100R\x1B*r1A";
  ASSERT_GE(s.size(), head.size());
  EXPECT_EQ(std::string(s.begin(), s.begin() + static_cast<long>(head.size())), head);
  size_t i = head.size();
  int rows = 0;
  while (i < s.size() &&
         std::string(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(i + 6)) == "\x1B*b81W") {
    // Steps over the data by its length, since raster bytes may hold any value, ESC included. The
    // 81 bytes are 648 dots, one byte more than 640 pixels need.
    i += 6 + 81;
    ++rows;
  }
  EXPECT_EQ(rows, 480);
  EXPECT_EQ(std::string(s.begin() + static_cast<long>(i), s.end()), "\x1B*rB\x0C");
}

TEST_F(PrintFixture, APrinterWithoutPaperEndsTheJobAfter400FailedReads) {
  p.screen.SetDisplayMode(kCga);
  t.printerPtr->offline = true;
  EXPECT_FALSE(PrintWholeScreen());
  EXPECT_TRUE(sent().empty());
  // ESC "A" 8, the pass header ESC "*" 6 nL nH and the first column byte fail, then the two
  // bytes of the end sequence: 400 reads each, after the one read of the initialisation.
  EXPECT_EQ(t.printerPtr->statusReads, 400u * 11u + 1u);
  // The driver beeps at the end of a failed job too; the second beep of a refused print comes from
  // PrintScreen.
  EXPECT_EQ(t.host->beepCount(), 1u);
}

// Unlike the Epson pass, which is given up at its first column byte, a raster row is tried to its
// end: 6 command bytes and 81 of data. In all that makes 400 * 115 + 1 = 46001 reads.
TEST_F(PrintFixture, ALaserJetWithoutPaperStillTriesTheWholeFirstRow) {
  p.config.printer = kPrinterLaserJet;
  p.screen.SetDisplayMode(kVga);
  t.printerPtr->offline = true;
  EXPECT_FALSE(PrintWholeScreen());
  // 23 header bytes, the 87 bytes of row 0, then the 5 bytes of the end sequence.
  EXPECT_EQ(t.printerPtr->statusReads, 400u * (23u + 87u + 5u) + 1u);
}

TEST_F(PrintFixture, CtrlPOnAPrinterThatIsOffBeepsTwice) {
  p.screen.SetDisplayMode(kEga);
  t.printerPtr->offline = true;
  PrintScreen(p);
  EXPECT_EQ(t.host->beepCount(), 2u);
  t.printerPtr->offline = false;
  PrintScreen(p);
  // Two beeps from the refused print and one from the print that went through.
  EXPECT_EQ(t.host->beepCount(), 3u);
}

// Every picture the host presents that differs from the one before, with the program time.
class ScreenRecorder final : public platform::Frontend {
 public:
  explicit ScreenRecorder(platform::Clock& clock) : clock_(clock) {}
  // No key ever arrives and waiting returns at once, so a box shown during a test has to go away
  // by itself.
  void Pump(std::deque<platform::Key>&) override {}
  void WaitForInput(uint64_t) override {}
  void Present(const platform::Framebuffer& fb, const platform::TextScreen&) override {
    // Compares with the last frame only, so a picture that comes back after another one is
    // recorded again.
    if (!frames.empty() && testing::PictureDifference(frames.back().picture, fb).empty()) return;
    frames.push_back({clock_.Micros(), fb});
  }
  struct Frame {
    uint64_t at;
    platform::Framebuffer picture;
  };
  std::vector<Frame> frames;

 private:
  platform::Clock& clock_;
};

// After the two beeps of a print the printer did not take (no paper, a job the queue refused),
// a box says so for two seconds; then the screen, the drawing state and a box's save-under that
// was open are exactly as before. A print that went through shows nothing.
TEST(PrintScreen, AJobThePrinterDidNotTakeIsToldForAMomentAndTheScreenComesBack) {
  struct Case {
    const char* what;
    uint8_t mode;
    bool offline, refused;
    const char* golden;
  };
  const Case cases[] = {{"no paper", kVga, true, false, "print-refused-vga"},
                        {"job refused", kCga, false, true, "print-refused-cga"},
                        {"printed", kEga, false, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestHostOptions o;
    o.frontend = [](platform::Clock& clock) { return std::make_unique<ScreenRecorder>(clock); };
    testing::ProgramRig t(std::move(o), c.mode);
    Program& p = t.p();
    // The cast holds because the factory above is what made this rig's frontend.
    auto& recorder = *static_cast<ScreenRecorder*>(t.frontend);
    t.printerPtr->offline = c.offline;
    t.printerPtr->failJobs = c.refused;
    Screen& s = p.screen;
    DrawPanel(s, 40, 40, 560, 100);
    DrawText(s, "Stampa della schermata&", 60, 60);
    // Values chosen to be recognisable, and set after the drawing so that it cannot change them.
    // The 0x5A fill shows whether the message box writes to the save-under buffer without putting
    // it back.
    s.PanelOrigin = Point{12, 34};
    s.CurrentColour = 3;
    s.WriteMode = kXor;
    s.SaveUnderBuffer.fill(0x5A);
    const platform::Framebuffer before = s.framebuffer();
    const uint64_t start = t.host->clock().Micros();

    PrintScreen(p);

    EXPECT_EQ(t.host->beepCount(), c.golden ? 2u : 1u);
    EXPECT_EQ(testing::PictureDifference(s.framebuffer(), before), "");
    EXPECT_EQ(s.PanelOrigin.x, 12);
    EXPECT_EQ(s.PanelOrigin.y, 34);
    EXPECT_EQ(s.CurrentColour, 3);
    EXPECT_EQ(s.WriteMode, kXor);
    EXPECT_TRUE(
        std::all_of(s.SaveUnderBuffer.begin(), s.SaveUnderBuffer.end(), [](uint8_t b) { return b == 0x5A; }));
    // Frames equal to the screen before the print are passed over, which leaves the box. The
    // pointers stay valid only while no further frame is recorded.
    std::vector<const ScreenRecorder::Frame*> boxes;
    for (const ScreenRecorder::Frame& f : recorder.frames) {
      if (!testing::PictureDifference(f.picture, before).empty()) boxes.push_back(&f);
    }
    if (c.golden == nullptr) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(testing::MatchesGolden(boxes[0]->picture, "print", c.golden));
    // PrintScreen has already returned, so the time since the box appeared covers its whole stay.
    EXPECT_GE(t.host->clock().Micros() - boxes[0]->at, 2'000'000u) << "shown for two seconds";
    EXPECT_LT(boxes[0]->at - start, 1'000'000u) << "shown at once after the job";
  }
}

TEST_F(PrintFixture, APrinterBusyForeverCountsAsFailedAfterTheLimit) {
  p.screen.SetDisplayMode(kCga);
  t.printerPtr->busy = true;
  // The call returns only because the driver limits its wait; an endless one would hang the test
  // here.
  EXPECT_FALSE(PrintWholeScreen());
  EXPECT_TRUE(sent().empty());
}

TEST_F(PrintFixture, APrintedScreenRendersBackAsTheScreenUnderTheInkRule) {
  for (uint8_t display : {kHercules, kCga, kEga, kVga}) {
    for (uint8_t printer : {uint8_t{0}, uint8_t{2}, kPrinterLaserJet}) {
      SCOPED_TRACE(::testing::Message() << "display " << int(display) << " printer " << int(printer));
      p.screen.SetDisplayMode(display);
      p.config.printer = printer;
      // Painted after the mode is set, as the mode decides the size of the framebuffer.
      testing::PaintPattern(p.host.screen());
      t.printerPtr->bytes.clear();
      ASSERT_TRUE(PrintWholeScreen());
      std::vector<PrintedPage> pages;
      std::string error;
      ASSERT_TRUE(ReadPrintStream(t.printerPtr->bytes, &pages, &error)) << error;
      ASSERT_EQ(pages.size(), 1u);
      const platform::Framebuffer& fb = t.host->screen();
      const PrintedPage& page = pages[0];
      // The LaserJet rows hold 648 dots: the Hercules screen's rightmost 72 pixels are cut.
      const int width = printer == kPrinterLaserJet ? std::min(fb.width(), 648) : fb.width();
      // A page may be wider than the screen: LaserJet rows have 648 dots for 640 pixels.
      ASSERT_GE(page.width, width);
      ASSERT_GE(page.height, fb.height());
      // Counted rather than expected dot by dot, so a broken driver gives one number instead of up
      // to 307200 messages.
      int wrong = 0;
      for (int y = 0; y < fb.height(); ++y) {
        for (int x = 0; x < width; ++x) wrong += page.dot(x, y) != testing::Inked(fb, x, y);
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(PrintFixture, OnlyGreenAndRedColoursInk) {
  p.screen.SetDisplayMode(kVga);
  p.config.printer = kPrinterLaserJet;
  const uint8_t colours[] = {0, 1, 7, 8, 9, 11, 13, 15};
  // Here a colour inks when its green (2) or red (4) bit is set: 9 is 1001 in binary and stays
  // white, 11 is 1011 and inks. Blue and intensity alone do not.
  const bool ink[] = {false, false, true, false, false, true, true, true};
  for (int i = 0; i < 8; ++i) t.host->screen().at(i, 0) = colours[i];
  ASSERT_TRUE(PrintWholeScreen());
  // The first raster row's first byte follows the 23 header bytes and ESC "*b81W".
  const uint8_t first = t.printerPtr->bytes[23 + 6];
  // The leftmost pixel is the highest bit, so the eight colours should give 00100111, or 0x27.
  for (int i = 0; i < 8; ++i) EXPECT_EQ((first & (0x80 >> i)) != 0, ink[i]) << int(colours[i]);
}

}  // namespace
}  // namespace tvx
