// The deluser program as the user starts it: host options, the script, the snapshot, the status.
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

TEST(DeluserProgram, HeadlessScriptWritesTheTextSnapshotAndEndsWithZero) {
  const std::filesystem::path program = std::filesystem::path(TVX_BUILD_DIR) / "tensiovex-deluser";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "build the deluser target first";
  tvx::testing::TestFolder dir;
  const auto snap = dir.path() / "menu.txt";
  std::ostringstream script;
  script << "type Q1\nkey Enter\nsnap " << snap.string() << "\nkey Esc\n";
  const tvx::testing::ProcessRun run =
      tvx::testing::RunHeadless("tensiovex-deluser", dir.path(), dir.path(), script.str());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.events, "snap " + snap.string() + "\nexit 0\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "USER.NME"));  // never created
  const std::string text = ReadFile(snap);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_NE(text.find("Codice Utente : Q1 "), std::string::npos);
  EXPECT_NE(text.find("Codice Utente inesistente."), std::string::npos);
}

}  // namespace
