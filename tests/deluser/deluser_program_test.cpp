// The deluser program as the user starts it: host options, the script, the snapshot, the status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/test_host.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(DeluserProgram, HeadlessScriptWritesTheTextSnapshotAndEndsWithZero) {
  const std::filesystem::path program = std::filesystem::path(TVX_BUILD_DIR) / "deluser";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "build the deluser target first";
  tvx::testing::TestFolder dir;
  const auto script = dir.path() / "run.txt";
  const auto snap = dir.path() / "menu.txt";
  std::ofstream(script) << "type Q1\nkey Enter\nsnap " << snap.string() << "\nkey Esc\n";
  const std::string command = program.string() + " --headless --workdir " + dir.str() + " --script " +
                              script.string() + " >" + dir.str() + "/out 2>" + dir.str() + "/events";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(dir.path() / "events"), "snap " + snap.string() + "\nexit 0\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "USER.NME"));  // never created
  const std::string text = ReadAll(snap);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_NE(text.find("Codice Utente : Q1 "), std::string::npos);
  EXPECT_NE(text.find("Codice Utente inesistente."), std::string::npos);
}

}  // namespace
