// Several workstations on one data folder: real processes, each with its own program and file
// system, save measurements for one patient while others add and delete users, all at once.
// Afterwards every save that was reported done is in the index under its own number, naming its
// own file, and the user list holds exactly the users that were added and not deleted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>

#include "deluser/delete_user.h"
#include "tests/users/patient_files.h"
#include "users/storage.h"
#include "users/users.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using testing::FolderProgram;
using testing::TestFolder;

constexpr int kSavers = 4;
constexpr int kSavesEach = 6;
const std::vector<std::string> kAdded = {"E1", "F2", "G3", "E4", "H5"};
const std::vector<std::string> kDeleted = {"D1", "E9", "D3"};

// Children wait here until all of them have been started, so that their work overlaps.
struct StartGate {
  int fds[2] = {-1, -1};
  StartGate() { EXPECT_EQ(::pipe(fds), 0); }
  void Wait() const {
    ::close(fds[1]);
    char c = 0;
    (void)::read(fds[0], &c, 1);
  }
  void Open() {
    ::close(fds[1]);
    ::close(fds[0]);
  }
};

struct Trial {
  int reportedSaves = 0;
  int indexed = 0;
  std::string damage;
};

Trial RunTrial() {
  TestFolder folder;
  fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", folder.path() / "PATIENT.TAB");
  {
    platform::FileSystem files(folder.str());
    // The patient first, so that deletions after it never renumber it.
    testing::WriteUserList(files, {"AB", "D1", "E9", "D3"}, 1);
  }
  StartGate gate;
  std::vector<pid_t> savers, others;
  const auto spawn = [&](auto body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      gate.Wait();
      int status = 0;
      try {
        status = body();
      } catch (...) {
        status = 99;
      }
      ::_exit(status);
    }
    return pid;
  };
  for (int s = 0; s < kSavers; ++s) {
    savers.push_back(spawn([&, s] {
      int done = 0;
      for (int i = 0; i < kSavesEach; ++i) {
        FolderProgram f(folder, "key s\nkey Space\nkey Space\nkey Space\n");
        f.p().users.CurrentUserNumber = 1;
        testing::SeededMeasurement(f.p(), static_cast<uint8_t>(1 + s * kSavesEach + i));
        f.Run(RunSave);
        done += !(f.p().StatusFlags & status::MeasurementUnsaved);
      }
      return done;
    }));
  }
  others.push_back(spawn([&] {
    int added = 0;
    for (const std::string& code : kAdded) {
      FolderProgram f(folder, "type Paziente " + code + "\nkey Enter\nkey S\nkey N\nkey Space\nkey Space\n");
      FindOrAddResult r;
      f.Run([&](Program& p) { r = FindOrAddUser(p, code); });
      added += r.outcome == FindOrAddOutcome::Selected;
    }
    return added == static_cast<int>(kAdded.size()) ? 0 : 1;
  }));
  others.push_back(spawn([&] {
    int deleted = 0;
    for (const std::string& code : kDeleted) {
      platform::FileSystem files(folder.str());
      deleted += deluser::DeleteUserByCode(files, code, [](const UserEntry&) { return true; }).deleted;
    }
    return deleted == static_cast<int>(kDeleted.size()) ? 0 : 1;
  }));
  gate.Open();
  Trial t;
  for (const pid_t pid : savers) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    t.reportedSaves += WIFEXITED(raw) ? WEXITSTATUS(raw) : 0;
  }
  for (const pid_t pid : others) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0)
      t.damage += "an addition or a deletion did not go through; ";
  }
  t.indexed = testing::CheckTrend(folder.path(), "LQ", t.damage);
  std::vector<std::string> present = kAdded;
  present.push_back("AB");
  const std::set<std::string> codes = testing::CheckUsers(folder, present, t.damage);
  for (const std::string& gone : kDeleted) {
    if (codes.count(gone) > 0) t.damage += "deleted user " + gone + " came back; ";
  }
  if (codes.size() != present.size()) t.damage += "the list holds other users than it should; ";
  return t;
}

TEST(SharedFolder, WorkstationsSavingAddingAndDeletingAtOnceLoseNothing) {
  constexpr int kTrials = 6;
  int lost = 0;
  int saves = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const Trial t = RunTrial();
    EXPECT_EQ(t.damage, "") << "trial " << trial;
    // A save refused because the index was held for too long is not lost: it said so.
    EXPECT_EQ(t.indexed, t.reportedSaves) << "trial " << trial;
    lost += std::max(0, t.reportedSaves - t.indexed);
    saves += t.reportedSaves;
  }
  EXPECT_GT(saves, 0);
  std::cout << "[ shared   ] " << kTrials << " trials of " << kSavers << " workstations saving " << kSavesEach
            << " times each, one adding " << kAdded.size() << " users and one deleting " << kDeleted.size()
            << ": " << saves << " saves, " << lost << " lost\n";
}

}  // namespace
}  // namespace tvx
