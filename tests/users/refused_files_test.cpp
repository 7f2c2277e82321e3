// Existing files that cannot be opened, files cut short before their header, and files held by
// another workstation: nothing existing is destroyed, the user is told with the program's boxes,
// and the measurement itself is saved whenever its own files can be written.
#include <gtest/gtest.h>

#include "deluser/delete_user.h"
#include "program/handlers.h"
#include "tests/test_process.h"
#include "tests/users/patient_files.h"
#include "users/clinical_cells.h"
#include "users/clinical_table.h"
#include "users/storage.h"
#include "users/users.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using testing::FolderProgram;
using testing::ReadFile;
using testing::TestFolder;

// User AB (stem LQ) with one stored measurement and its clinical table, in the working folder.
struct Patient {
  Patient() {
    fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", folder.path() / "PATIENT.TAB");
    FolderProgram f(folder, "key s\n");
    testing::WriteUserList(f.fs(), {"AB"}, 1);
    f.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(f.p(), 1);
    f.Run(RunSave);
  }
  fs::path file(const std::string& ext) const { return folder.path() / ("LQ." + ext); }
  TestFolder folder;
};

bool WriteProtect(const fs::path& p) {
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  return true;
}

TEST(RefusedFiles, ATableThatCannotBeOpenedIsKeptAndTheMeasurementStillSaved) {
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "write-protected table" : "disk error on the table");
    Patient patient;
    const std::string table = ReadFile(patient.file("&B"));
    if (readOnly) WriteProtect(patient.file("&B"));
    FolderProgram f(patient.folder, "key s\n");
    if (!readOnly) f.fs().FailOpening("LQ.&B");
    f.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(f.p(), 2);
    f.Run(RunSave);
    EXPECT_FALSE(f.p().StatusFlags & status::MeasurementUnsaved);
    std::string damage;
    EXPECT_EQ(testing::CheckTrend(patient.folder.path(), "LQ", damage), 2);
    EXPECT_EQ(damage, "");
    EXPECT_EQ(ReadFile(patient.file("&B")), table);
    EXPECT_EQ(f.host->beepCount(), 0u);
    EXPECT_NE(f.events.str().find("script ended"), std::string::npos);  // a box waited for its key

    // Registra shows the write-protection or drive box and changes nothing.
    FolderProgram r(patient.folder, "");
    if (!readOnly) r.fs().FailOpening("LQ.&B");
    r.p().users.CurrentUserNumber = 1;
    r.p().StatusFlags = 0;
    r.p().screen.SetDisplayMode(kVga);
    r.Run(RunRegistra);
    EXPECT_NE(r.events.str().find("script ended"), std::string::npos);
    EXPECT_EQ(ReadFile(patient.file("&B")), table);
  }
}

TEST(RefusedFiles, AnIndexThatCannotBeOpenedIsKeptAndNothingIsSaved) {
  Patient patient;
  const std::string index = ReadFile(patient.file("&D"));
  WriteProtect(patient.file("&D"));
  FolderProgram f(patient.folder, "key s\nkey Space\n");
  f.p().users.CurrentUserNumber = 1;
  testing::SeededMeasurement(f.p(), 2);
  f.Run(RunSave);
  EXPECT_TRUE(f.p().StatusFlags & status::MeasurementUnsaved);
  EXPECT_EQ(ReadFile(patient.file("&D")), index);
  EXPECT_FALSE(fs::exists(patient.file("02")));
}

// Files that open but cannot be read (a bad sector): nothing is written from the zeros such a
// read leaves. Numbered from an index header of zeros, the save would put measurement 1 and its
// entry over the first ones; a change of the list would write a count of 0 over its users.
TEST(RefusedFiles, NothingIsWrittenFromAFileThatCannotBeRead) {
  Patient patient;
  const std::string index = ReadFile(patient.file("&D"));
  const std::string first = ReadFile(patient.file("01"));
  const std::string list = ReadFile(patient.folder.path() / "USER.NME");
  {
    FolderProgram f(patient.folder, "key s\nkey Space\n");
    f.fs().FailReading("LQ.&D");
    f.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(f.p(), 2);
    f.Run(RunSave);
    EXPECT_TRUE(f.p().StatusFlags & status::MeasurementUnsaved);
    EXPECT_TRUE(ReadFile(patient.file("&D")) == index) << "the index was written";
    EXPECT_TRUE(ReadFile(patient.file("01")) == first) << "measurement 1 was written over";
    EXPECT_FALSE(fs::exists(patient.file("02")));
  }
  {
    FolderProgram f(patient.folder, "");
    f.fs().FailReading("USER.NME");
    f.p().users.CurrentUserNumber = 1;
    f.Run([](Program& p) { StoreLastSelected(p, 1); });
    EXPECT_NE(f.events.str().find("script ended"), std::string::npos);  // the box said so
    EXPECT_TRUE(ReadFile(patient.folder.path() / "USER.NME") == list) << "the list was written";
  }
}

// Files left at 0 bytes (or cut inside their header) by a creation that was stopped: they count
// as missing and are made anew by the next save, never read as a header of zeros.
TEST(RefusedFiles, FilesCutBeforeTheirHeaderAreMadeAnew) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{6}}) {
    SCOPED_TRACE(length);
    TestFolder folder;
    fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", folder.path() / "PATIENT.TAB");
    const std::string tpl = ReadFile(folder.path() / "PATIENT.TAB");
    testing::WriteFile(folder.path() / "LQ.&D", std::string(length, '\0'));
    testing::WriteFile(folder.path() / "LQ.&B", tpl.substr(0, length));
    FolderProgram f(folder, "key s\n");
    testing::WriteUserList(f.fs(), {"AB"}, 1);
    f.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(f.p(), 1);
    f.Run(RunSave);
    EXPECT_FALSE(f.p().StatusFlags & status::MeasurementUnsaved);
    const std::vector<uint8_t> index = testing::ReadBytes(folder.path() / "LQ.&D");
    ASSERT_EQ(index.size(), 30u);
    EXPECT_EQ(index[4], 70);  // the lowest diastolic is the measurement's, not 0
    EXPECT_EQ(index[8], 61);  // and so is the lowest pulse rate
    const std::string table = ReadFile(folder.path() / "LQ.&B");
    ASSERT_EQ(table.size(), kClinicalTableSize);
    EXPECT_EQ(table.substr(TableCell{25, 47, 3}.offset(), 3), "101");
  }
}

// Another workstation holds the file for longer than the wait: the program says so and
// changes nothing.
TEST(RefusedFiles, AFileHeldElsewhereIsWaitedForThenReported) {
  Patient patient;
  const std::string index = ReadFile(patient.file("&D"));
  const std::string table = ReadFile(patient.file("&B"));
  platform::FileSystem other(patient.folder.str());
  // A save of user 1 while another workstation holds `file`; the busy box waits for its key.
  const auto saveWhileHeld = [&](const char* file) {
    const platform::FileLock held = other.Lock(file, platform::FileSystem::LockMode::Exclusive);
    FolderProgram f(patient.folder, "key s\n");
    f.fs().SetLockWait(100'000);
    f.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(f.p(), 2);
    f.Run(RunSave);
    EXPECT_NE(f.events.str().find("script ended"), std::string::npos) << file;
    return (f.p().StatusFlags & status::MeasurementUnsaved) != 0;
  };
  {
    EXPECT_TRUE(saveWhileHeld("LQ.&D"));
    EXPECT_EQ(ReadFile(patient.file("&D")), index);
    EXPECT_FALSE(fs::exists(patient.file("02")));
  }
  {
    // The table held: the measurement is saved, the table is not updated and the user told.
    EXPECT_FALSE(saveWhileHeld("LQ.&B"));
    EXPECT_EQ(ReadFile(patient.file("&B")), table);
  }
  {
    // The list held while a new user's name is typed: nothing is added.
    const std::string list = ReadFile(patient.folder.path() / "USER.NME");
    const platform::FileLock held = other.Lock("USER.NME", platform::FileSystem::LockMode::Exclusive);
    FolderProgram f(patient.folder, "type Nuovo\nkey Enter\nkey S\n");
    f.fs().SetLockWait(100'000);
    FindOrAddResult r;
    f.Run([&](Program& p) { r = FindOrAddUser(p, "C1"); });
    EXPECT_EQ(r.outcome, FindOrAddOutcome::Cancelled);
    EXPECT_TRUE(ReadFile(patient.folder.path() / "USER.NME") == list) << "the list was written";
  }
}

// Another workstation's deluser renumbers the users while this one has AB selected: the save
// still goes into AB's files, found by its code, not into those of whoever has AB's old number.
TEST(RefusedFiles, ASelectedUserRenumberedElsewhereIsFoundByCode) {
  TestFolder folder;
  FolderProgram f(folder, "key s\n");
  testing::WriteUserList(f.fs(), {"ZZ", "AB"}, 2);
  f.p().users.CurrentUserNumber = 2;
  f.p().users.SelectedCode = "AB";
  {
    platform::FileSystem other(folder.str());
    ASSERT_TRUE(deluser::DeleteUserByCode(other, "ZZ", [](const UserEntry&) { return true; }).deleted);
  }
  testing::SeededMeasurement(f.p(), 1);
  f.Run(RunSave);
  EXPECT_FALSE(f.p().StatusFlags & status::MeasurementUnsaved);
  EXPECT_EQ(f.p().users.CurrentUserNumber, 1);
  EXPECT_TRUE(fs::exists(folder.path() / "LQ.01"));
  std::string damage;
  EXPECT_EQ(testing::CheckTrend(folder.path(), "LQ", damage), 1);
}

}  // namespace
}  // namespace tvx
