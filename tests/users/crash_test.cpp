// Every writer of the patients' files, stopped at each of its file operations in turn: the
// process is killed there (SIGKILL, a write cut in half first), or that operation fails, or
// every operation fails from there on. Afterwards a fresh program opens the folder and every
// record is checked: the users findable by code, each trend entry naming a whole file with its
// own curve, and every file written whole either as it was or as it was meant to become.
#include <gtest/gtest.h>

#include <functional>

#include "deluser/delete_user.h"
#include "formats/clinical_cells.h"
#include "program/handlers.h"
#include "setup/setup.h"
#include "tests/test_process.h"
#include "tests/users/patient_files.h"
#include "users/clinical_table.h"
#include "users/storage.h"
#include "users/users.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using testing::FolderProgram;
using testing::InChild;
using testing::TestFolder;

constexpr char kStem[] = "LQ";  // of the code "AB"

enum class Stop { Kill, FailOne, FailFromThenOn };

struct Writer {
  const char* name;
  std::function<void(const TestFolder&)> prepare;
  std::string script;
  std::function<void(FolderProgram&)> act;
  std::vector<std::string> users;  // users that must survive
  std::vector<std::string> files;  // files written whole: as before or as after, nothing else
  // A whole state such a file may also be left in: one made first and changed afterwards.
  std::map<std::string, std::string> between = {};
  // What a workstation does next in the folder, after the stop, before the folder is checked.
  std::function<void(const TestFolder&)> next = {};
};

// The state a writer starts from: the users, and `saves` measurements of user 1 (AB) stored
// through the program itself, the clinical table made from the template with them.
void Prepare(const TestFolder& folder, const std::vector<std::string>& codes, int saves) {
  fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", folder.path() / "PATIENT.TAB");
  FolderProgram f(folder, std::string(static_cast<std::size_t>(saves), 's'));
  testing::WriteUserList(f.fs(), codes, 1);
  for (int k = 1; k <= saves; ++k) {
    FolderProgram save(folder, "key s\n");
    save.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(save.p(), static_cast<uint8_t>(k));
    save.Run(RunSave);
    ASSERT_FALSE(save.p().StatusFlags & status::MeasurementUnsaved);
  }
}

void Save(FolderProgram& f, uint8_t seed) {
  f.p().users.CurrentUserNumber = 1;
  testing::SeededMeasurement(f.p(), seed);
  f.Run(RunSave);
}

// Registra on user 1's table with no measurement on the screen.
void EditTheTable(FolderProgram& f) {
  f.p().users.CurrentUserNumber = 1;
  f.p().StatusFlags = 0;
  f.p().screen.SetDisplayMode(kVga);
  f.Run(RunRegistra);
}

// Everything the folder holds, as a fresh program meets it.
std::string Damage(const Writer& w, const TestFolder& folder,
                   const std::map<std::string, std::string>& before,
                   const std::map<std::string, std::string>& after) {
  std::string damage;
  const std::set<std::string> codes = testing::CheckUsers(folder, w.users, damage);
  const uint16_t count = testing::CheckTrend(folder.path(), kStem, damage);
  for (const std::string& name : w.files) {
    const fs::path path = folder.path() / name;
    const std::string now = fs::exists(path) ? testing::ReadFile(path) : "(none)";
    const auto between = w.between.find(name);
    if (now != before.at(name) && now != after.at(name) &&
        (between == w.between.end() || now != between->second)) {
      damage += name + " is neither old nor new; ";
    }
  }
  // The clinical table shows the newest results only once they are stored.
  const fs::path table = folder.path() / (std::string(kStem) + ".&B");
  if (fs::exists(table) && before.count(kStem + std::string(".&B")) > 0) {
    const std::string now = testing::ReadFile(table);
    if (now == after.at(kStem + std::string(".&B")) && now != before.at(kStem + std::string(".&B"))) {
      const std::string systolic = now.substr(TableCell{25, 47, 3}.offset(), 3);
      const bool posted = systolic.find_first_not_of("0123456789") == std::string::npos;
      if (posted && std::stoi(systolic) - 100 > count)
        damage += "the table shows a measurement that is not stored; ";
    }
  }
  (void)codes;
  return damage;
}

std::map<std::string, std::string> Snapshot(const Writer& w, const TestFolder& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : w.files) {
    const fs::path path = folder.path() / name;
    files[name] = fs::exists(path) ? testing::ReadFile(path) : "(none)";
  }
  return files;
}

struct Tally {
  int points = 0;
  int damaged = 0;
};

// Runs the writer once to the end, then once per file operation with that operation stopped.
Tally StopEverywhere(const Writer& w, Stop how) {
  std::map<std::string, std::string> before, after;
  int64_t operations = 0;
  {
    TestFolder folder;
    w.prepare(folder);
    before = Snapshot(w, folder);
    FolderProgram f(folder, w.script);
    w.act(f);
    operations = f.fs().changeCount();
    after = Snapshot(w, folder);
    if (w.next) w.next(folder);
    EXPECT_EQ(Damage(w, folder, before, after), "") << w.name << " undisturbed";
  }
  Tally tally;
  for (int64_t k = 0; k < operations; ++k) {
    TestFolder folder;
    w.prepare(folder);
    const testing::ChildEnd end = InChild([&] {
      FolderProgram f(folder, w.script);
      if (how == Stop::Kill) f.fs().KillAtChange(k);
      if (how == Stop::FailOne) f.fs().FailOneChange(k);
      if (how == Stop::FailFromThenOn) f.fs().FailChangesFrom(k);
      w.act(f);
      return 0;
    });
    if (how == Stop::Kill) {
      EXPECT_TRUE(end.killed) << w.name << ", operation " << k;
    } else {
      EXPECT_EQ(end.status, 0) << w.name << ", operation " << k;
    }
    ++tally.points;
    if (w.next) w.next(folder);
    const std::string damage = Damage(w, folder, before, after);
    if (!damage.empty()) ++tally.damaged;
    EXPECT_EQ(damage, "") << w.name << ", operation " << k << (how == Stop::Kill ? " killed" : " failed");
  }
  return tally;
}

std::vector<Writer> Writers() {
  const std::vector<std::string> four = {"AB", "0X", "B7", "a9"};
  const std::string table = std::string(kStem) + ".&B";
  const std::string name = "USER.NME";
  return {
      {"Salva, first measurement",
       [](const TestFolder& f) { Prepare(f, {"AB"}, 0); },
       "key s\nkey Space\nkey Space\n",
       [](FolderProgram& f) { Save(f, 1); },
       {"AB"},
       {table},
       // the table made from the template, before the results are posted into it
       {{table, testing::ReadFile(TVX_SOURCE_DIR "/data/PATIENT.TAB")}}},
      {"Salva, first measurement, and the next save after the stop",
       [](const TestFolder& f) { Prepare(f, {"AB"}, 0); },
       "key s\nkey Space\nkey Space\n",
       [](FolderProgram& f) { Save(f, 1); },
       {"AB"},
       {},
       {},
       [](const TestFolder& folder) {
         FolderProgram f(folder, "key s\nkey Space\nkey Space\nkey Space\n");
         Save(f, 2);
       }},
      {"Salva, third measurement",
       [](const TestFolder& f) { Prepare(f, {"AB"}, 2); },
       "key s\nkey Space\nkey Space\n",
       [](FolderProgram& f) { Save(f, 3); },
       {"AB"},
       {table}},
      {"Registra",
       [](const TestFolder& f) { Prepare(f, {"AB"}, 1); },
       "key Enter\ntype 12/05/40\nkey Enter\nkey Esc\nkey Space\nkey Space\n",
       EditTheTable,
       {"AB"},
       {table}},
      {"Registra, first visit (the table made from the template)",
       [](const TestFolder& f) { Prepare(f, {"AB"}, 0); },
       "key Enter\ntype 12/05/40\nkey Enter\nkey Esc\nkey Space\nkey Space\n",
       EditTheTable,
       {"AB"},
       {table},
       {{table, testing::ReadFile(TVX_SOURCE_DIR "/data/PATIENT.TAB")}}},
      {"a new user in a new bucket",
       [four](const TestFolder& f) { Prepare(f, four, 0); },
       "type Paziente C1\nkey Enter\nkey S\nkey N\nkey Space\nkey Space\n",
       [](FolderProgram& f) { f.Run([](Program& p) { FindOrAddUser(p, "C1"); }); },
       four,
       {}},
      {"a new user at the end of a chain",
       [four](const TestFolder& f) { Prepare(f, four, 0); },
       "type Paziente A7\nkey Enter\nkey S\nkey N\nkey Space\nkey Space\n",
       [](FolderProgram& f) { f.Run([](Program& p) { FindOrAddUser(p, "A7"); }); },
       four,
       {}},
      {"the first user of a new list",
       [](const TestFolder& f) {
         Prepare(f, {}, 0);
         fs::remove(f.path() / "USER.NME");
       },
       "type Paziente AB\nkey Enter\nkey S\nkey N\nkey Space\nkey Space\n",
       [](FolderProgram& f) { f.Run([](Program& p) { FindOrAddUser(p, "AB"); }); },
       {},
       {}},
      {"deluser",
       [four](const TestFolder& f) { Prepare(f, four, 0); },
       "",
       [](FolderProgram& f) {
         deluser::DeleteUserByCode(f.fs(), "0X", [](const UserEntry&) { return true; });
       },
       {"AB", "B7", "a9"},
       {name}},
      {"setup",
       [](const TestFolder& f) { testing::WriteFile(f.path() / "Measure.CFG", std::string("422\x09", 4)); },
       "key Space\ntype 23\nkey 4\nkey S\nkey Space\n",
       [](FolderProgram& f) { setup::RunSetup(*f.host); },
       {},
       {"Measure.CFG"}},
      {"setup, missing file",
       [](const TestFolder&) {},
       "key Space\ntype 32\nkey 4\nkey S\nkey Space\n",
       [](FolderProgram& f) { setup::RunSetup(*f.host); },
       {},
       {"Measure.CFG"},
       {{"Measure.CFG", std::string("111\x04", 4)}}},  // the defaults made at the start
  };
}

TEST(PatientFiles, NoStopAtAnyFileOperationDamagesARecord) {
  for (const Writer& w : Writers()) {
    const Tally killed = StopEverywhere(w, Stop::Kill);
    const Tally failedOnce = StopEverywhere(w, Stop::FailOne);
    const Tally failedOn = StopEverywhere(w, Stop::FailFromThenOn);
    std::cout << "[ crash    ] " << w.name << ": " << killed.points << " kill points, " << killed.damaged
              << " damaged; " << failedOnce.points + failedOn.points << " write-error points, "
              << failedOnce.damaged + failedOn.damaged << " damaged\n";
    EXPECT_GT(killed.points, 0) << w.name;
  }
}

}  // namespace
}  // namespace tvx
