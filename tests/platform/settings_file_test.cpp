// The settings files: what a line may say, which file wins, and that an option wins over both.
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "measure/serial_factory.h"
#include "platform/host_options.h"
#include "platform/program_entry.h"
#include "tests/test_host.h"
#include "tests/test_process.h"

namespace {

namespace fs = std::filesystem;
using tvx::platform::ParseSettingsLine;
using tvx::platform::ReadSettings;
using tvx::platform::Setting;
using tvx::platform::SettingChecks;
using tvx::platform::Settings;
using tvx::platform::SettingsFiles;
using tvx::testing::WriteFile;

// The checks tensiovex itself makes.
const SettingChecks kChecks{tvx::CheckSerialPortName, tvx::platform::CheckPrinterName};

// Both tables use one struct: in the good rows value is the setting the line must produce, in the
// bad rows it is the whole message the parser must give back through its last argument.
TEST(SettingsFile, LinesAreReadOrRefusedWithTheReason) {
  struct Case {
    const char* line;
    Setting Settings::*key;  // what a good line sets; null for a line that sets nothing
    std::string value;       // the value set, or what is wrong
  };
  // The odd rows pin the splitting rules. Only the first = separates key from value, so
  // sim:sys=140,dia=90 keeps its own = signs. A # ends the value even with no space before it, so
  // cups:Ufficio#second floor gives cups:Ufficio. Spaces around the value and a trailing carriage
  // return are dropped.
  const Case good[] = {
      {"", nullptr, ""},
      {"   \t ", nullptr, ""},
      {"# the clinic's settings", nullptr, ""},
      {"   # indented comment", nullptr, ""},
      {"data-folder = /srv/tensiovex", &Settings::dataFolder, "/srv/tensiovex"},
      {"data-folder=/srv/tensiovex # the server's share", &Settings::dataFolder, "/srv/tensiovex"},
      {"  com1 =   /dev/ttyUSB0\r", &Settings::com1, "/dev/ttyUSB0"},
      {"com1 = /dev/serial/by-id/usb-FTDI_FT232R-if00-port0", &Settings::com1,
       "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
      {"com2 = sim:sys=140,dia=90", &Settings::com2, "sim:sys=140,dia=90"},
      {"com1 = sim", &Settings::com1, "sim"},
      {"lpt1 = cups:Ufficio#second floor", &Settings::lpt1, "cups:Ufficio"},
      {"lpt1 = |lp -o raw", &Settings::lpt1, "|lp -o raw"},
      {"lpt1 = offline", &Settings::lpt1, "offline"},
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.line);
    Settings s;
    std::string what;
    ASSERT_TRUE(ParseSettingsLine(c.line, "F, line 7", kChecks, &s, &what)) << what;
    // All four members are looked at, not just the expected one, so a line that also touched a
    // second setting would fail. With a null key no member matches, and all four must stay not
    // given.
    for (Setting Settings::*key :
         {&Settings::dataFolder, &Settings::com1, &Settings::com2, &Settings::lpt1}) {
      if (key == c.key) {
        EXPECT_EQ((s.*key).value, c.value);
        EXPECT_EQ((s.*key).from, "F, line 7");
      } else {
        EXPECT_FALSE((s.*key).given());
      }
    }
  }

  // Keys are matched by case, so COM1 is unknown. A comment is cut before the value is judged, so
  // "com1 = # nothing yet" fails just as "com1 =" does.
  const Case bad[] = {
      {"datafolder = /srv", nullptr, "unknown key 'datafolder' (keys: data-folder, com1, com2, lpt1)"},
      {"COM1 = /dev/ttyS0", nullptr, "unknown key 'COM1' (keys: data-folder, com1, com2, lpt1)"},
      {"com1 /dev/ttyS0", nullptr, "expected KEY = VALUE (keys: data-folder, com1, com2, lpt1)"},
      {"com1 =", nullptr, "com1 wants a value"},
      {"com1 = # nothing yet", nullptr, "com1 wants a value"},
      {"data-folder = srv/tensiovex", nullptr, "data-folder wants an absolute path, not srv/tensiovex"},
      {"com1 = sim:sys=abc", nullptr, "com1 = sim:sys=abc: sim: sys=abc is not valid (mmHg, 40 to 290)"},
      {"com2 = sim:sys=100,dia=95", nullptr,
       "com2 = sim:sys=100,dia=95: sim: dia=95 must be at least 10 below sys=100"},
      {"lpt1 = cups:", nullptr, "lpt1 = cups:: cups:QUEUE wants the name of a CUPS queue, not ''"},
      {"lpt1 = cups:Ufficio 2", nullptr,
       "lpt1 = cups:Ufficio 2: cups:QUEUE wants the name of a CUPS queue, not 'Ufficio 2'"},
      {"lpt1 = |", nullptr, "lpt1 = |: |command needs a command"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.line);
    Settings s;
    std::string what;
    EXPECT_FALSE(ParseSettingsLine(c.line, "F, line 7", kChecks, &s, &what));
    EXPECT_EQ(what, c.value);
    // A refused line must leave the settings as they were, with no half-accepted value.
    EXPECT_FALSE(s.com1.given() || s.com2.given() || s.lpt1.given() || s.dataFolder.given());
  }

  // A program that takes no serial port does not judge a port's value.
  Settings s;
  std::string what;
  // The same value is refused in the table above, where kChecks supplies a port check. With an
  // empty SettingChecks the line is still parsed, but its value is taken as it stands.
  EXPECT_TRUE(ParseSettingsLine("com1 = sim:sys=abc", "F, line 1", SettingChecks{}, &s, &what)) << what;
}

// A scratch folder laid out for one system file and one account file. The order of the members
// matters: files is built from root.path(), so root must be declared first. The constructor makes
// only the folders, so a test that writes nothing sees both files as absent.
struct Home {
  tvx::testing::TestFolder root;
  SettingsFiles files{(root.path() / "etc/tensiovex.conf").string(),
                      (root.path() / "config/tensiovex/tensiovex.conf").string()};
  Home() {
    fs::create_directories(root.path() / "etc");
    fs::create_directories(root.path() / "config/tensiovex");
  }
};

TEST(SettingsFile, TheAccountsFileOverridesTheSystemsAndAFaultNamesFileAndLine) {
  Home home;
  WriteFile(home.files.system, "# clinic\ndata-folder = /srv/a\ncom1 = /dev/ttyS0\nlpt1 = cups:Ufficio\n");
  WriteFile(home.files.account, "\ncom1 = /dev/ttyUSB0   # the adapter on this desk\n");
  std::string error;
  auto s = ReadSettings(home.files, kChecks, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->dataFolder.value, "/srv/a");
  EXPECT_EQ(s->dataFolder.from, home.files.system + ", line 2");
  // The files are merged key by key: com1 comes from the account's file, while data-folder and
  // lpt1, which that file does not mention, keep the system's values.
  EXPECT_EQ(s->com1.value, "/dev/ttyUSB0");
  EXPECT_EQ(s->com1.from, home.files.account + ", line 2");
  EXPECT_EQ(s->lpt1.value, "cups:Ufficio");
  EXPECT_FALSE(s->com2.given());

  struct Case {
    const char* name;
    std::string system;
    std::string account;
    std::string error;  // {S} and {A} for the two files
  };
  const Case cases[] = {
      {"a bad line in the system's file", "com1 = /dev/ttyS0\nport = 1\n", "",
       "{S}, line 2: unknown key 'port' (keys: data-folder, com1, com2, lpt1)"},
      {"a bad line in the account's file", "com1 = /dev/ttyS0\n", "lpt1 = cups:a/b\n",
       "{A}, line 1: lpt1 = cups:a/b: cups:QUEUE wants the name of a CUPS queue, not 'a/b'"},
      {"a key twice in one file", "", "com1 = /dev/ttyS0\n\ncom1 = /dev/ttyS1\n",
       "{A}, line 3: com1 is given twice (first on line 1)"},
      {"a folder where the file should be", "", "@dir", "cannot read {A}: not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so neither file can be left over from the case before.
    Home h;
    WriteFile(h.files.system, c.system);
    if (c.account == "@dir") {
      fs::create_directories(h.files.account);
    } else {
      // An empty string here still writes a file, an empty one. The case of no file at all is
      // tested after the loop.
      WriteFile(h.files.account, c.account);
    }
    std::string expected = c.error;
    // The paths exist only once the Home is made, so the table holds three-character marks that
    // are swapped for them here.
    for (const auto& [mark, path] : {std::pair{"{S}", h.files.system}, std::pair{"{A}", h.files.account}}) {
      if (const size_t at = expected.find(mark); at != std::string::npos) expected.replace(at, 3, path);
    }
    EXPECT_FALSE(ReadSettings(h.files, kChecks, &error));
    EXPECT_EQ(error, expected);
  }

  // Neither file there: nothing said, nothing wrong.
  Home empty;
  s = ReadSettings(empty.files, kChecks, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_FALSE(s->com1.given() || s->dataFolder.given());
}

TEST(SettingsFile, TheAccountsFileFollowsTheXdgRules) {
  struct Case {
    const char* name;
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string account;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", "/x/cfg", "/home/ana", "/x/cfg/tensiovex/tensiovex.conf"},
      {"no XDG_CONFIG_HOME", nullptr, "/home/ana", "/home/ana/.config/tensiovex/tensiovex.conf"},
      {"a relative XDG_CONFIG_HOME is ignored", "cfg", "/home/ana",
       "/home/ana/.config/tensiovex/tensiovex.conf"},
  };
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  // The values are copied before the loop because setenv may invalidate what getenv returned.
  // Afterwards savedXdg is only compared with null, never read through.
  const std::string xdgBefore = savedXdg ? savedXdg : "";
  const std::string homeBefore = savedHome ? savedHome : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.xdg != nullptr) {
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    setenv("HOME", c.home, 1);
    const SettingsFiles files = tvx::platform::HostSettingsFiles();
    EXPECT_EQ(files.account, c.account);
    // Only the file name is checked for the system's file; its folder is left open.
    EXPECT_EQ(fs::path(files.system).filename(), "tensiovex.conf");
  }
  // A variable that was unset is unset again, since an empty one is a different state. The loop
  // uses EXPECT, not ASSERT, so a failed case still gets here.
  if (savedXdg != nullptr) {
    setenv("XDG_CONFIG_HOME", xdgBefore.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  setenv("HOME", homeBefore.c_str(), 1);
}

// The order a program takes its ports in: an option, else the account's file, else the system's.
TEST(SettingsFile, AnOptionOverridesBothFiles) {
  Home home;
  // com2 stands in both files, so one table can show all three levels: com1 from the system's
  // file, com2 from the account's, and either replaced by an option.
  WriteFile(home.files.system, "com1 = /dev/ttyS0\ncom2 = /dev/ttyS1\nlpt1 = cups:Ufficio\n");
  WriteFile(home.files.account, "com2 = /dev/ttyUSB0\n");
  tvx::platform::ProgramMain m{
      "tensiovex", "", tvx::platform::FrontendKind::Window, true, nullptr, nullptr, tvx::CheckSerialPortName};
  struct Case {
    std::vector<std::string> args;
    std::string com1, com2, lpt1;
  };
  const Case cases[] = {
      {{}, "/dev/ttyS0", "/dev/ttyUSB0", "cups:Ufficio"},
      {{"--com1", "sim", "--lpt1", "offline"}, "sim", "/dev/ttyUSB0", "offline"},
      {{"--com2", "/dev/pts/3"}, "/dev/ttyS0", "/dev/pts/3", "cups:Ufficio"},
  };
  for (const Case& c : cases) {
    // App and options are new for each case, so an option parsed in one case cannot count as given
    // in the next.
    CLI::App app;
    tvx::platform::HostOptions options;
    tvx::platform::AddHostOptions(app, options, true);
    std::vector<std::string> args = c.args;
    args.push_back("--workdir");
    args.push_back(home.root.str());
    // For example, --com1 sim --workdir DIR is handed over as DIR, --workdir, sim, --com1.
    std::reverse(args.begin(), args.end());  // CLI11 takes a vector last argument first
    app.parse(args);
    std::string note;
    std::string error;
    // This must follow the parse, because only then is it known which options were given and which
    // are left for the files to fill.
    ASSERT_TRUE(tvx::platform::SettleHostOptions(app, m, home.files, &options, &note, &error)) << error;
    EXPECT_EQ(options.com1, c.com1);
    EXPECT_EQ(options.com2, c.com2);
    EXPECT_EQ(options.lpt1, c.lpt1);
    EXPECT_EQ(options.workingFolder, home.root.str());
    EXPECT_EQ(note, "");
  }

  // A bad file stops the program even where an option would have overridden the line.
  WriteFile(home.files.account, "com1 = sim:fault=smoke\n");
  CLI::App app;
  tvx::platform::HostOptions options;
  tvx::platform::AddHostOptions(app, options, true);
  // Written already reversed: this is --com1 sim.
  app.parse(std::vector<std::string>{"sim", "--com1"});
  std::string note;
  std::string error;
  EXPECT_FALSE(tvx::platform::SettleHostOptions(app, m, home.files, &options, &note, &error));
  // rfind from position 0 finds the text only at the very start, so this is a prefix test. It
  // fixes the file, the line and the refused value, and leaves the simulator's own wording free.
  EXPECT_EQ(error.rfind(home.files.account + ", line 1: com1 = sim:fault=smoke: sim: ", 0), 0u) << error;
}

}  // namespace
