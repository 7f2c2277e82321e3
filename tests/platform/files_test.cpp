#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using tvx::platform::FileSystem;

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
  FileSystem files(t.path.string());
  EXPECT_EQ(*files.HostPath("A:\\DATA\\USER.NME"), (t.path / "Data" / "user.nme").string());
  EXPECT_EQ(*files.HostPath("data/USER.NME"), (t.path / "Data" / "user.nme").string());
  EXPECT_EQ(*files.HostPath("A:..\\..\\etc\\passwd"), (t.path / "etc" / "passwd").string());
  EXPECT_FALSE(files.HostPath("C:\\X").has_value());
  EXPECT_TRUE(files.Exists("a:\\data\\user.nme"));
}

TEST(FileSystem, InjectedFailuresStopChangesFromTheGivenOne) {
  TempFolder t;
  FileSystem files(t.path.string());
  files.FailChangesFrom(1);
  auto f = files.Create("ONE.BIN");
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.Write("abc", 3), 0);
  EXPECT_FALSE(files.MakeDirectory("DIR"));
}

TEST(FileSystem, ProbeTellsMissingAndProtectedDrives) {
  TempFolder t;
  FileSystem files(t.path.string());
  EXPECT_TRUE(files.ProbeDrive('A').ready);
  EXPECT_FALSE(files.ProbeDrive('B').ready);
  files.SetWriteProtected('A', true);
  EXPECT_TRUE(files.ProbeDrive('A').writeProtected);
  EXPECT_TRUE(fs::is_empty(t.path));
}

TEST(FileSystem, NamesWithAmpersandsAndMixedCaseReachOneHostFile) {
  TempFolder t;
  fs::create_directories(t.path / "Pazienti");
  FileSystem files(t.path.string());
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
