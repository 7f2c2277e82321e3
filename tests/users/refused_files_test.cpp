// Existing files that cannot be opened, files cut short before their header, and files held by
// another workstation: nothing existing is destroyed, the user is told with the program's boxes,
// and the measurement itself is saved whenever its own files can be written.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "deluser/delete_user.h"
#include "formats/clinical_cells.h"
#include "program/handlers.h"
#include "tests/test_process.h"
#include "tests/users/patient_files.h"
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

// Measurement files that no index names (an index lost, or cut inside its header by another
// program): a save numbering from 1 would replace the patient's first measurement. It fails with
// the disk error lines and the files stay as they are.
TEST(RefusedFiles, AMeasurementFileNoIndexNamesIsNeverReplaced) {
  for (const int indexLength : {-1, 0, 6}) {
    SCOPED_TRACE(indexLength);
    Patient patient;
    const std::string first = ReadFile(patient.file("01"));
    fs::remove(patient.file("&D"));
    const auto length = static_cast<std::size_t>(std::max(indexLength, 0));
    if (indexLength >= 0) testing::WriteFile(patient.file("&D"), std::string(length, '\0'));
    FolderProgram f(patient.folder, "key s\n");
    f.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(f.p(), 2);
    f.Run(RunSave);
    EXPECT_TRUE(f.p().StatusFlags & status::MeasurementUnsaved);
    EXPECT_TRUE(ReadFile(patient.file("01")) == first) << "measurement 1 was written over";
    EXPECT_EQ(fs::exists(patient.file("&D")), indexLength >= 0);
    if (indexLength >= 0) {
      EXPECT_EQ(ReadFile(patient.file("&D")).size(), length);
    }
    EXPECT_NE(f.events.str().find("script ended"), std::string::npos);  // the disk error lines waited
  }
}

// Another workstation holds the file for longer than the wait, or no lock that excludes the
// others can be had (its lock file cannot be opened): the program says so and changes nothing.
TEST(RefusedFiles, AFileHeldElsewhereOrWhoseLockCannotBeHadIsReported) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held elsewhere" : "a lock file that cannot be opened");
    Patient patient;
    const std::string index = ReadFile(patient.file("&D"));
    const std::string table = ReadFile(patient.file("&B"));
    platform::FileSystem other(patient.folder.str());
    // Holds, or makes unopenable, the lock of `file` (a folder in the lock file's place).
    const auto block = [&](const std::string& file) {
      if (held) return other.Lock(file, platform::FileSystem::LockMode::Exclusive);
      fs::remove(patient.folder.path() / ("." + file + ".lck"));
      fs::create_directory(patient.folder.path() / ("." + file + ".lck"));
      return platform::FileLock();
    };
    const auto unblock = [&](const std::string& file) {
      if (!held) fs::remove(patient.folder.path() / ("." + file + ".lck"));
    };
    // A save of user 1 while the lock of `file` cannot be had; the box waits for its key.
    const auto saveWhileBlocked = [&](const std::string& file) {
      const platform::FileLock lock = block(file);
      FolderProgram f(patient.folder, "key s\n");
      f.fs().SetLockWait(100'000);
      f.p().users.CurrentUserNumber = 1;
      testing::SeededMeasurement(f.p(), 2);
      f.Run(RunSave);
      unblock(file);
      EXPECT_NE(f.events.str().find("script ended"), std::string::npos) << file;
      return (f.p().StatusFlags & status::MeasurementUnsaved) != 0;
    };
    {
      EXPECT_TRUE(saveWhileBlocked("LQ.&D"));
      EXPECT_EQ(ReadFile(patient.file("&D")), index);
      EXPECT_FALSE(fs::exists(patient.file("02")));
    }
    {
      // The table: the measurement is saved, the table is not updated and the user told.
      EXPECT_FALSE(saveWhileBlocked("LQ.&B"));
      EXPECT_EQ(ReadFile(patient.file("&B")), table);
    }
    {
      // The list, while a new user's name is typed: nothing is added.
      const std::string list = ReadFile(patient.folder.path() / "USER.NME");
      const platform::FileLock lock = block("USER.NME");
      FolderProgram f(patient.folder, "type Nuovo\nkey Enter\nkey S\n");
      f.fs().SetLockWait(100'000);
      FindOrAddResult r;
      f.Run([&](Program& p) { r = FindOrAddUser(p, "C1"); });
      unblock("USER.NME");
      EXPECT_EQ(r.outcome, FindOrAddOutcome::Cancelled);
      EXPECT_TRUE(ReadFile(patient.folder.path() / "USER.NME") == list) << "the list was written";
    }
    {
      // deluser's pass: refused, the list as it was.
      const std::string list = ReadFile(patient.folder.path() / "USER.NME");
      const platform::FileLock lock = block("USER.NME");
      testing::FaultyFileSystem files(patient.folder.str());
      files.SetLockWait(100'000);
      const deluser::DeletionPass pass =
          deluser::DeleteUserByCode(files, "AB", [](const UserEntry&) { return true; });
      unblock("USER.NME");
      EXPECT_FALSE(pass.deleted);
      EXPECT_TRUE(held ? pass.busy : pass.writeFailed);
      EXPECT_TRUE(ReadFile(patient.folder.path() / "USER.NME") == list) << "the list was written";
    }
  }
}

// Another workstation, at every key this program waits for, tries the locks of the patient's
// files: none may be held by a box that waits for a person.
class LockSpy final : public platform::Frontend {
 public:
  explicit LockSpy(const TestFolder& folder) : other_(folder.str()) { other_.SetLockWait(0); }
  void Pump(std::deque<platform::Key>&) override {
    for (const char* file : {"LQ.&D", "LQ.&B", "USER.NME"}) {
      if (other_.Lock(file, platform::FileSystem::LockMode::Exclusive).busy()) heldAtWait.insert(file);
    }
    ++waits;
  }
  void WaitForInput(uint64_t) override {}
  void Present(const platform::Framebuffer&, const platform::TextScreen&) override {}
  std::set<std::string> heldAtWait;
  int waits = 0;

 private:
  testing::FaultyFileSystem other_;
};

TEST(RefusedFiles, NoLockIsHeldWhileABoxWaitsForItsKey) {
  struct Case {
    const char* name;
    std::string script;
    std::function<void(FolderProgram&)> act;
    int64_t failFrom;  // the change from which the disk refuses every one
  };
  const auto save = [](FolderProgram& f) {
    f.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(f.p(), 2);
    f.Run(RunSave);
  };
  const std::vector<Case> cases = {
      {"Salva, the measurement file refused", "key s\nkey Space\nkey Space\n", save, 0},
      {"Salva, the entry refused", "key s\nkey Space\nkey Space\n", save, 4},
      {"Registra, the table refused", "key Enter\ntype 12/05/40\nkey Enter\nkey Esc\nkey Space\nkey Space\n",
       [](FolderProgram& f) {
         f.p().users.CurrentUserNumber = 1;
         f.p().StatusFlags = 0;
         f.p().screen.SetDisplayMode(kVga);
         f.Run(RunRegistra);
       },
       0},
      {"a new user, the list refused", "type Nuovo\nkey Enter\nkey S\nkey Space\nkey Space\n",
       [](FolderProgram& f) { f.Run([](Program& p) { FindOrAddUser(p, "C1"); }); }, 0},
      {"the range, the list refused", "key Space\nkey Space\n",
       [](FolderProgram& f) {
         f.p().users.CurrentUserNumber = 1;
         f.Run(SaveUserRange);
       },
       0},
  };
  for (const Case& c : cases) {
    Patient patient;
    LockSpy* spy = nullptr;
    FolderProgram f(patient.folder, c.script, [&](platform::Clock&) {
      auto made = std::make_unique<LockSpy>(patient.folder);
      spy = made.get();
      return made;
    });
    f.fs().FailChangesFrom(c.failFrom);
    c.act(f);
    ASSERT_NE(spy, nullptr);
    EXPECT_GT(spy->waits, 0) << c.name;  // a box waited
    EXPECT_EQ(spy->heldAtWait, std::set<std::string>{}) << c.name;
  }
}

// The disk reports an error at the folder's flush after a whole write: the change is in place
// and is reported as made (the save counts, the table shows it), with the warning box that
// waits for a key where a flushed change shows none.
TEST(RefusedFiles, AChangeMadeWhoseFlushFailedIsReportedAsMade) {
  for (const int stored : {0, 1}) {
    SCOPED_TRACE(stored == 0 ? "a first save (index and table made)" : "a second save");
    for (const bool flushFails : {false, true}) {
      TestFolder folder;
      fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", folder.path() / "PATIENT.TAB");
      {
        FolderProgram f(folder, "key s\n");
        testing::WriteUserList(f.fs(), {"AB"}, 1);
        for (int k = 0; k < stored; ++k) {
          FolderProgram save(folder, "key s\n");
          save.p().users.CurrentUserNumber = 1;
          testing::SeededMeasurement(save.p(), 1);
          save.Run(RunSave);
        }
      }
      FolderProgram f(folder, "key s\n");
      f.fs().FailFolderFlush(flushFails);
      f.p().users.CurrentUserNumber = 1;
      testing::SeededMeasurement(f.p(), 7);
      f.Run(RunSave);
      EXPECT_FALSE(f.p().StatusFlags & status::MeasurementUnsaved) << flushFails;
      std::string damage;
      EXPECT_EQ(testing::CheckTrend(folder.path(), "LQ", damage), stored + 1) << flushFails;
      EXPECT_EQ(damage, "");
      const std::string table = ReadFile(folder.path() / "LQ.&B");
      ASSERT_EQ(table.size(), kClinicalTableSize);
      EXPECT_EQ(table.substr(TableCell{25, 47, 3}.offset(), 3), "107") << flushFails;
      EXPECT_EQ(f.events.str().find("script ended") != std::string::npos, flushFails);

      // Registra's edit of the same table.
      FolderProgram r(folder, "key Enter\ntype 12/05/40\nkey Enter\nkey Esc\n");
      r.fs().FailFolderFlush(flushFails);
      r.p().users.CurrentUserNumber = 1;
      r.p().StatusFlags = 0;
      r.p().screen.SetDisplayMode(kVga);
      r.Run(RunRegistra);
      EXPECT_NE(ReadFile(folder.path() / "LQ.&B"), table) << "Registra, " << flushFails;
      EXPECT_EQ(r.events.str().find("script ended") != std::string::npos, flushFails) << "Registra";
    }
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
