#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace fs = std::filesystem;
using tvx::platform::FileSystem;

namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    path = fs::temp_directory_path() / ("tvx-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
