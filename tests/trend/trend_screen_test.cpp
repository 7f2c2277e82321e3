/*
 * Drives the trend screen of a Program on a test host: the fixture writes a user's index and
 * measurement files into the working folder, keys come from a script or are queued by hand, and
 * RunTrend works through them. The checks then look at the cursor, the page state, the status
 * flags, the held record and the pixels. Some tests call the page loader or the plotter without
 * RunTrend and therefore set the scale themselves. Files and keys have to be in place before the
 * screen runs.
 */
#include "trend/trend_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/analysis.h"
#include "formats/measurement_file.h"
#include "platform/png_writer.h"
#include "screen/design.h"
#include "tests/analysis/synthetic_recording.h"
#include "tests/test_host.h"
#include "tests/test_user.h"
#include "users/storage.h"
#include "users/users.h"

namespace tvx {
namespace {

// The tests' brace lists rely on this order: {120, 80, 93, 70} is 120 over 80 with a mean of 93
// and a rate of 70.
struct StoredResult {
  uint16_t sys, dia, mean, rate;
};

// A user "ROSSI" in the working folder with a trend index of the given results; measurement
// file k holds `recording` when one is given.
class TrendFixture {
 public:
  // The user is selected before any file is written, because UserFile derives its path from the
  // program's user. A test that wants another adapter sets the mode again after construction.
  explicit TrendFixture(const std::string& script) : t(Options(script), std::nullopt), p(t.p()) {
    p.screen.SetDisplayMode(kVga);
    testing::AddSelectedUser(p, "Mario Rossi", "ROSSI");
  }

  std::string UserFile(const std::string& extension) { return testing::UserFileHostPath(p, extension); }

  // Puts the header in record 0 and result k in record k + 1. The extremes start at the wrong
  // ends, 0 and 999, so that the first result replaces them; an empty list would leave them there.
  // Entry k names measurement number k + 1, so the file for the first entry is written as number
  // 1.
  void WriteIndex(const std::vector<StoredResult>& results) {
    TrendIndexHeader h;
    h.count = static_cast<uint16_t>(results.size());
    h.highestSystolic = 0;
    h.lowestDiastolic = 999;
    h.highestPulseRate = 0;
    h.lowestPulseRate = 999;
    std::vector<uint8_t> bytes(kTrendRecordSize * (results.size() + 1));
    for (size_t k = 0; k < results.size(); ++k) {
      const StoredResult& r = results[k];
      h.highestSystolic = std::max(h.highestSystolic, r.sys);
      h.lowestDiastolic = std::min(h.lowestDiastolic, r.dia);
      h.highestPulseRate = std::max(h.highestPulseRate, r.rate);
      h.lowestPulseRate = std::min(h.lowestPulseRate, r.rate);
      TrendEntry e;
      e.Systolic = r.sys;
      e.Diastolic = r.dia;
      e.MeanPressure = r.mean;
      e.PulseRate = r.rate;
      // The first entry gets year 100 and the rest 91, so its stamp can be told from a held record
      // set to year 90. The day stays within 1 to 28: k = 27 gives 28, and k = 28 starts again at
      // 1.
      e.MeasuredAt =
          TimeStamp{static_cast<uint8_t>(k == 0 ? 100 : 91), 3, static_cast<uint8_t>(1 + k % 28), 9, 30};
      e.MeasurementNumber = static_cast<uint16_t>(k + 1);
      e.Encode(
          std::span<uint8_t, kTrendRecordSize>(bytes.data() + kTrendRecordSize * (k + 1), kTrendRecordSize));
    }
    // Encoded after the loop, once the extremes are known, although its place is at the front of
    // the buffer.
    h.Encode(std::span<uint8_t, kTrendRecordSize>(bytes.data(), kTrendRecordSize));
    std::ofstream(UserFile("&D"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The number becomes the extension in base 36 and must equal the MeasurementNumber of an index
  // entry for a recall of that entry to find the file.
  void WriteMeasurement(uint16_t number, const MeasurementRecord& r) {
    const std::vector<uint8_t> bytes = SerialiseMeasurementFile(r);
    std::ofstream(UserFile(Base36Extension(number)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Static because the constructor calls it to initialise t, before any member exists.
  static testing::TestHostOptions Options(const std::string& script) {
    testing::TestHostOptions o;
    o.script = script;
    return o;
  }

  // Declared before p, which is bound to the Program inside it: members are initialised in order
  // of declaration.
  testing::ProgramRig t;
  Program& p;
};

// Systolic runs from 110 to 139 and repeats every 30 results, so entry 83 has 110 + 23 = 133. The
// other values are constant, which keeps the header's lowest rate at 70 unless a test changes an
// entry.
std::vector<StoredResult> Results(size_t n) {
  std::vector<StoredResult> v;
  for (size_t k = 0; k < n; ++k) v.push_back({static_cast<uint16_t>(110 + k % 30), 75, 90, 70});
  return v;
}

// Both corners are included, so equal y0 and y1 count a single row.
int CountPixels(const Program& p, int x0, int y0, int x1, int y1, uint8_t colour) {
  const platform::Framebuffer& fb = p.host.screen();
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += fb.at(x, y) == colour;
  }
  return n;
}

// Values that lie on a step show how the two ends round: a highest pressure of 150 already moves
// the top to 200, while a lowest rate of 60 keeps 60 as its base and 57 goes down to 50.
TEST(TrendScales, FollowTheHeaderExtremes) {
  EXPECT_EQ(PressureTopFor(140), 150);
  EXPECT_EQ(PressureTopFor(150), 200);
  EXPECT_EQ(PulseBaseFor(57), 50);
  EXPECT_EQ(PulseBaseFor(60), 60);
}

// The frame, the separator, a highlighted value field and the cursor where the layout puts
// them, relative to the trend frame of each adapter.
TEST(TrendScreen, LayoutOnEveryAdapter) {
  for (const uint8_t mode : {kHercules, kCga, kEga, kVga}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testing::TestFolder shots;
    const std::string shot = shots.str() + "/t.png";
    // The picture is taken before Esc, while the screen is still open; the checks read it back
    // from the file and do not depend on what is displayed after RunTrend.
    TrendFixture f("snap " + shot + "\nkey Esc\n");
    // Replaces the fixture's VGA before anything is drawn. The frame rectangle and row unit are
    // read after this, since the expected positions are relative to the adapter's own layout.
    f.p.screen.SetDisplayMode(mode);
    f.WriteIndex({{120, 80, 93, 70}});
    RunTrend(f.p);
    platform::Framebuffer fb;
    ASSERT_TRUE(platform::ReadPng(shot, &fb));
    const Rect16 r = f.p.screen.Layout.TrendFrameRect;
    const int u = f.p.screen.RowUnit;
    const int yb = r.y + r.height - 16;
    const uint8_t bg = f.p.screen.BackgroundColour;
    EXPECT_EQ(fb.at(r.x, r.y), 15);
    EXPECT_EQ(fb.at(r.x + r.width - 1, r.y + r.height - 1), 15);
    EXPECT_EQ(fb.at(r.x + 100, r.y + 17), 15);  // the scale separator
    EXPECT_EQ(fb.at(r.x + 100, yb - 1), 15);
    EXPECT_NE(fb.at(r.x + 33, r.y + 2), bg);  // the highlighted S field
    EXPECT_EQ(fb.at(r.x + 31, r.y + 2), bg);  // the label cell beside it is not highlighted
    // The cursor on the only entry: x + 107, from y + 21 to y + 21 + 27u.
    const int cx = r.x + 107;
    EXPECT_EQ(fb.at(cx, r.y + 20), bg);
    EXPECT_NE(fb.at(cx, r.y + 21), bg);
    EXPECT_NE(fb.at(cx, r.y + 21 + 27 * u), bg);
    EXPECT_EQ(fb.at(cx, r.y + 22 + 27 * u), bg);
  }
}

// A single entry is both first and last, so none of the four keys has anywhere to go, and cursor
// and page must stay at 0.
TEST(TrendScreen, OneMeasurementPagesNowhere) {
  TrendFixture f("key PgUp\nkey PgDn\nkey Left\nkey Right\nkey Esc\n");
  f.WriteIndex(Results(1));
  f.p.record.MeasuredAt = TimeStamp{90, 1, 2, 3, 4};
  RunTrend(f.p);
  EXPECT_EQ(f.p.trend.TrendCursor, 0);
  EXPECT_EQ(f.p.users.trend.currentWindow, 0);
  // Leaving the screen puts back the time stamp of the measurement held before.
  EXPECT_EQ(f.p.record.MeasuredAt.year, 90);
  EXPECT_EQ(f.p.record.MeasuredAt.minute, 4);
}

// A page holds 84 entries. Of 85, the last stands alone as entry 0 of page index 1, and the screen
// has to open there, on the newest measurement.
TEST(TrendScreen, EightyFiveMeasurementsOpenOnTheSecondPage) {
  TrendFixture f("key Esc\n");
  f.WriteIndex(Results(85));
  RunTrend(f.p);
  EXPECT_EQ(f.p.users.trend.currentWindow, 1);
  EXPECT_EQ(f.p.users.trend.highestCursorIndex, 0);
  EXPECT_EQ(f.p.trend.TrendCursor, 0);
}

// Left goes from entry 0 of page index 1 to entry 83 of page index 0; Right must then cross the
// boundary again instead of stopping at 83.
TEST(TrendScreen, RightOnTheLastEntryOfPageOneComesBack) {
  TrendFixture f("key Left\nkey Right\nkey Esc\n");
  f.WriteIndex(Results(85));
  RunTrend(f.p);
  EXPECT_EQ(f.p.users.trend.currentWindow, 1);
  EXPECT_EQ(f.p.trend.TrendCursor, 0);
}

TEST(TrendScreen, LeftOnTheFirstEntryOfPageTwoGoesToEntry84) {
  TrendFixture f("");
  f.WriteIndex(Results(85));
  f.t.host->PushKey(platform::Key{0, platform::scan::kLeft});
  f.t.host->PushKey(platform::Key{0x1B, platform::scan::kEsc});
  RunTrend(f.p);
  EXPECT_EQ(f.p.users.trend.currentWindow, 0);
  EXPECT_EQ(f.p.trend.TrendCursor, 83);
}

TEST(TrendScreen, PagingReadsAWriteProtectedDisk) {
  TrendFixture f("key PgUp\nkey Esc\n");
  std::vector<StoredResult> r = Results(85);
  // Results would give this entry 133 and a rate of 70. Values that occur nowhere else in the
  // index show that the earlier page was read and that the cursor's results were taken from it.
  r[83] = {141, 77, 99, 66};
  f.WriteIndex(r);
  testing::Faults(*f.t.host).SetWriteProtected('A', true);
  RunTrend(f.p);
  EXPECT_EQ(f.p.users.trend.currentWindow, 0);
  EXPECT_EQ(f.p.trend.TrendCursor, 83);
  EXPECT_EQ(f.p.trend.Systolic, 141);
  EXPECT_EQ(f.p.trend.PulseRate, 66);
}

// The last page is loaded, then the index is removed so that the step back fails. Page number,
// cursor limit and entries must all stay as they were, since a partial change would pair one
// page's number with another page's entries.
TEST(TrendScreen, AnIndexThatCannotBeReadKeepsThePageShown) {
  TrendFixture f("");
  f.WriteIndex(Results(85));
  f.p.StatusFlags = 0;
  platform::File index = OpenLastTrendWindow(f.p);
  index.Close();
  // PreviousTrendWindow is called outside RunTrend here, so the scale and the cursor are given by
  // hand.
  f.p.trend.PressureTop = 150;
  f.p.trend.PulseBase = 70;
  f.p.trend.TrendCursor = 0;
  const TrendEntry shown = f.p.users.trend.window.Entry(0);
  std::filesystem::remove(f.UserFile("&D"));
  f.t.host->PushKey(platform::Key{' ', platform::scan::kSpace});  // closes the message box
  PreviousTrendWindow(f.p);
  EXPECT_EQ(f.p.users.trend.currentWindow, 1);
  EXPECT_EQ(f.p.users.trend.highestCursorIndex, 0);
  EXPECT_EQ(f.p.users.trend.newestIndex, 0);
  EXPECT_EQ(f.p.users.trend.window.Entry(0).Systolic, shown.Systolic);
  EXPECT_EQ(f.p.StatusFlags & status::NoTrendData, 0);
  EXPECT_FALSE(std::filesystem::exists(f.UserFile("&D")));  // nothing made in its place
}

TEST(TrendScreen, AnIndexThatCannotBeOpenedShowsNoStaleResults) {
  TrendFixture f("");
  f.WriteIndex(Results(3));
  platform::File index = OpenLastTrendWindow(f.p);  // a screen shown before, with entries
  index.Close();
  std::filesystem::remove(f.UserFile("&D"));
  std::filesystem::create_directory(f.UserFile("&D"));  // there, but no file to read
  f.p.StatusFlags = 0;
  f.t.host->PushKey(platform::Key{' ', platform::scan::kSpace});  // closes the message box
  f.t.host->PushKey(platform::Key{0x1B, platform::scan::kEsc});
  RunTrend(f.p);
  const Rect16 tr = f.p.screen.Layout.TrendFrameRect;
  // A pixel of colour 15 in the frame's bottom row would mean that the trend frame was drawn in
  // spite of the failed open.
  EXPECT_EQ(CountPixels(f.p, tr.x, tr.y + tr.height - 1, tr.x + tr.width - 1, tr.y + tr.height - 1, 15), 0);
  EXPECT_TRUE(f.p.StatusFlags & status::NoTrendData);
}

TEST(TrendScreen, PagingLeavesNoSquareOfAnotherPage) {
  testing::TestFolder shots;
  const std::string before = shots.str() + "/before.png";
  const std::string after = shots.str() + "/after.png";
  TrendFixture f("key PgUp\nsnap " + before + "\nkey PgDn\nsnap " + after + "\nkey Esc\n");
  std::vector<StoredResult> r = Results(85);
  r[83].rate = 250;  // PulseBase 70: far above the top of the scale
  f.WriteIndex(r);
  RunTrend(f.p);
  platform::Framebuffer shot;
  const Rect16 tr = f.p.screen.Layout.TrendFrameRect;
  // Entries stand 5 pixels apart starting at 107, so entry 83 is 107 + 415 = 522 pixels from the
  // frame's left edge. The checks use x - 1, beside the cursor's own column.
  const int x = tr.x + 107 + 5 * 83;
  ASSERT_TRUE(platform::ReadPng(before, &shot));
  // On page 1 the square stands at the top of the plot area (the cursor's XOR line crosses it).
  EXPECT_EQ(shot.at(x - 1, tr.y + 16), 15);
  // The second page has its one entry at position 0, so a pixel still lit at position 83 is left
  // over from the first page: the clearing did not reach as high as the raised square.
  ASSERT_TRUE(platform::ReadPng(after, &shot));
  for (int y = tr.y + 16; y < tr.y + 20; ++y) EXPECT_NE(shot.at(x - 1, y), 15) << y;
}

// Plots directly, with scale and panel origin set by hand. A rate of 200 is 130 above the base of
// 70 and would land over the plot area, where a square would survive the clearing at the next page
// change.
TEST(TrendScreen, SquaresAreRaisedNoHigherThanTheClearedArea) {
  TrendFixture f("");
  std::vector<StoredResult> r = Results(3);
  r[1].rate = 200;
  f.WriteIndex(r);
  f.p.trend.PressureTop = 150;
  f.p.trend.PulseBase = 70;
  f.p.users.trend.highestCursorIndex = 2;
  platform::File index = OpenLastTrendWindow(f.p);
  index.Close();
  const Rect16 tr = f.p.screen.Layout.TrendFrameRect;
  f.p.screen.PanelOrigin = Point{static_cast<int16_t>(tr.x + 2), static_cast<int16_t>(tr.y + 9)};
  PlotTrendPage(f.p.screen, f.p.trend, f.p.users.trend);
  const int x = tr.x + 107 + 5;
  // The 4-row square of the high rate starts at the top of the cleared area (frame top + 16).
  EXPECT_EQ(f.p.host.screen().at(x, tr.y + 16), 15);
  EXPECT_EQ(f.p.host.screen().at(x, tr.y + 15), 0);
  EXPECT_EQ(CountPixels(f.p, tr.x, 0, tr.x + tr.width, tr.y + 15, 15), 0);
  // Squares inside the area stand where the rule puts them: rate 70 at the scale's bottom.
  const Point bottom = DesignPoint(f.p.screen, 105, 110);
  EXPECT_EQ(f.p.host.screen().at(tr.x + 107, bottom.y), 15);
}

TEST(TrendRecall, AStoredMeasurementComesBackWithItsResults) {
  TrendFixture f("");
  testing::RecordingModel model;
  auto rec = testing::MakeRecording(model);
  ASSERT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::Ok);
  f.WriteIndex({{rec->Systolic, rec->Diastolic, rec->MeanPressure, rec->PulseRate}});
  f.WriteMeasurement(1, *rec);
  f.t.host->PushKey(platform::Key{'r', 0x13});
  // Set beforehand so that its absence afterwards shows that the recall cleared it: a measurement
  // read from its file is not offered for saving.
  f.p.StatusFlags = status::MeasurementUnsaved;
  RunTrend(f.p);
  EXPECT_EQ(f.p.record.Systolic, rec->Systolic);
  EXPECT_EQ(f.p.record.Diastolic, rec->Diastolic);
  EXPECT_EQ(f.p.record.MeanPressure, rec->MeanPressure);
  EXPECT_EQ(f.p.record.PulseRate, rec->PulseRate);
  // Year 100 is the stamp WriteIndex gives the first entry.
  EXPECT_EQ(f.p.record.MeasuredAt.year, 100);
  EXPECT_EQ(f.p.StatusFlags & (status::MeasurementValid | status::MeasurementUnsaved),
            status::MeasurementValid);
}

// The held record gets values the stored entry lacks, systolic 123 against 110 and year 90 against
// 100, so that any trace of the failed recall would show. Both flags must survive too, or the
// unsaved measurement could no longer be saved.
TEST(TrendRecall, AMissingOrAlteredFileLeavesEverythingAsItWas) {
  for (bool altered : {false, true}) {
    SCOPED_TRACE(altered);
    TrendFixture f("");
    f.WriteIndex(Results(1));
    if (altered) {
      MeasurementRecord flat;  // a file that reads but holds no pulse: not measurable
      flat.SampleCount = 400;
      flat.CuffPressure.fill(100);
      flat.PulseWave.fill(128);
      f.WriteMeasurement(1, flat);
    }
    f.p.record.Systolic = 123;
    f.p.record.MeasuredAt = TimeStamp{90, 1, 2, 3, 4};
    f.p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
    const uint64_t beeps = f.t.host->beepCount();
    f.t.host->PushKey(platform::Key{'r', 0x13});
    f.t.host->PushKey(platform::Key{' ', platform::scan::kSpace});  // closes the message box
    f.t.host->PushKey(platform::Key{0x1B, platform::scan::kEsc});
    RunTrend(f.p);
    EXPECT_EQ(f.p.record.Systolic, 123);
    EXPECT_EQ(f.p.record.MeasuredAt.year, 90);
    EXPECT_EQ(f.p.StatusFlags & (status::MeasurementValid | status::MeasurementUnsaved),
              status::MeasurementValid | status::MeasurementUnsaved);
    // The two failures differ in sound: a missing file beeps, while a file that reads but cannot
    // be measured does not.
    EXPECT_EQ(f.t.host->beepCount() > beeps, !altered);
  }
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {
// Not a check: writes a picture of a page for a person to look at (TVX_TREND_PICTURE=file.png).
TEST(TrendScreen, PictureForInspection) {
  const char* out = std::getenv("TVX_TREND_PICTURE");
  if (out == nullptr) GTEST_SKIP();
  TrendFixture f(std::string("snap ") + out + "\nkey Esc\n");
  std::vector<StoredResult> r;
  r.reserve(40);
  // Systolic spreads over 125 to 149, just under the 150 at which the scale's top would move to
  // 200, and the rate over 64 to 78.
  for (int k = 0; k < 40; ++k)
    r.push_back({static_cast<uint16_t>(125 + (k * 7) % 25), static_cast<uint16_t>(78 + k % 9), 95,
                 static_cast<uint16_t>(64 + k % 15)});
  f.WriteIndex(r);
  RunTrend(f.p);
}
}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

TEST(TrendTimeStamp, TheYear2000ShowsAs00) {
  auto draw = [](uint8_t year) {
    testing::ProgramRig t({}, std::nullopt);
    Program& p = t.p();
    p.screen.SetDisplayMode(kVga);
    DrawTimeStamp(p.screen, TimeStamp{year, 1, 2, 3, 4}, 100, 100);
    // The pixels are copied out because the rig and its screen end with this call. A new rig for
    // each year also leaves the stamp as the one difference between two pictures.
    return std::vector<uint8_t>(t.host->screen().pixels(), t.host->screen().pixels() + 640 * 480);
  };
  EXPECT_EQ(draw(100), draw(0));  // 2000 and 1900 both read 00
  // Without this, the equality above would also hold if no year were drawn at all.
  EXPECT_NE(draw(100), draw(101));
}

}  // namespace
}  // namespace tvx
