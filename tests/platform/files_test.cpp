#include "platform/files.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <span>

#include "tests/faulty_file_system.h"

namespace fs = std::filesystem;
using tvx::platform::FileSystem;
using tvx::testing::FaultyFileSystem;

namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    path = fs::temp_directory_path() /
           ("tvx-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
};

}  // namespace

TEST(FileSystem, ResolvesDosPathsInsideTheDriveFolder) {
  TempFolder t;
  fs::create_directories(t.path / "Data");
  std::ofstream(t.path / "Data" / "user.nme") << "x";
  FaultyFileSystem files(t.path.string());
  EXPECT_EQ(*files.HostPath("A:\\DATA\\USER.NME"), (t.path / "Data" / "user.nme").string());
  EXPECT_EQ(*files.HostPath("data/USER.NME"), (t.path / "Data" / "user.nme").string());
  EXPECT_EQ(*files.HostPath("A:..\\..\\etc\\passwd"), (t.path / "etc" / "passwd").string());
  EXPECT_FALSE(files.HostPath("C:\\X").has_value());
  EXPECT_TRUE(files.Exists("a:\\data\\user.nme"));
}

TEST(FileSystem, InjectedFailuresStopChangesFromTheGivenOne) {
  TempFolder t;
  FaultyFileSystem files(t.path.string());
  files.FailChangesFrom(1);
  auto f = files.Create("ONE.BIN");
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.Write("abc", 3), 0);
  EXPECT_FALSE(files.MakeDirectory("DIR"));
}

TEST(FileSystem, ProbeTellsMissingAndProtectedDrives) {
  TempFolder t;
  FaultyFileSystem files(t.path.string());
  EXPECT_TRUE(files.ProbeDrive('A').ready);
  EXPECT_FALSE(files.ProbeDrive('B').ready);
  files.SetWriteProtected('A', true);
  EXPECT_TRUE(files.ProbeDrive('A').writeProtected);
  EXPECT_TRUE(fs::is_empty(t.path));
}

TEST(FileSystem, NamesWithAmpersandsAndMixedCaseReachOneHostFile) {
  TempFolder t;
  fs::create_directories(t.path / "Pazienti");
  FaultyFileSystem files(t.path.string());
  files.MapDrive('c', (t.path / "Pazienti").string());
  // A directory typed with an "&" in it is an ordinary name on the disk.
  ASSERT_TRUE(files.MakeDirectory("C:\\ROSSI&CO"));
  {
    auto f = files.Create("c:/rossi&co/R&1.DAT");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.Write("abc", 3), 3);
  }
  EXPECT_TRUE(fs::exists(t.path / "Pazienti" / "ROSSI&CO" / "R&1.DAT"));
  // Re-creating under another case truncates the same file instead of making a second one.
  { EXPECT_TRUE(files.Create("C:\\Rossi&Co\\r&1.dat").ok()); }
  EXPECT_EQ(fs::file_size(t.path / "Pazienti" / "ROSSI&CO" / "R&1.DAT"), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path / "Pazienti" / "ROSSI&CO"), fs::directory_iterator()),
            1);
  // ".." stops at the drive's folder, also in the middle of a path.
  EXPECT_EQ(*files.HostPath("C:\\ROSSI&CO\\..\\..\\..\\X"), (t.path / "Pazienti" / "X").string());
  EXPECT_FALSE(files.Open("C:..\\USER.NME", false).ok());
  // A letter without a folder is a drive that is not ready: nothing opens, nothing is made.
  EXPECT_FALSE(files.Create("D:\\X.DAT").ok());
  EXPECT_FALSE(files.MakeDirectory("D:\\X"));
  EXPECT_FALSE(files.ProbeDrive('d').ready);
  EXPECT_TRUE(files.ProbeDrive('c').ready);
}

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The names in a folder that the program would see (not the hidden locks).
int VisibleFiles(const fs::path& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string()[0] != '.';
  return n;
}

int HiddenTemporaries(const fs::path& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    n += name[0] == '.' && name.find(".lck") == std::string::npos;
  }
  return n;
}

}  // namespace

// A whole-file replacement fails at any of its steps without touching the old file or leaving a
// temporary behind; when all steps succeed the new content is there with the old file's mode.
TEST(FileSystem, ReplaceWholeIsAllOrNothing) {
  TempFolder t;
  std::ofstream(t.path / "DATA.BIN", std::ios::binary) << "old content";
  fs::permissions(t.path / "DATA.BIN",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  int64_t steps = 0;
  {
    FaultyFileSystem files(t.path.string());
    ASSERT_EQ(files.ReplaceWhole("DATA.BIN", Bytes("new")), FileSystem::Replaced::Flushed);
    steps = files.changeCount();
    EXPECT_EQ(Slurp(t.path / "DATA.BIN"), "new");
    EXPECT_EQ(fs::status(t.path / "DATA.BIN").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  EXPECT_EQ(steps, 5);  // temporary made, written, flushed, renamed, folder flushed
  for (int64_t k = 0; k < steps - 1; ++k) {
    std::ofstream(t.path / "DATA.BIN", std::ios::binary) << "old content";
    FaultyFileSystem files(t.path.string());
    files.FailOneChange(k);
    EXPECT_EQ(files.ReplaceWhole("DATA.BIN", Bytes("new")), FileSystem::Replaced::NotWritten) << k;
    EXPECT_EQ(Slurp(t.path / "DATA.BIN"), "old content") << k;
    EXPECT_EQ(HiddenTemporaries(t.path), 0) << k;
    EXPECT_EQ(VisibleFiles(t.path), 1) << k;
  }
  // Past the rename the new content is there whatever the folder's flush does: it is reported
  // as written, with the flush's failure, never as not written.
  for (const bool byHook : {false, true}) {
    std::ofstream(t.path / "DATA.BIN", std::ios::binary) << "old content";
    FaultyFileSystem files(t.path.string());
    if (byHook) {
      files.FailFolderFlush(true);
    } else {
      files.FailOneChange(steps - 1);
    }
    EXPECT_EQ(files.ReplaceWhole("DATA.BIN", Bytes("new")), FileSystem::Replaced::NotFlushed) << byHook;
    EXPECT_EQ(Slurp(t.path / "DATA.BIN"), "new") << byHook;
    EXPECT_EQ(HiddenTemporaries(t.path), 0) << byHook;
  }
}

// The temporary files that writers stopped in the middle left behind go at the next whole write
// of the same file (made under the lock every writer of it holds); nothing else is touched.
TEST(FileSystem, ReplaceWholeTakesAwayTheTemporariesOfItsOwnFileOnly) {
  TempFolder t;
  for (const char* name : {".DATA.BIN.Ab3xZ9", ".data.bin.000000", ".DATA.BIN.lck", ".OTHER.BIN.Ab3xZ9",
                           ".DATA.BIN.Ab3xZ", "DATA.BIN.Ab3xZ9"}) {
    std::ofstream(t.path / name) << "left";
  }
  FaultyFileSystem files(t.path.string());
  ASSERT_EQ(files.ReplaceWhole("DATA.BIN", Bytes("new")), FileSystem::Replaced::Flushed);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(t.path)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"DATA.BIN", ".DATA.BIN.lck", ".OTHER.BIN.Ab3xZ9", ".DATA.BIN.Ab3xZ",
                                         "DATA.BIN.Ab3xZ9"}));
}

// A creation is all or nothing as a replacement is, and never takes the place of a file that is
// there, whatever the case of its name.
TEST(FileSystem, CreateWholeMakesOnlyANewFile) {
  TempFolder t;
  int64_t steps = 0;
  {
    FaultyFileSystem files(t.path.string());
    ASSERT_EQ(files.CreateWhole("NEW.ID", Bytes("first")), FileSystem::CreateResult::Created);
    steps = files.changeCount();
    EXPECT_EQ(files.CreateWhole("NEW.ID", Bytes("second")), FileSystem::CreateResult::Exists);
    EXPECT_EQ(files.CreateWhole("new.id", Bytes("second")), FileSystem::CreateResult::Exists);
  }
  EXPECT_EQ(Slurp(t.path / "NEW.ID"), "first");
  EXPECT_EQ(HiddenTemporaries(t.path), 0);
  EXPECT_EQ(steps, 5);  // temporary made, written, flushed, linked, folder flushed
  for (int64_t k = 0; k < steps - 1; ++k) {
    fs::remove(t.path / "OTHER.ID");
    FaultyFileSystem files(t.path.string());
    files.FailOneChange(k);
    EXPECT_EQ(files.CreateWhole("OTHER.ID", Bytes("made")), FileSystem::CreateResult::Failed) << k;
    EXPECT_FALSE(fs::exists(t.path / "OTHER.ID")) << k;
    EXPECT_EQ(HiddenTemporaries(t.path), 0) << k;
  }
}

TEST(FileSystem, AnExistingFileThatRefusesOpeningIsNeverReplaced) {
  TempFolder t;
  std::ofstream(t.path / "RO.BIN") << "kept";
  std::ofstream(t.path / "BAD.BIN") << "kept";
  fs::permissions(t.path / "RO.BIN", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  FaultyFileSystem files(t.path.string());
  files.FailOpening("BAD.BIN");
  const struct {
    const char* name;
    FileSystem::OpenFailure why;
  } cases[] = {{"RO.BIN", FileSystem::OpenFailure::ReadOnly},
               {"BAD.BIN", FileSystem::OpenFailure::DiskError},
               {"NONE.BIN", FileSystem::OpenFailure::Missing}};
  for (const auto& c : cases) {
    EXPECT_FALSE(files.Open(c.name, true).ok()) << c.name;
    EXPECT_EQ(files.lastOpenFailure(), c.why) << c.name;
  }
  EXPECT_EQ(files.ReplaceWhole("RO.BIN", Bytes("new")), FileSystem::Replaced::NotWritten);
  EXPECT_EQ(files.ReplaceWhole("BAD.BIN", Bytes("new")), FileSystem::Replaced::NotWritten);
  EXPECT_EQ(Slurp(t.path / "RO.BIN"), "kept");
  EXPECT_EQ(Slurp(t.path / "BAD.BIN"), "kept");
  EXPECT_EQ(files.ReplaceWhole("NONE.BIN", Bytes("made")), FileSystem::Replaced::Flushed);
  EXPECT_EQ(Slurp(t.path / "NONE.BIN"), "made");
}

// Two FileSystems stand for two workstations: an exclusive lock keeps the other out for the
// bounded wait, shared locks go together, and the lock outlives a replacement of its file.
TEST(FileSystem, LocksExcludeOtherOpenersAndSurviveReplacement) {
  TempFolder t;
  FileSystem one(t.path.string());
  FaultyFileSystem two(t.path.string());
  two.SetLockWait(50'000);
  {
    const auto held = one.Lock("USER.NME", FileSystem::LockMode::Exclusive);
    ASSERT_FALSE(held.busy());
    ASSERT_TRUE(tvx::platform::Written(one.ReplaceWhole("USER.NME", Bytes("list"))));  // a new file now
    EXPECT_TRUE(two.Lock("user.nme", FileSystem::LockMode::Exclusive).busy());
    EXPECT_TRUE(two.Lock("USER.NME", FileSystem::LockMode::Shared).busy());
    EXPECT_FALSE(two.Lock("OTHER.NME", FileSystem::LockMode::Exclusive).busy());
  }
  {
    const auto a = one.Lock("USER.NME", FileSystem::LockMode::Shared);
    const auto b = two.Lock("USER.NME", FileSystem::LockMode::Shared);
    EXPECT_FALSE(a.busy());
    EXPECT_FALSE(b.busy());
    EXPECT_TRUE(two.Lock("USER.NME", FileSystem::LockMode::Exclusive).busy());
  }
  EXPECT_FALSE(two.Lock("USER.NME", FileSystem::LockMode::Exclusive).busy());
  // The lock file is hidden beside the data; the program sees only its own file.
  EXPECT_TRUE(fs::exists(t.path / ".USER.NME.lck"));
  EXPECT_EQ(VisibleFiles(t.path), 1);
}

// A lock that cannot be had in a way that excludes the other workstations refuses the writer
// (and tells why); a reader goes on. New lock files may be opened for writing by every account
// whatever the umask of the one that made them; an old one of this account is mended.
TEST(FileSystem, AWriterThatCannotHaveAnExcludingLockIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    bool refused;
    bool readOnly;
  };
  const std::vector<Case> cases = {
      {"a lock file made with a umask of 077", [](const fs::path&) {}, false, false},
      {"an old lock file of this account, 0644",
       [](const fs::path& f) {
         std::ofstream(f / ".DATA.BIN.lck") << "";
         fs::permissions(f / ".DATA.BIN.lck", fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
       },
       false, false},
      {"a lock file that cannot be opened (a folder in its place)",
       [](const fs::path& f) { fs::create_directory(f / ".DATA.BIN.lck"); }, true, false},
      {"a lock file planted as a link to a private file, which keeps its mode",
       [](const fs::path& f) {
         std::ofstream(f / "private") << "secret";
         fs::permissions(f / "private", fs::perms::owner_read | fs::perms::owner_write);
         fs::create_symlink(f / "private", f / ".DATA.BIN.lck");
       },
       true, false},
      {"a folder nobody may write (also for a super-user)",
       [](const fs::path& f) {
         fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
       },
       true, true},
  };
  for (const Case& c : cases) {
    TempFolder t;
    c.prepare(t.path);
    const mode_t mask = ::umask(077);
    FaultyFileSystem files(t.path.string());
    auto lock = files.Lock("DATA.BIN", FileSystem::LockMode::Exclusive);
    ::umask(mask);
    EXPECT_EQ(lock.held(), !c.refused) << c.name;
    EXPECT_EQ(lock.refused(), c.refused) << c.name;
    EXPECT_EQ(lock.readOnly(), c.readOnly) << c.name;
    EXPECT_FALSE(lock.busy()) << c.name;
    if (!c.refused) {
      EXPECT_EQ(fs::status(t.path / ".DATA.BIN.lck").permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                    fs::perms::others_read | fs::perms::others_write)
          << c.name;
    }
    if (c.readOnly) {
      EXPECT_EQ(files.ReplaceWhole("DATA.BIN", Bytes("new")), FileSystem::Replaced::NotWritten) << c.name;
      EXPECT_FALSE(fs::exists(t.path / "DATA.BIN")) << c.name;
    }
    if (fs::exists(t.path / "private")) {
      EXPECT_EQ(fs::status(t.path / "private").permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << c.name;
    }
    lock.Release();
    // Readers are served where no lock can be had.
    const auto shared = files.Lock("DATA.BIN", FileSystem::LockMode::Shared);
    EXPECT_FALSE(shared.refused()) << c.name;
    fs::permissions(t.path, fs::perms::owner_all);
  }
}

// An old lock file another account made with the umask's mode: this account cannot open it for
// writing, so its writer is refused (as write-protected) rather than locking in a way the other
// does not see; its reader still takes a read lock on it. Needs two accounts: run as root.
TEST(FileSystem, ALockFileOfAnotherAccountThatCannotBeWrittenRefusesTheWriter) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as the accounts 1001 and 1002";
  TempFolder t;
  fs::permissions(t.path, fs::perms::all);
  const fs::path lockFile = t.path / ".DATA.BIN.lck";
  std::ofstream(lockFile) << "";
  ASSERT_EQ(::chown(lockFile.c_str(), 1001, 1001), 0);
  fs::permissions(lockFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(1002) != 0 || ::setuid(1002) != 0) ::_exit(10);
    FaultyFileSystem files(t.path.string());
    auto writer = files.Lock("DATA.BIN", FileSystem::LockMode::Exclusive);
    if (writer.held() || !writer.refused() || !writer.readOnly()) ::_exit(11);
    auto reader = files.Lock("DATA.BIN", FileSystem::LockMode::Shared);
    if (!reader.held()) ::_exit(12);
    ::_exit(0);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);  // 11: the writer was not refused; 12: the reader got no lock
  // The account that owns it mends its mode when it next opens it.
  const pid_t owner = ::fork();
  if (owner == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(1001) != 0 || ::setuid(1001) != 0) ::_exit(10);
    FaultyFileSystem files(t.path.string());
    ::_exit(files.Lock("DATA.BIN", FileSystem::LockMode::Exclusive).held() ? 0 : 11);
  }
  ::waitpid(owner, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(fs::status(lockFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                fs::perms::others_read | fs::perms::others_write);
}

namespace {

// Runs `body` in a child process, as another workstation would; whether it returned true.
template <typename F>
bool InOtherProcess(F&& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

// The name the lookup gives, relative to the drive's folder.
std::string Found(const FileSystem& files, const fs::path& root, const std::string& dos) {
  return fs::path(*files.HostPath(dos)).lexically_relative(root).string();
}

}  // namespace

// A name is found whatever its case. Where several names differ only in case, the one spelt as
// asked wins, then the all-capitals one, then the all-small one, then the first in byte order;
// a name that is not there at all stays as it was asked, so that a new file gets that name.
TEST(FileSystem, FindsANameWhateverItsCase) {
  struct Case {
    std::vector<std::string> onDisk;
    std::string asked;
    std::string found;
  };
  const Case cases[] = {
      {{"ROSSI.001"}, "ROSSI.001", "ROSSI.001"},
      {{"rossi.001"}, "ROSSI.001", "rossi.001"},
      {{"Rossi.001"}, "ROSSI.001", "Rossi.001"},
      {{"ROSSI.001"}, "rossi.001", "ROSSI.001"},
      {{"ROSSI.&D"}, "Rossi.&d", "ROSSI.&D"},
      {{"ROSSI.001", "rossi.001"}, "ROSSI.001", "ROSSI.001"},
      {{"ROSSI.001", "rossi.001"}, "rossi.001", "rossi.001"},
      {{"ROSSI.001", "rossi.001", "Rossi.001"}, "rOSSI.001", "ROSSI.001"},
      {{"rossi.001", "Rossi.001"}, "rOSSI.001", "rossi.001"},
      {{"rOSSI.001", "Rossi.001"}, "ROSSI.001", "Rossi.001"},
      {{"ROSSI.002"}, "ROSSI.001", "ROSSI.001"},
      {{}, "Nuovo.Dat", "Nuovo.Dat"},
      {{"dati/rossi.001"}, "DATI\\ROSSI.001", "dati/rossi.001"},
      {{"Dati/Rossi.001"}, "dati\\ROSSI.001", "Dati/Rossi.001"},
  };
  for (const Case& c : cases) {
    TempFolder t;
    for (const std::string& name : c.onDisk) {
      fs::create_directories((t.path / name).parent_path());
      Touch(t.path / name);
    }
    // A program that has looked into the folder before finds the same as a new one.
    FileSystem warm(t.path.string());
    (void)warm.HostPath("ABSENT.XYZ");
    (void)warm.HostPath("DATI\\ABSENT.XYZ");
    FileSystem fresh(t.path.string());
    EXPECT_EQ(Found(fresh, t.path, c.asked), c.found) << c.asked;
    EXPECT_EQ(Found(warm, t.path, c.asked), c.found) << c.asked << " after an earlier lookup";
  }
}

// What another workstation does to the folder after this one has read its names is seen at the
// next lookup, and so is what this program itself makes, renames or deletes.
TEST(FileSystem, LookupsSeeEveryChangeOfTheFolder) {
  TempFolder t;
  FaultyFileSystem files(t.path.string());
  EXPECT_FALSE(files.Exists("ROSSI.002"));  // every form missing: the folder's names are read
  ASSERT_TRUE(InOtherProcess([&] { return std::ofstream(t.path / "Rossi.002").good(); }));
  EXPECT_EQ(Found(files, t.path, "ROSSI.002"), "Rossi.002");
  ASSERT_TRUE(InOtherProcess([&] {
    std::error_code e;
    fs::rename(t.path / "Rossi.002", t.path / "rOSSI.002", e);
    return !e;
  }));
  EXPECT_EQ(Found(files, t.path, "ROSSI.002"), "rOSSI.002");
  ASSERT_TRUE(InOtherProcess([&] { return fs::remove(t.path / "rOSSI.002"); }));
  EXPECT_FALSE(files.Exists("ROSSI.002"));
  EXPECT_EQ(Found(files, t.path, "ROSSI.002"), "ROSSI.002");
  // Another program in this process, as another workstation on the same machine.
  FileSystem other(t.path.string());
  { ASSERT_TRUE(other.Create("Bianchi.001").ok()); }
  EXPECT_EQ(Found(files, t.path, "BIANCHI.001"), "Bianchi.001");
  // A child process that goes on with this program (a fork) takes none of its reports.
  ASSERT_TRUE(InOtherProcess([&] {
    const bool made = std::ofstream(t.path / "Gialli.001").good();
    return made && files.Exists("GIALLI.001");
  }));
  Touch(t.path / "Rosa.001");
  EXPECT_EQ(Found(files, t.path, "GIALLI.001"), "Gialli.001");
  // This program's own changes.
  ASSERT_TRUE(tvx::platform::Written(files.ReplaceWhole("Verdi.&D", Bytes("index"))));
  EXPECT_EQ(Found(files, t.path, "VERDI.&D"), "Verdi.&D");
  EXPECT_EQ(Slurp(t.path / "Verdi.&D"), "index");
  ASSERT_TRUE(files.MakeDirectory("Dati"));
  EXPECT_TRUE(files.IsDirectory("DATI"));
  EXPECT_FALSE(files.Exists("DATI\\NERI.001"));
  ASSERT_TRUE(files.Delete("verdi.&d"));
  EXPECT_FALSE(files.Exists("VERDI.&D"));
  // A folder put in the place of the one read before is read anew.
  ASSERT_TRUE(InOtherProcess([&] {
    std::error_code e;
    fs::rename(t.path / "Dati", t.path / "Vecchi", e);
    fs::create_directories(t.path / "Dati");
    return !e && std::ofstream(t.path / "Dati" / "Neri.001").good();
  }));
  EXPECT_EQ(Found(files, t.path, "DATI\\NERI.001"), "Dati/Neri.001");
}

// Two workstations saving into one file in turn: each waits for the other's lock and then takes
// it, and no change is lost or refused.
TEST(FileSystem, AWaiterTakesTheLockOnceItIsFree) {
  TempFolder t;
  constexpr int kEach = 150;
  {
    FaultyFileSystem files(t.path.string());
    ASSERT_TRUE(tvx::platform::Written(files.ReplaceWhole("COUNT.DAT", Bytes("0"))));
  }
  const auto saver = [&] {
    FaultyFileSystem files(t.path.string());
    for (int i = 0; i < kEach; ++i) {
      const auto lock = files.Lock("COUNT.DAT", FileSystem::LockMode::Exclusive);
      if (!lock.held()) return false;
      const auto bytes = files.ReadWhole("COUNT.DAT", 16);
      if (!bytes) return false;
      const int n = std::stoi(std::string(bytes->begin(), bytes->end()));
      if (!tvx::platform::Written(files.ReplaceWhole("COUNT.DAT", Bytes(std::to_string(n + 1))))) return false;
    }
    return true;
  };
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(saver() ? 0 : 1);
  EXPECT_TRUE(saver());
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  EXPECT_EQ(Slurp(t.path / "COUNT.DAT"), std::to_string(2 * kEach));
}
