// Ctrl-P on a real CUPS server: a private cupsd with a cups-pdf queue, started by the test on a
// socket of its own (never the machine's server), measure run headless as a whole process, and
// the PDF that cups-pdf writes compared with the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/png_writer.h"
#include "render/print_render.h"
#include "tests/ink_rule.h"
#include "tests/test_host.h"
#include "tests/test_process.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

const std::string kServerScript = std::string(TVX_SOURCE_DIR) + "/tests/cups/private_cupsd.sh";

struct CommandResult {
  int status = -1;
  std::string out;
};

CommandResult Shell(const std::string& command, const fs::path& scratch) {
  const int raw =
      std::system((command + " >'" + (scratch / "cmd.out").string() + "' 2>&1 </dev/null").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::ReadFile(scratch / "cmd.out")};
}

// The server, its folders and its queue "tvxpdf" for one test; stopped when the test ends.
class PrivateCups : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(server_ / "scratch");
    const CommandResult r = Shell("'" + kServerScript + "' start '" + server_.string() + "'", scratch());
    if (r.status == 77) GTEST_SKIP() << "no private CUPS server here: " << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    started_ = true;
    socket_ = r.out.substr(0, r.out.find('\n'));
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    fs::create_directories(work_);
    fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", work_ / "PATIENT.TAB");
  }
  void TearDown() override { StopServer(); }
  void StopServer() {
    if (started_) Shell("'" + kServerScript + "' stop '" + server_.string() + "'", scratch());
    started_ = false;
  }

  fs::path scratch() const { return server_ / "scratch"; }

  testing::ProcessRun Measure(const std::string& config, const std::string& script, const std::string& lpt1) {
    testing::WriteFile(work_ / "Measure.cfg", config + "\x04");
    return testing::RunHeadless("tensiovex", scratch(), work_, script, "--lpt1 " + lpt1);
  }

  // The PDF cups-pdf writes for job `id`, once it is whole.
  fs::path WaitForPdf(int id) {
    const std::string suffix = "job_" + std::to_string(id) + ".pdf";
    for (int i = 0; i < 600; ++i) {
      for (const auto& e : fs::directory_iterator(server_ / "pdf")) {
        const std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            Shell("pdfinfo '" + e.path().string() + "'", scratch()).status == 0) {
          return e.path();
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  std::string PdfInfo(const fs::path& pdf) { return Shell("pdfinfo '" + pdf.string() + "'", scratch()).out; }

  // One page of the PDF drawn four times finer than dpiX x dpiY, so that each dot is read at
  // its centre and, where Ghostscript's rewriting has moved an edge by a fraction of a dot, a
  // quarter of a dot beside it.
  struct Raster {
    static constexpr int kFiner = 4;
    int width = 0;   // in dots
    int height = 0;  // in dots
    int fineWidth = 0;
    std::string samples;
    bool InkAt(int fx, int fy) const {
      return fx >= 0 && fy >= 0 && fx < fineWidth && fy < height * kFiner &&
             static_cast<uint8_t>(samples[static_cast<size_t>(fy) * fineWidth + fx]) < 128;
    }
    bool Ink(int x, int y) const { return InkAt(x * kFiner + kFiner / 2, y * kFiner + kFiner / 2); }
    bool InkNear(int x, int y, bool ink) const {
      const int fx = x * kFiner + kFiner / 2;
      const int fy = y * kFiner + kFiner / 2;
      return InkAt(fx, fy) == ink || InkAt(fx - 1, fy) == ink || InkAt(fx + 1, fy) == ink ||
             InkAt(fx, fy - 1) == ink || InkAt(fx, fy + 1) == ink;
    }
    platform::Framebuffer Dots() const {
      platform::Framebuffer fb;
      fb.SetMode(width, height, true);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) fb.at(x, y) = Ink(x, y) ? 0 : 15;
      }
      return fb;
    }
  };
  bool Rasterise(const fs::path& pdf, int page, double dpiX, double dpiY, Raster* raster) {
    const fs::path base = scratch() / "page";
    const CommandResult r =
        Shell("pdftoppm -gray -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                  " -rx " + std::to_string(dpiX * Raster::kFiner) + " -ry " +
                  std::to_string(dpiY * Raster::kFiner) + " '" + pdf.string() + "' '" + base.string() + "'",
              scratch());
    if (r.status != 0) return false;
    const std::string pgm = testing::ReadFile(base.string() + ".pgm");
    int w = 0, h = 0, maxval = 0, used = 0;
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used) != 3) return false;
    const size_t start = static_cast<size_t>(used) + 1;
    if (pgm.size() < start + static_cast<size_t>(w) * h) return false;
    raster->width = w / Raster::kFiner;
    raster->height = h / Raster::kFiner;
    raster->fineWidth = w;
    raster->samples = pgm.substr(start, static_cast<size_t>(w) * h);
    return true;
  }

  testing::TestFolder folder_;  // removed after TearDown has stopped the server
  fs::path server_ = folder_.path();
  fs::path work_ = server_ / "work";
  std::string socket_;
  bool started_ = false;
};

// A user chosen through Utente -> Input, then back in the main menu.
const std::string kChooseRossi =
    "wait 4000\nkey U\nkey I\ntype ROSSI\nkey Enter\nkey S\ntype Mario Rossi\nkey Enter\nkey S\nkey N\nkey "
    "Esc\n";

TEST_F(PrivateCups, CtrlPOnEachDriverPrintsTheScreenAsItLooks) {
  struct Case {
    const char* name;
    const char* config;  // VGA, the printer, COM1
    double dpiX, dpiY;
    render::DotOrigin origin;  // inside the printable margin; the LaserJet at its cursor
    int width;
  };
  const Case cases[] = {
      {"Epson FX", "41", 90, 72, {23, 18}, 640},
      {"Epson LQ", "42", 90, 60, {23, 15}, 640},
      {"LaserJet", "43", 100, 100, {125, 158}, 640},
  };
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work_ / "USER.NME");
    const fs::path snap = scratch() / "screen.png";
    const testing::ProcessRun run =
        Measure(std::string(c.config) + "1",
                kChooseRossi + "snap " + snap.string() + "\nkey Ctrl-P\nkey Esc\nkey S\n", "cups:tvxpdf");
    EXPECT_EQ(run.status, 0) << run.events;
    // The driver's own beep at the end of the job, and no second one: the job was taken.
    EXPECT_EQ(run.events.find("beep"), run.events.rfind("beep")) << run.events;
    EXPECT_EQ(run.events.find("printer:"), std::string::npos) << run.events;

    const fs::path pdf = WaitForPdf(++job);
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no PDF for job " << job;
    const std::string info = PdfInfo(pdf);
    EXPECT_NE(info.find("Tensiovex Menu ROSSI"), std::string::npos) << info;
    // The queue's own sheet, A4 on cups-pdf, and the screen on it at the printer's dot pitch.
    EXPECT_NE(info.find("595 x 842"), std::string::npos) << info;
    Raster sheet;
    ASSERT_TRUE(Rasterise(pdf, 1, c.dpiX, c.dpiY, &sheet));
    platform::Framebuffer screen;
    ASSERT_TRUE(platform::ReadPng(snap.string(), &screen));
    int wrong = 0;
    for (int y = 0; y < sheet.height; ++y) {
      for (int x = 0; x < sheet.width; ++x) {
        const int sx = x - c.origin.x;
        const int sy = y - c.origin.y;
        const bool expected =
            sx >= 0 && sy >= 0 && sx < c.width && sy < screen.height() && testing::Inked(screen, sx, sy);
        wrong += !sheet.InkNear(x, y, expected);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PrivateCups, TheClinicalTablePrintsAsItsText) {
  const testing::ProcessRun run =
      Measure("411", kChooseRossi + "key R\nwait 500\nkey Ctrl-P\nkey Esc\nkey Esc\nkey S\n", "cups:tvxpdf");
  EXPECT_EQ(run.status, 0) << run.events;
  const fs::path pdf = WaitForPdf(1);
  ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no PDF";
  const std::string info = PdfInfo(pdf);
  EXPECT_NE(info.find("Tensiovex Registra ROSSI"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;

  // The table as the user's file holds it, drawn by the renderer on the same sheet.
  std::string table;
  for (const auto& e : fs::directory_iterator(work_)) {
    if (e.path().extension() == ".&B") table = testing::ReadFile(e.path());
  }
  ASSERT_EQ(table.size(), 5000u);
  const render::Sheet a4{595 / 72.0, 842 / 72.0};
  std::vector<PrintedPage> pages;
  std::string error;
  ASSERT_TRUE(render::ReadSheets(std::vector<uint8_t>(table.begin(), table.end()), a4, &pages, &error))
      << error;
  ASSERT_EQ(pages.size(), 2u);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page + 1);
    const platform::Framebuffer expected = render::RenderPageImage(pages[page], a4);
    Raster raster;
    ASSERT_TRUE(Rasterise(pdf, page + 1, render::kTextDpi, render::kTextDpi, &raster));
    const platform::Framebuffer printed = raster.Dots();
    // Glyphs pass through PostScript and Ghostscript on their way and come out hinted a little
    // differently: the test is that every character cell (a tenth of an inch by a sixth) holds
    // ink on paper exactly when it does in the renderer's own drawing.
    int ink = 0, wrong = 0;
    for (int row = 0; row < 66; ++row) {
      for (int column = 0; column < 80; ++column) {
        int a = 0, b = 0;
        const int x0 = static_cast<int>((render::kTextMargin + column / 10.0) * render::kTextDpi);
        const int y0 = static_cast<int>((render::kTextMargin + row / 6.0) * render::kTextDpi);
        for (int y = y0 + 2; y < y0 + 15 && y < expected.height() && y < printed.height(); ++y) {
          for (int x = x0 + 1; x < x0 + 9 && x < expected.width() && x < printed.width(); ++x) {
            a += expected.at(x, y) == 0;
            b += printed.at(x, y) == 0;
          }
        }
        ink += a > 0;
        if ((a > 2 && b == 0) || (b > 2 && a == 0)) {
          ++wrong;
          ADD_FAILURE() << "row " << row << " column " << column << ": " << a << " dots drawn, " << b
                        << " printed";
        }
      }
    }
    EXPECT_GT(ink, page == 0 ? 1000 : 20);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PrivateCups, AMissingQueueAndAStoppedServerArePrinterErrors) {
  // A failed job: the driver's beep and the second one of PrintScreen, and the reason.
  auto expectFailure = [&](const testing::ProcessRun& run, const std::string& why) {
    EXPECT_EQ(run.status, 0) << run.events;
    size_t beeps = 0;
    for (size_t at = run.events.find("beep"); at != std::string::npos; at = run.events.find("beep", at + 1))
      ++beeps;
    EXPECT_EQ(beeps, 2u) << run.events;
    EXPECT_NE(run.events.find("printer: " + why), std::string::npos) << run.events;
  };
  const std::string script = "wait 4000\nkey Ctrl-P\nkey Esc\nkey S\n";
  expectFailure(Measure("431", script, "cups:nosuchqueue"), "no queue nosuchqueue");
  // A queue that refuses jobs.
  ASSERT_EQ(Shell("cupsreject tvxpdf", scratch()).status, 0);
  expectFailure(Measure("411", script, "cups:tvxpdf"), "queue tvxpdf refuses the job");
  StopServer();
  expectFailure(Measure("411", script, "cups:tvxpdf"), socket_ + " does not answer");
  expectFailure(Measure("411", script, "cups"), socket_ + " does not answer");

  // tensiovex-print --print says the same, with its status 2.
  testing::WriteFile(work_ / "LPT1.PRN", testing::ReadFile(TVX_SOURCE_DIR "/data/PATIENT.TAB"));
  const CommandResult r = Shell("'" + std::string(TVX_BUILD_DIR) + "/tensiovex-print' '" +
                                    (work_ / "LPT1.PRN").string() + "' --print tvxpdf",
                                scratch());
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("does not answer"), std::string::npos) << r.out;
}

TEST_F(PrivateCups, RawJobsAndTheToolReachTheQueue) {
  // cups-raw hands the stream over unrendered: cups-pdf cannot read it, but the server takes it.
  const testing::ProcessRun run =
      Measure("431", "wait 4000\nkey Ctrl-P\nkey Esc\nkey S\n", "cups-raw:tvxpdf");
  EXPECT_EQ(run.events.find("beep"), run.events.rfind("beep")) << run.events;
  EXPECT_NE(Shell("lpstat -W all -o tvxpdf", scratch()).out.find("tvxpdf-1"), std::string::npos);

  testing::WriteFile(work_ / "LPT1.PRN", testing::ReadFile(TVX_SOURCE_DIR "/data/PATIENT.TAB"));
  const CommandResult r = Shell("'" + std::string(TVX_BUILD_DIR) + "/tensiovex-print' '" +
                                    (work_ / "LPT1.PRN").string() + "' --print tvxpdf",
                                scratch());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2 pages"), std::string::npos) << r.out;
  const fs::path pdf = WaitForPdf(2);
  ASSERT_FALSE(pdf.empty());
  EXPECT_NE(PdfInfo(pdf).find("Tensiovex LPT1.PRN"), std::string::npos);
}

}  // namespace
}  // namespace tvx
