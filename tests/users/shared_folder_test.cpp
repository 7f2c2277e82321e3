// Several workstations on one data folder: real processes, each with its own program and file
// system, save measurements for one patient while others add and delete users, all at once, as
// one account or as two (the folder shared by the accounts of a clinic, with the usual umask).
// Afterwards every save that was reported done is in the index under its own number, naming its
// own file, and the user list holds exactly the users that were added and not deleted.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
  int mixed = 0;  // entries whose file holds another save's curve
  std::string damage;
};

struct Sharing {
  const char* name;
  int trials;
  int savers;
  int savesEach;
  // The accounts the workstations run as, in turn (none: this test's own); each with the umask
  // 022, in a folder every one of them may write, the patient's files readable and writable by
  // all.
  std::vector<uid_t> accounts;
};

// The patient's index, table and first measurement made by this account, writable by all, and no
// lock file yet: the workstations make those themselves.
void PrepareForAccounts(const TestFolder& folder) {
  {
    FolderProgram f(folder, "key s\nkey Space\nkey Space\nkey Space\n");
    f.p().users.CurrentUserNumber = 1;
    testing::SeededMeasurement(f.p(), 200);
    f.Run(RunSave);
  }
  fs::permissions(folder.path(), fs::perms::all);
  for (const auto& e : fs::directory_iterator(folder.path())) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lck") == 0) {
      fs::remove(e.path());
    } else {
      fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    }
  }
}

void BecomeAccount(const Sharing& s, std::size_t k) {
  if (s.accounts.empty()) return;
  const uid_t id = s.accounts[k % s.accounts.size()];
  ::umask(022);
  if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(98);
}

Trial RunTrial(const Sharing& s) {
  TestFolder folder;
  fs::copy_file(TVX_SOURCE_DIR "/data/PATIENT.TAB", folder.path() / "PATIENT.TAB");
  {
    platform::FileSystem files(folder.str());
    // The patient first, so that deletions after it never renumber it.
    testing::WriteUserList(files, {"AB", "D1", "E9", "D3"}, 1);
  }
  if (!s.accounts.empty()) PrepareForAccounts(folder);
  StartGate gate;
  std::vector<pid_t> savers, others;
  std::size_t started = 0;
  const auto spawn = [&](auto body) {
    const std::size_t k = started++;
    const pid_t pid = ::fork();
    if (pid == 0) {
      BecomeAccount(s, k);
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
  for (int w = 0; w < s.savers; ++w) {
    savers.push_back(spawn([&, w] {
      int done = 0;
      for (int i = 0; i < s.savesEach; ++i) {
        FolderProgram f(folder, "key s\nkey Space\nkey Space\nkey Space\n");
        f.p().users.CurrentUserNumber = 1;
        testing::SeededMeasurement(f.p(), static_cast<uint8_t>(1 + (w * s.savesEach + i) % 199));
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
  t.indexed = testing::CheckTrend(folder.path(), "LQ", t.damage) - (s.accounts.empty() ? 0 : 1);
  for (std::size_t at = t.damage.find("another curve"); at != std::string::npos;
       at = t.damage.find("another curve", at + 1)) {
    ++t.mixed;
  }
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
  const Sharing sharings[] = {
      {"one account", 6, 4, 6, {}},
      // Each account's lock files must be writable by the other, or the other's writes either
      // go unlocked or are refused.
      {"two accounts (uid 1001 and 1002)", 1, 2, 110, {1001, 1002}},
  };
  for (const Sharing& s : sharings) {
    if (!s.accounts.empty() && ::geteuid() != 0) {
      std::cout << "[ shared   ] " << s.name << ": skipped, it needs to be run as root to change accounts\n";
      continue;
    }
    int lost = 0;
    int saves = 0;
    int indexed = 0;
    int mixed = 0;
    for (int trial = 0; trial < s.trials; ++trial) {
      const Trial t = RunTrial(s);
      EXPECT_EQ(t.damage, "") << s.name << ", trial " << trial;
      // A save refused because the index was held for too long is not lost: it said so.
      EXPECT_EQ(t.indexed, t.reportedSaves) << s.name << ", trial " << trial;
      lost += std::max(0, t.reportedSaves - t.indexed);
      saves += t.reportedSaves;
      indexed += t.indexed;
      mixed += t.mixed;
    }
    EXPECT_GT(saves, 0) << s.name;
    // Between accounts no save may be refused for want of a lock the other made.
    if (!s.accounts.empty()) {
      EXPECT_EQ(saves, s.trials * s.savers * s.savesEach) << s.name;
    }
    std::cout << "[ shared   ] " << s.name << ": " << s.trials << " trials of " << s.savers
              << " workstations saving " << s.savesEach << " times each, one adding " << kAdded.size()
              << " users and one deleting " << kDeleted.size() << ": " << saves << " saves reported, " << indexed
              << " entries present, " << mixed << " mixed, " << lost << " lost\n";
  }
}

}  // namespace
}  // namespace tvx
