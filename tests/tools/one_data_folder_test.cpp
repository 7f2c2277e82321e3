// Every program and tool started the same way, in an account's home with nothing on the command
// line that names a folder, works on one data folder: what tensiovex saves there, the export
// reads, tensiovex-setup configures and tensiovex-deluser removes from.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_host.h"
#include "tests/test_process.h"

namespace {

namespace fs = std::filesystem;
using tvx::testing::ReadFile;
using tvx::testing::WriteFile;

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// An account of its own: HOME and the XDG folders in a test folder, started in the home.
struct Account {
  tvx::testing::TestFolder root;
  fs::path home = root.path() / "home";
  fs::path data = home / ".local/share/tensiovex";
  Account() { fs::create_directories(home / ".config/tensiovex"); }

  CommandRun Start(const std::string& program, const std::string& args, const std::string& env = "") const {
    const std::string command = "cd '" + home.string() + "' && env -i HOME='" + home.string() +
                                "' PATH=/usr/bin:/bin " + env + " '" + TVX_BUILD_DIR + "/" + program + "' " +
                                args + " >'" + (root.path() / "out").string() + "' 2>'" +
                                (root.path() / "err").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(root.path() / "out"),
            ReadFile(root.path() / "err")};
  }
  std::string Script(const std::string& name, const std::string& lines) const {
    const fs::path path = root.path() / name;
    WriteFile(path, lines);
    return path.string();
  }
};

TEST(OneDataFolder, ProgramsAndToolsStartedInTheHomeShareTheAccountsFolder) {
  Account a;
  // Before the first start the export has nothing to read, and makes nothing.
  CommandRun r = a.Start("tensiovex-export", "users");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tensiovex-export: no data folder " + a.data.string() +
                       " yet: start tensiovex first, or give --workdir DIR\n");
  EXPECT_FALSE(fs::exists(a.data));

  // The port from the account's settings: a user made, a measurement taken and saved.
  WriteFile(a.home / ".config/tensiovex/tensiovex.conf", "com1 = sim:sys=135,dia=85,hr=66,seed=5\n");
  const std::string measure = a.Script(
      "measure.script",
      "wait 4000\nkey U\nkey Enter\ntype ROSSI\nkey Enter\nkey S\ntype Mario Rossi\nkey Enter\nkey S\n"
      "key Enter\nkey Esc\nkey M\nkey s\nkey Enter\nkey Enter\nwait 600000\nkey S\nkey S\nwait 3000\n"
      "key Space\nkey Esc\nkey S\n");
  r = a.Start("tensiovex", "--headless --clock 2026-03-02T09:00 --script '" + measure + "'");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // (The build tree ships no PATIENT.TAB, which the line says too.)
  EXPECT_EQ(r.out.rfind("tensiovex: data folder " + a.data.string() + " (made);", 0), 0u) << r.out;
  EXPECT_EQ(ReadFile(a.data / "Measure.cfg"), "411\x04") << "a new folder starts in colour";

  r = a.Start("tensiovex-export", "trend ROSSI --csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tensiovex-export: data folder " + a.data.string() + "\n");
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  // The folder check reads the same folder, and finds it sound.
  r = a.Start("tensiovex-check", "");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("tensiovex-check: data folder " + a.data.string() + "\n", 0), 0u) << r.out;

  // setup chooses Hercules in the same folder; deluser removes the user from it.
  r = a.Start("tensiovex-setup",
              "--headless --script '" + a.Script("setup.script", "key Space\ntype 11\nkey 4\nkey S\n") + "'");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("tensiovex-setup: data folder " + a.data.string(), 0), 0u) << r.out;
  EXPECT_EQ(ReadFile(a.data / "Measure.cfg"), "111\x04");
  r = a.Start(
      "tensiovex-deluser",
      "--headless --script '" + a.Script("deluser.script", "type ROSSI\nkey Enter\nkey s\nkey Esc\n") + "'");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = a.Start("tensiovex-export", "users --csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("ROSSI"), std::string::npos) << r.out;

  // A clinic's folder from the settings and from the environment, in that order of strength.
  const fs::path clinic = a.root.path() / "clinic";
  const fs::path other = a.root.path() / "other";
  fs::create_directories(clinic);
  fs::create_directories(other);
  fs::copy_file(a.data / "USER.NME", clinic / "USER.NME");
  WriteFile(a.home / ".config/tensiovex/tensiovex.conf", "data-folder = " + clinic.string() + "\n");
  r = a.Start("tensiovex-export", "users --csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tensiovex-export: data folder " + clinic.string() + " (from " +
                       (a.home / ".config/tensiovex/tensiovex.conf").string() + ", line 1)\n");
  r = a.Start("tensiovex-export", "users --csv", "TENSIOVEX_DATA='" + other.string() + "'");
  EXPECT_EQ(r.status, 1) << "the environment's folder holds no user list: " << r.out;
  EXPECT_NE(r.err.find("data folder " + other.string() + " (from $TENSIOVEX_DATA)"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(other / "Measure.cfg")) << "a tool that only reads furnishes nothing";
}

// A wrong command line or a wrong settings line ends every program with status 2 and one line.
TEST(OneDataFolder, UsageAndSettingsErrorsEndWithStatusTwoAndOneLine) {
  Account a;
  struct Case {
    const char* program;
    std::string args;
    std::string settings;
    std::string error;  // the one line, {F} for the account's settings file
  };
  const Case cases[] = {
      {"tensiovex", "--bogus", "",
       "tensiovex: The following argument was not expected: --bogus (--help for usage)"},
      {"tensiovex-setup", "--headless extra", "",
       "tensiovex-setup: The following argument was not expected: extra (--help for usage)"},
      {"tensiovex-deluser", "--clock", "",
       "tensiovex-deluser: --clock: 1 required TEXT missing (--help for usage)"},
      {"tensiovex", "--headless", "com1 = /dev/ttyS0 # the back port\nlpt1 cups\n",
       "tensiovex: {F}, line 2: expected KEY = VALUE (keys: data-folder, com1, com2, lpt1)"},
      {"tensiovex-setup", "--headless", "printer = cups\n",
       "tensiovex-setup: {F}, line 1: unknown key 'printer' (keys: data-folder, com1, com2, lpt1)"},
  };
  const std::string file = (a.home / ".config/tensiovex/tensiovex.conf").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    WriteFile(file, c.settings);
    const CommandRun r = a.Start(c.program, c.args);
    EXPECT_EQ(r.status, 2);
    std::string expected = c.error;
    if (const size_t at = expected.find("{F}"); at != std::string::npos) expected.replace(at, 3, file);
    EXPECT_EQ(r.err, expected + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(a.data)) << "nothing is made before the settings are right";
}

}  // namespace
