// Start-up and exit of the whole measure program, run as a process in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/startup.h"
#include "tests/frame/menu_rig.h"
#include "tests/test_process.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

using testing::ProcessRun;
using testing::ReadFile;
using testing::WriteFile;

// measure --headless in `work` with the script; stdout and stderr go to files beside it.
ProcessRun RunMeasureProcess(const testing::TestFolder& scratch, const fs::path& work,
                             const std::string& script) {
  return testing::RunHeadless("tensiovex", scratch.path(), work, script, "--clock 1991-03-05T10:00");
}

// Width and height of a PNG file from its IHDR chunk.
std::pair<int, int> PngSize(const fs::path& path) {
  const std::string b = ReadFile(path);
  // A PNG has 8 signature bytes, then the IHDR length and type (4 each), width and height (4
  // each): 24 in all. A shorter file gives 0x0, which no test expects.
  if (b.size() < 24) return {0, 0};
  // PNG numbers are big-endian. Each byte goes through uint8_t because char may be signed: 640 is
  // 00 00 02 80, and a sign-extended 0x80 would turn the result into -128.
  auto be32 = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(b[at]) << 24 | static_cast<uint8_t>(b[at + 1]) << 16 |
                            static_cast<uint8_t>(b[at + 2]) << 8 | static_cast<uint8_t>(b[at + 3]));
  };
  return {be32(16), be32(20)};
}

constexpr char kMissing[] = "File configurazione assente. Lanciate \"Setup\"";
constexpr char kProtected[] = "Il disco di sistema e' protetto";

TEST(StartupProcess, MissingConfigurationEndsAfterOneKey) {
  testing::TestFolder scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work);
  const ProcessRun r = RunMeasureProcess(scratch, work, "key Enter\n");
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so text before or after the message fails too.
  EXPECT_EQ(r.out, std::string("\n\n\n\n") + kMissing);
  EXPECT_NE(r.events.find("exit 0"), std::string::npos);
  // Nothing more is read: a script still holding keys is not run out.
  EXPECT_EQ(r.events.find("script ended"), std::string::npos);
}

TEST(StartupProcess, ReadOnlyConfigurationCountsAsMissing) {
  testing::TestFolder scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work);
  // These bytes decode without fault in ConfigurationBytesDecode, so only the file's mode can
  // bring the message.
  WriteFile(work / "Measure.cfg", "4214");
  fs::permissions(work / "Measure.cfg",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const ProcessRun r = RunMeasureProcess(scratch, work, "key Enter\n");
  fs::permissions(work / "Measure.cfg", fs::perms::owner_all);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(kMissing), std::string::npos);
}

TEST(StartupProcess, ThreeByteFileStartsInVgaAndQuitsWithStatusZero) {
  testing::TestFolder scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work);
  WriteFile(work / "Measure.cfg", "421");
  const fs::path snap = scratch.path() / "menu.png";
  // Space passes the title, and the picture has to be taken before Q and s end the program.
  const ProcessRun r =
      RunMeasureProcess(scratch, work, "key Space\nsnap " + snap.string() + "\nkey Q\nkey s\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(PngSize(snap), std::make_pair(640, 480));
  EXPECT_NE(r.events.find("exit 0"), std::string::npos);
  // The program only reads the file.
  EXPECT_EQ(ReadFile(work / "Measure.cfg"), "421");
}

TEST(StartupProcess, DisplayDigitsChooseTheMode) {
  struct Case {
    const char* cfg;
    int width, height;
  };
  // Only the first digit changes; digit 4, 640x480, is covered by the test above.
  for (const Case& c : {Case{"1114", 720, 348}, Case{"2114", 640, 200}, Case{"3114", 640, 350}}) {
    testing::TestFolder scratch;
    const fs::path work = scratch.path() / "work";
    fs::create_directories(work);
    WriteFile(work / "Measure.cfg", c.cfg);
    const fs::path snap = scratch.path() / "menu.png";
    const ProcessRun r =
        RunMeasureProcess(scratch, work, "key Space\nsnap " + snap.string() + "\nkey Esc\nkey S\n");
    EXPECT_EQ(r.status, 0) << c.cfg;
    EXPECT_EQ(PngSize(snap), std::make_pair(c.width, c.height)) << c.cfg;
  }
}

TEST(StartupProcess, BadDisplayDigitGivesAClearMessage) {
  // 0xB2 as the printer byte: its doubled offset wraps to the LQ value, yet it is no digit. Its
  // literal is split so that the escape ends before "14".
  for (const char* cfg : {"5114", "0114", "A114", "4514", "4014",
                          "4\xB2"  // NOLINT(bugprone-suspicious-missing-comma)
                          "14"}) {
    testing::TestFolder scratch;
    const fs::path work = scratch.path() / "work";
    fs::create_directories(work);
    WriteFile(work / "Measure.cfg", cfg);
    const ProcessRun r = RunMeasureProcess(scratch, work, "key Enter\n");
    EXPECT_EQ(r.status, 0) << cfg;
    EXPECT_NE(r.out.find("non valido"), std::string::npos) << cfg << ": " << r.out;
    EXPECT_EQ(ReadFile(work / "Measure.cfg"), cfg);
  }
}

TEST(StartupProcess, WriteProtectedDriveWarnsThenShowsTheTitle) {
  testing::TestFolder scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work);
  WriteFile(work / "Measure.cfg", "4114");
  // The execute bits stay, since without them Measure.cfg inside the folder could not be opened.
  fs::permissions(work, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const fs::path snap = scratch.path() / "title.png";
  // Enter answers the warning, so this script needs one key more than the runs without it.
  const ProcessRun r =
      RunMeasureProcess(scratch, work, "key Enter\nkey Space\nsnap " + snap.string() + "\nkey q\nkey s\n");
  // Files can be removed from a folder only while it is writable, so the mode is given back before
  // `scratch` goes out of scope.
  fs::permissions(work, fs::perms::owner_all);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("\n\n\n\n") + kProtected +
                       "\n\nin scrittura. Disabilitare la protezione\n\nPremete un tasto !        ");
  EXPECT_EQ(PngSize(snap), std::make_pair(640, 480));
}

// An error that ends the program before its screen (here a data folder that cannot be used, and
// a port value that names nothing the program knows) is shown on the text screen until a key, and
// still said on standard error with status 2; without a script, headless, standard error alone.
TEST(StartupProcess, AnErrorBeforeTheScreenIsShownUntilAKey) {
  struct Case {
    const char* what;
    std::string options;  // after --headless; the run is in an empty folder
    std::string why;
    std::string settings;  // the account's settings file
  };
  testing::TestFolder scratch;
  const fs::path missing = scratch.path() / "clinic";
  const fs::path config = scratch.path() / "config";
  const std::string settingsFile = (config / "tensiovex" / "tensiovex.conf").string();
  const Case cases[] = {
      {"data folder", "", "the data folder " + missing.string() + " (from $TENSIOVEX_DATA) is not a folder", ""},
      {"port", "--workdir . --com1 sim:bogus=1",
       "sim: unknown key 'bogus' (keys: sys, dia, hr, seed, peak, rate, zero, fault)", ""},
      {"settings file", "--workdir .", settingsFile + ", line 2: unknown key 'colour' (keys: data-folder, com1, com2, lpt1)",
       "# the desk by the window\ncolour = 4  # VGA\n"},
  };
  for (const Case& c : cases) {
    for (const bool scripted : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (scripted ? ", scripted" : ""));
      const fs::path run = scratch.path() / "run";
      fs::remove_all(run);
      fs::create_directories(run);
      const fs::path snap = run / "failure.txt";
      WriteFile(run / "road.txt", "snap " + snap.string() + "\nkey Enter\n");
      fs::remove_all(config);
      fs::create_directories(config / "tensiovex");
      if (!c.settings.empty()) WriteFile(settingsFile, c.settings);
      const std::string command = "cd '" + run.string() + "' && XDG_CONFIG_HOME='" + config.string() +
                                  "' TENSIOVEX_DATA='" + missing.string() + "' '" + TVX_BUILD_DIR +
                                  "/tensiovex' --headless " + c.options +
                                  (scripted ? " --script road.txt" : "") + " >out 2>err </dev/null";
      const int raw = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(raw));
      EXPECT_EQ(WEXITSTATUS(raw), 2);
      const std::string err = ReadFile(run / "err");
      EXPECT_EQ(err.substr(0, err.find('\n') + 1), "tensiovex: " + c.why + "\n");
      if (!scripted) {
        EXPECT_EQ(err, "tensiovex: " + c.why + "\n");
        EXPECT_EQ(ReadFile(run / "out"), "");
        continue;
      }
      // The reason may be broken over lines, between its words.
      std::istringstream words(ReadFile(snap));
      std::string shown, word;
      while (words >> word) shown += (shown.empty() ? "" : " ") + word;
      EXPECT_EQ(shown, "Tensiovex non puo' partire: " + c.why + " Premete un tasto !");
      EXPECT_EQ(err.find("script ended"), std::string::npos) << "the key was waited for: " << err;
      EXPECT_NE(err.find("exit 2"), std::string::npos) << err;
    }
  }
}

// The decoding of the configuration bytes, in process.
TEST(Startup, ConfigurationBytesDecode) {
  struct Case {
    const char* cfg;
    // The length is kept apart because "410\x00" ends in a real zero byte; taken as a C string it
    // would be three bytes long and test the default of 4 instead.
    size_t size;
    uint8_t display, printer, portHigh, zero;
  };
  // Display is the digit less 1, printer twice that ('3' gives 4). Port '1' gives 3; the other
  // port bytes here, or none, give 2.
  const Case cases[] = {
      {"421", 3, 3, 2, 3, 4},        {"4214", 4, 3, 2, 3, '4'},  {"132\x07", 4, 0, 4, 2, 7},
      {"213\xC8", 4, 1, 0, 2, 0xC8}, {"410\x00", 4, 3, 0, 2, 0}, {"11", 2, 0, 0, 2, 4},
  };
  for (const Case& c : cases) {
    // A new rig for each case keeps one case's values from passing for the next one's.
    testing::MenuRig rig("");
    WriteFile(rig.folder.path() / "Measure.cfg", std::string(c.cfg, c.size));
    ASSERT_TRUE(ReadConfig(rig.p())) << c.cfg;
    EXPECT_EQ(rig.p().config.display, c.display) << c.cfg;
    EXPECT_EQ(rig.p().config.printer, c.printer) << c.cfg;
    EXPECT_EQ(rig.p().config.serialPortHigh, c.portHigh) << c.cfg;
    // The fourth byte is taken raw, not as a digit: '4' gives 52, and a file without it gets 4.
    EXPECT_EQ(rig.p().config.zeroOffset, c.zero) << c.cfg;
  }
}

}  // namespace
}  // namespace tvx
