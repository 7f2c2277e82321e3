// The setup program as the user starts it: host options, the script, the snapshot, the status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/test_host.h"
#include "tests/test_process.h"

namespace {

using tvx::testing::ReadFile;

TEST(SetupProgram, HeadlessScriptWritesTheTextSnapshotAndEndsWithZero) {
  const std::filesystem::path program = std::filesystem::path(TVX_BUILD_DIR) / "tensiovex-setup";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "build the setup target first";
  tvx::testing::TestFolder dir;
  const auto snap = dir.path() / "menu.txt";
  std::ostringstream script;
  script << "key Space\ntype 23\nsnap " << snap.string() << "\nkey 4\nkey S\n";
  const tvx::testing::ProcessRun run =
      tvx::testing::RunHeadless("tensiovex-setup", dir.path(), dir.path(), script.str());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.events, "snap " + snap.string() + "\nexit 0\n");
  EXPECT_EQ(run.out, "");  // the screen texts are not the system's text output
  EXPECT_EQ(ReadFile(dir.path() / "Measure.CFG"), std::string("131\x04", 4));
  const std::string text = ReadFile(snap);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_NE(text.find("2.Stampante      [HP Laser]"), std::string::npos);
}

}  // namespace
