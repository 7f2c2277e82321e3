// The clinical table's file: what an open finds and makes, and what a merged write keeps.
#include "store/clinical_table_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/test_process.h"
#include "tests/users/users_rig.h"

namespace tvx::store {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

constexpr char kTable[] = "LQ.&B";

std::string Template() {
  std::string t(kClinicalTableSize, ' ');
  for (size_t k = 0; k < t.size(); k += kClinicalRowBytes) t[k] = '|';
  return t;
}

std::string Table(char fill) { return std::string(kClinicalTableSize, fill); }

std::string AsText(const ClinicalBytes& b) { return {b.begin(), b.end()}; }

TEST(ClinicalTableFile, OpenFindsOrMakesOnlyWhatItMay) {
  struct Case {
    const char* what;
    std::optional<std::string> templ;  // none: no PATIENT.TAB
    std::optional<std::string> table;  // none: no table
    Failure failure;                   // Damaged with `detail`, or ok when `made` tells
    const char* detail;
    bool ok;
    bool made;
  };
  const std::string model = Template();
  const Case cases[] = {
      {"a missing table is made from the template", model, std::nullopt, {}, "", true, true},
      {"a whole table is read as it is", model, Table('x'), {}, "", true, false},
      {"a whole table needs no template", std::nullopt, Table('x'), {}, "", true, false},
      {"a copy of the template cut off is made anew", model, model.substr(0, 1234), {}, "", true, true},
      {"an empty table is made anew", model, std::string(), {}, "", true, true},
      {"a short table of the patient's is left", model, Table('x').substr(0, 1234), Failure::Damaged,
       kTableOfWrongLength, false, false},
      {"a long table is left", model, Table('x') + "y", Failure::Damaged, kTableOfWrongLength, false, false},
      {"no template, no table", std::nullopt, std::nullopt, Failure::Missing, "", false, false},
      {"a short template is not copied", model.substr(0, 4999), std::nullopt, Failure::Damaged,
       kTemplateOfWrongLength, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    platform::FileSystem files(folder.str());
    if (c.templ) testing::WriteFile(folder.path() / kClinicalTemplateName, *c.templ);
    if (c.table) testing::WriteFile(folder.path() / kTable, *c.table);
    const Result<ClinicalTable> got = OpenOrCreateClinicalTable(files, kTable);
    ASSERT_EQ(got.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(got.failure(), c.failure);
      EXPECT_EQ(got.detail(), c.detail);
      // What was there stays as it was, and nothing is made where there was nothing.
      if (c.table) {
        EXPECT_EQ(testing::ReadFile(folder.path() / kTable), *c.table);
      } else {
        EXPECT_FALSE(fs::exists(folder.path() / kTable));
      }
      continue;
    }
    EXPECT_EQ(got->made, c.made);
    const std::string expected = c.made ? model : *c.table;
    EXPECT_EQ(AsText(got->bytes), expected);
    EXPECT_EQ(testing::ReadFile(folder.path() / kTable), expected);
  }
}

TEST(ClinicalTableFile, ATableThatCannotBeOpenedIsRefusedAndNeverMadeAnew) {
  TestFolder folder;
  platform::FileSystem files(folder.str());
  testing::WriteFile(folder.path() / kClinicalTemplateName, Template());
  fs::create_directory(folder.path() / kTable);  // there, but no file that opens
  EXPECT_EQ(OpenOrCreateClinicalTable(files, kTable).failure(), Failure::Refused);
  EXPECT_TRUE(fs::is_directory(folder.path() / kTable));
}

TEST(ClinicalTableFile, AMergedWriteKeepsWhatWasPostedMeanwhile) {
  TestFolder folder;
  platform::FileSystem files(folder.str());
  ClinicalBytes edited{};
  std::fill(edited.begin(), edited.end(), 'e');
  ClinicalBytes expected{};
  std::fill(expected.begin(), expected.end(), 'p');
  TakeEditedCells(expected, edited);
  ASSERT_NE(AsText(expected), AsText(edited));  // some bytes are no user's to edit

  // Posted to by another workstation since it was read: its cells stay, the user's are taken.
  testing::WriteFile(folder.path() / kTable, Table('p'));
  Result<platform::FileSystem::Replaced> stored = ReplaceClinicalTableMerged(files, kTable, edited);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(platform::Written(*stored));
  EXPECT_EQ(testing::ReadFile(folder.path() / kTable), AsText(expected));

  // Gone meanwhile: the edit is all there is.
  fs::remove(folder.path() / kTable);
  ASSERT_TRUE(ReplaceClinicalTableMerged(files, kTable, edited));
  EXPECT_EQ(testing::ReadFile(folder.path() / kTable), AsText(edited));

  // No longer whole, or not to be read: left as it is.
  testing::WriteFile(folder.path() / kTable, "cut");
  stored = ReplaceClinicalTableMerged(files, kTable, edited);
  EXPECT_EQ(stored.failure(), Failure::Damaged);
  EXPECT_EQ(testing::ReadFile(folder.path() / kTable), "cut");
  fs::remove(folder.path() / kTable);
  fs::create_directory(folder.path() / kTable);
  EXPECT_FALSE(ReplaceClinicalTableMerged(files, kTable, edited));
  EXPECT_TRUE(fs::is_directory(folder.path() / kTable));
}

}  // namespace
}  // namespace tvx::store
