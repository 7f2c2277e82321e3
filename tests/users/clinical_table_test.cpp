#include "users/clinical_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "formats/clinical_cells.h"
#include "platform/png_writer.h"
#include "program/handlers.h"
#include "tests/test_host.h"
#include "tests/test_process.h"
#include "tests/test_user.h"
#include "users/storage.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;

struct RegistraFixture {
  explicit RegistraFixture(const std::string& script = "") : t(Options(script), std::nullopt), p(t.p()) {
    p.screen.SetDisplayMode(kVga);
    fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", t.folder.path() / "PATIENT.TAB");
    testing::AddSelectedUser(p, "Mario Rossi", "ROSSI");
    tablePath = testing::UserFileHostPath(p, "&B");
  }
  static testing::TestHostOptions Options(const std::string& script) {
    testing::TestHostOptions o;
    o.script = script;
    return o;
  }
  std::string Cell(const TableCell& c) { return ReadFile(tablePath).substr(c.offset(), c.width); }

  testing::ProgramRig t;
  Program& p;
  std::string tablePath;
};

TEST(Registra, TheFirstVisitCopiesTheTemplateWithTheNameAndKeepsWhatIsTyped) {
  RegistraFixture f("key Down\nkey Enter\ntype 12/05/40\nkey Enter\nkey Esc\n");
  RunRegistra(f.p);
  const std::string table = ReadFile(f.tablePath);
  ASSERT_EQ(table.size(), kClinicalTableSize);
  EXPECT_EQ(f.Cell(kNameCell), "Mario Rossi" + std::string(25, ' '));
  EXPECT_EQ(f.Cell({60, 8, 9}), "12/05/40 ");
  // Everything outside the cells is the template's.
  const std::string tpl = ReadFile(TVX_SOURCE_DIR "/data/PATIENT.TAB");
  EXPECT_EQ(table.substr(0, kNameCell.offset()), tpl.substr(0, kNameCell.offset()));
  EXPECT_EQ(table.substr(4000), tpl.substr(4000));
}

TEST(Registra, PagesWrapAroundAndTheLastCellStaysCurrent) {
  struct Case {
    const char* keys;
    TableCell cell;
  };
  // clang-format off
  const Case cases[] = {
      {"key PgUp\nkey Enter\ntype A\nkey Enter\nkey Esc\n", {20, 50, 8}},                 // page 1 -> 4
      {"key PgUp\nkey PgDn\nkey Enter\ntype B\nkey Enter\nkey Esc\n", {20, 6, 10}},       // page 4 -> 1
      {"key PgDn\nkey PgDn\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\ntype C\nkey Enter\nkey Esc\n",
       {21, 42, 50}},                                                                      // last cell of page 3
      {"key Enter\ntype D\nkey Enter\nkey Enter\ntype E\nkey Enter\nkey Esc\n", {60, 8, 9}},  // Enter moves on
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RegistraFixture f(c.keys);
    RunRegistra(f.p);
    const std::string cell = f.Cell(c.cell);
    EXPECT_NE(cell[0], ' ');
    EXPECT_EQ(cell.substr(1), std::string(c.cell.width - 1u, ' '));
  }
}

TEST(Registra, CtrlPPrintsTheWholeTable) {
  RegistraFixture f("key Ctrl-P\nkey Esc\n");
  RunRegistra(f.p);
  const std::string table = ReadFile(f.tablePath);
  EXPECT_EQ(std::string(f.t.printerPtr->bytes.begin(), f.t.printerPtr->bytes.end()), table);
}

TEST(Registra, ACtrlPOfTheUserListPrintsNothingHere) {
  RegistraFixture f("key Down\nkey Esc\n");
  f.p.users.PrintRequest = true;  // as Ctrl-P in the user list leaves it
  RunRegistra(f.p);
  EXPECT_TRUE(f.t.printerPtr->bytes.empty());
}

TEST(Registra, ATableOfAnotherLengthIsLeftUntouched) {
  RegistraFixture f("key Space\nkey Space\n");  // one for each message
  const std::string shortTable(4999, 'x');
  std::ofstream(f.tablePath, std::ios::binary) << shortTable;
  RunRegistra(f.p);
  EXPECT_EQ(ReadFile(f.tablePath), shortTable);
  f.p.record.Systolic = 120;
  EXPECT_TRUE(PostResultsToTable(f.p));  // the save goes on; the table is not touched
  EXPECT_EQ(ReadFile(f.tablePath), shortTable);
}

// The frame of a page reaches left of the table area (the text starts at x 60): a shorter page
// after a longer one, and the main screen after Registra, keep no piece of it.
TEST(Registra, NoPieceOfAFrameOutlivesItsPage) {
  testing::TestFolder shots;
  const std::string page3 = shots.str() + "/page3.png";
  RegistraFixture f("key PgDn\nkey PgDn\nsnap " + page3 + "\nkey Esc\n");
  RunRegistra(f.p);
  auto litInStrip = [](const platform::Framebuffer& fb, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = 56; x < 68; ++x) n += fb.at(x, y) == 15;
    }
    return n;
  };
  const int firstRow = 16 * 12 - 40;
  const int bottom = 20 + 40 * 12 - 25 - 1;
  EXPECT_EQ(litInStrip(f.p.host.screen(), 20, bottom), 0);
  platform::Framebuffer shot;
  ASSERT_TRUE(platform::ReadPng(page3, &shot));
  EXPECT_GT(litInStrip(shot, firstRow - 2, firstRow + 5 * 15), 0);  // page 3's own frame, 5 rows
  EXPECT_EQ(litInStrip(shot, firstRow + 5 * 15 + 1, bottom), 0);    // nothing of page 2's 10 rows
}

// A full cell: the editor's cursor mark stands past the cell's end, and goes with the edit.
TEST(Registra, AFullCellLeavesNoCursorMarkBehind) {
  testing::TestFolder shots;
  const std::string shot = shots.str() + "/cell.png";
  RegistraFixture f("key Down\nkey Enter\ntype 123456789\nkey Enter\nsnap " + shot + "\nkey Esc\n");
  RunRegistra(f.p);
  platform::Framebuffer fb;
  ASSERT_TRUE(platform::ReadPng(shot, &fb));
  const int rowY = 16 * 12 - 40 + 3 * 15;  // row 8, the fourth shown row of page 1
  const int after = 8 * 60 + 20 + 8 * 9;   // just past the cell (60, 8, 9)
  for (int x = after; x <= after + 8; ++x) EXPECT_EQ(fb.at(x, rowY + 12), f.p.screen.BackgroundColour) << x;
  EXPECT_EQ(f.Cell({60, 8, 9}), "123456789");
}

// A table that cannot be written back: the failure lines stand where the user sees them, whatever
// origin the screen before left, and the table keeps what it held.
TEST(Registra, AFailedWriteBackIsShownOnTheScreen) {
  testing::TestFolder shots;
  const std::string shot = shots.str() + "/fail.png";
  RegistraFixture f("key Esc\nkey Enter\ntype X\nkey Enter\nkey Esc\nsnap " + shot + "\nkey Space\n");
  RunRegistra(f.p);  // the table is made
  const std::string before = ReadFile(f.tablePath);
  f.p.screen.PanelOrigin = Point{140, 30 * 12 + 28};  // as the beat view leaves it on VGA
  testing::Faults(*f.t.host).FailChangesFrom(testing::Faults(*f.t.host).changeCount());
  RunRegistra(f.p);
  EXPECT_EQ(ReadFile(f.tablePath), before);
  platform::Framebuffer fb;
  ASSERT_TRUE(platform::ReadPng(shot, &fb));
  for (const int y : {40 + 100 - 14, 40 + 100}) {
    int lit = 0;
    for (int row = y; row < y + 14; ++row) {
      for (int x = 190; x < 190 + 408; ++x) lit += fb.at(x, row) == 15;
    }
    EXPECT_GT(lit, 50) << y;
  }
}

TEST(ClinicalPosting, EachSavePostsItsValuesAndChanges) {
  RegistraFixture f;
  MeasurementRecord& r = f.p.record;
  r.Systolic = 120;
  r.MeanPressure = 95;
  r.Diastolic = 80;
  r.PulseRate = 72;
  r.MeasuredAt = TimeStamp{101, 12, 24, 18, 5};
  ASSERT_TRUE(PostResultsToTable(f.p));
  EXPECT_EQ(f.Cell({25, 47, 3}), "120");
  EXPECT_EQ(f.Cell({31, 47, 4}), "    ");
  EXPECT_EQ(f.Cell({62, 46, 9}), "12/24/01 ");
  r.Systolic = 108;
  ASSERT_TRUE(PostResultsToTable(f.p));
  EXPECT_EQ(f.Cell({31, 47, 4}), "-012");
  EXPECT_EQ(f.Cell({53, 48, 4}), "+000");
}

TEST(ClinicalPosting, WithoutATemplateTheSaveGoesOnAndNothingIsCreated) {
  RegistraFixture f;
  fs::remove(f.t.folder.path() / "PATIENT.TAB");
  EXPECT_TRUE(PostResultsToTable(f.p));
  EXPECT_FALSE(fs::exists(f.tablePath));
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {
// Not a check: writes pictures of page 1 and 4 for a person to look at (TVX_REGISTRA_PICTURE).
TEST(Registra, PictureForInspection) {
  const char* out = std::getenv("TVX_REGISTRA_PICTURE");
  if (out == nullptr) GTEST_SKIP();
  RegistraFixture f(std::string("snap ") + out + "-1.png\nkey PgUp\nsnap " + out + "-4.png\nkey Esc\n");
  RunRegistra(f.p);
}
}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// The table shows a measurement only once it is stored: a save refused at the limit posts
// nothing, however often it is repeated.
TEST(ClinicalPosting, ASaveRefusedAtTheLimitPostsNothing) {
  RegistraFixture f("type S\nkey Space\ntype S\nkey Space\n");
  // An index that already counts 1,280 measurements.
  TrendIndexHeader h;
  h.count = MaxMeasurements;
  h.highestSystolic = 130;
  h.lowestDiastolic = 70;
  h.highestPulseRate = 80;
  h.lowestPulseRate = 60;
  std::vector<uint8_t> bytes(kTrendRecordSize * (MaxMeasurements + 1u), 0);
  h.Encode(std::span<uint8_t, kTrendRecordSize>(bytes.data(), kTrendRecordSize));
  testing::WriteFile(testing::UserFileHostPath(f.p, "&D"), std::string(bytes.begin(), bytes.end()));
  MeasurementRecord& r = f.p.record;
  r.Systolic = 121;
  r.MeanPressure = 94;
  r.Diastolic = 79;
  r.PulseRate = 66;
  r.MeasuredAt = TimeStamp{91, 3, 5, 10, 0};
  f.p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
  const std::string before = ReadFile(f.tablePath);
  RunSave(f.p);
  EXPECT_NE(f.p.StatusFlags & status::MeasurementUnsaved, 0);  // refused
  RunSave(f.p);
  EXPECT_NE(f.p.StatusFlags & status::MeasurementUnsaved, 0);
  EXPECT_EQ(ReadFile(f.tablePath), before);
}

}  // namespace
}  // namespace tvx
