// The working folder of a program started without --workdir: the order of the places, what a
// new data folder is given, and the places that are refused rather than guessed at.
#include "platform/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "formats/measure_config.h"
#include "tests/test_host.h"
#include "tests/test_process.h"

namespace {

namespace fs = std::filesystem;
using tvx::platform::ChooseDataFolder;
using tvx::platform::DataFolderPlaces;
using tvx::platform::DataFolderUse;
using tvx::testing::ReadFile;
using tvx::testing::WriteFile;

// Stands for the shipped PATIENT.TAB. The tests compare whole contents with it, so a copy that is
// cut short or replaced by another text shows.
const std::string kTemplate = "shipped clinical table";

// A set of places inside one temporary root. "cwd" starts without a Measure.cfg, so a choice goes
// past it unless a test writes one there. The clinic, settings and XDG places are left unset, and
// each test fills in those it is about.
struct Rig {
  tvx::testing::TestFolder root;
  DataFolderPlaces places;
  Rig() {
    for (const char* d : {"cwd", "home", "shipped", "clinic"}) fs::create_directories(root.path() / d);
    WriteFile(root.path() / "shipped" / "PATIENT.TAB", kTemplate);
    places.currentFolder = (root.path() / "cwd").string();
    places.home = (root.path() / "home").string();
    // The first entry does not exist on purpose: a template is copied only if the search goes on
    // to the second.
    places.shippedData = {(root.path() / "missing").string(), (root.path() / "shipped").string()};
    places.newFolderConfig.assign(tvx::kNewDataFolderConfig.begin(), tvx::kNewDataFolderConfig.end());
  }
  std::string Path(const std::string& name) const { return (root.path() / name).string(); }
};

// Opens the exact spelling "Measure.cfg", so on a case-sensitive disk it also checks the name the
// new file was given.
std::string Config(const std::string& folder) { return ReadFile(fs::path(folder) / "Measure.cfg"); }

TEST(DataFolder, TheCurrentFolderWithItsConfigurationIsKeptAsItIs) {
  Rig rig;
  WriteFile(rig.Path("cwd/MEASURE.CFG"), "4310");  // DOS names are found whatever their case
  // A clinic folder is named as well, to show that a current folder holding a configuration comes
  // before it.
  rig.places.clinicFolder = rig.Path("clinic");
  std::string error;
  const auto choice = ChooseDataFolder(rig.places, DataFolderUse::Furnish, &error);
  ASSERT_TRUE(choice) << error;
  EXPECT_EQ(choice->folder, rig.places.currentFolder);
  EXPECT_EQ(choice->note, "");
  // Furnish adds nothing here although a shipped PATIENT.TAB is at hand: a folder chosen this way
  // is not completed.
  EXPECT_FALSE(fs::exists(rig.Path("cwd/PATIENT.TAB")));
  EXPECT_FALSE(fs::exists(rig.Path("clinic/Measure.cfg")));
}

TEST(DataFolder, ThePerUserFolderIsMadePrivateWithTheFilesTheProgramNeeds) {
  struct Case {
    const char* name;
    std::string xdg;       // relative to the rig, or as given when it does not start with @
    std::string expected;  // relative to the rig
  };
  const Case cases[] = {
      {"no XDG_DATA_HOME", "", "home/.local/share/tensiovex"},
      {"XDG_DATA_HOME", "@xdg", "xdg/tensiovex"},
      {"a relative XDG_DATA_HOME is ignored", "xdg", "home/.local/share/tensiovex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case. With a shared one the third case would find the folder the first
    // had made, and its note would lack "(made)".
    Rig rig;
    // rfind from position 0 tests only the first character. "@xdg" becomes the absolute path of
    // xdg under the root, while "xdg" goes in unchanged as a relative path and "" as an unset
    // variable.
    rig.places.xdgDataHome = c.xdg.rfind('@', 0) == 0 ? rig.Path(c.xdg.substr(1)) : c.xdg;
    std::string error;
    const auto choice = ChooseDataFolder(rig.places, DataFolderUse::Furnish, &error);
    ASSERT_TRUE(choice) << error;
    EXPECT_EQ(choice->folder, rig.Path(c.expected));
    EXPECT_EQ(choice->note, "data folder " + choice->folder + " (made); new: Measure.cfg PATIENT.TAB");
    struct stat st {};
    ASSERT_EQ(::stat(choice->folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The parent did not exist either (home/.local/share, or xdg), so folders made on the way must
    // be private too, not just the last one.
    ASSERT_EQ(::stat(fs::path(choice->folder).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A new account starts in colour: VGA, Epson FX, COM1, zero offset 4.
    EXPECT_EQ(Config(choice->folder), "411\x04");
    EXPECT_EQ(ReadFile(fs::path(choice->folder) / "PATIENT.TAB"), kTemplate);
    // Nothing but the two files: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(choice->folder), fs::directory_iterator()), 2);

    // The next start finds the folder as the user left it.
    WriteFile(fs::path(choice->folder) / "Measure.cfg", "4310");
    // Same places, second call: the note loses both "(made)" and the "new:" list, and the edited
    // "4310" is not overwritten by the default.
    const auto again = ChooseDataFolder(rig.places, DataFolderUse::Furnish, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->note, "data folder " + choice->folder);
    EXPECT_EQ(Config(choice->folder), "4310");
  }
}

TEST(DataFolder, TheClinicFolderComesFromTheEnvironmentBeforeTheSettings) {
  Rig rig;
  fs::create_directories(rig.Path("other"));
  // The path goes with a text telling where it was set; that text comes back in the brackets of
  // the note, and in the error when the folder is refused.
  rig.places.configuredFolder = {rig.Path("other"), "/etc/tensiovex.conf, line 3"};
  {
    std::string error;
    const auto fromFile = ChooseDataFolder(rig.places, DataFolderUse::Furnish, &error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(fromFile->folder, rig.Path("other"));
    EXPECT_EQ(fromFile->note, "data folder " + rig.Path("other") +
                                  " (from /etc/tensiovex.conf, line 3); new: Measure.cfg PATIENT.TAB");
  }
  // The settings folder stays set, so from here both are present and the environment's has to win.
  rig.places.clinicFolder = rig.Path("clinic");
  // The small-letter name counts as the table being there, which is why the note below lists only
  // Measure.cfg as new.
  WriteFile(rig.Path("clinic/patient.tab"), "the clinic's own table");
  std::string error;
  const auto fromEnv = ChooseDataFolder(rig.places, DataFolderUse::Furnish, &error);
  ASSERT_TRUE(fromEnv) << error;
  EXPECT_EQ(fromEnv->folder, rig.Path("clinic"));
  EXPECT_EQ(fromEnv->note, "data folder " + rig.Path("clinic") + " (from $TENSIOVEX_DATA); new: Measure.cfg");
  EXPECT_EQ(ReadFile(rig.Path("clinic/patient.tab")), "the clinic's own table");
  // Covers both calls: naming a folder either way leaves the per-user one unmade.
  EXPECT_FALSE(fs::exists(rig.Path("home/.local")));
}

TEST(DataFolder, PlacesThatCannotBeMeantAreRefusedAndNothingIsMade) {
  struct Case {
    const char* name;
    std::string clinic;      // @ for a folder in the rig
    std::string configured;  // the settings' data-folder, @ for the rig
    bool home = true;
    std::string error;  // @ for the rig
  };
  const Case cases[] = {
      {"a clinic folder that does not exist", "@nowhere", "", true,
       "the data folder @nowhere (from $TENSIOVEX_DATA) is not a folder"},
      {"a relative clinic folder", "clinic", "", true,
       "the data folder clinic (from $TENSIOVEX_DATA) is not an absolute path"},
      {"a settings folder that does not exist", "", "@nowhere", true,
       "the data folder @nowhere (from tensiovex.conf, line 2) is not a folder"},
      {"no home", "", "", false, "no home folder to keep the data in; give --workdir DIR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Puts the rig's root and a slash in place of each @, so "@nowhere" becomes the root's path
    // followed by "/nowhere". The expected error goes through it too, since the message quotes the
    // full path.
    auto inRig = [&](const std::string& s) {
      std::string out = s;
      for (size_t at = out.find('@'); at != std::string::npos; at = out.find('@', at))
        out.replace(at, 1, rig.root.str() + "/");
      return out;
    };
    rig.places.clinicFolder = inRig(c.clinic);
    if (!c.configured.empty()) rig.places.configuredFolder = {inRig(c.configured), "tensiovex.conf, line 2"};
    if (!c.home) rig.places.home.clear();
    std::string error;
    // In the first three cases a usable home is there, yet the choice fails instead of falling
    // back to it: a mistyped folder must not send the data elsewhere unnoticed.
    EXPECT_FALSE(ChooseDataFolder(rig.places, DataFolderUse::Furnish, &error));
    EXPECT_EQ(error, inRig(c.error));
    EXPECT_FALSE(fs::exists(rig.Path("home/.local")));
    EXPECT_FALSE(fs::exists(rig.Path("clinic/Measure.cfg")));
  }
}

// A tool that only reads finds the folder a program would use, and changes nothing to do so.
TEST(DataFolder, AReadOnlyChoiceMakesAndFurnishesNothing) {
  Rig rig;
  std::string error;
  // Has to come before the Furnish call below, while the per-user folder is still absent; the
  // error names the path that would be used.
  EXPECT_FALSE(ChooseDataFolder(rig.places, DataFolderUse::ReadOnly, &error));
  EXPECT_EQ(error, "no data folder " + rig.Path("home/.local/share/tensiovex") +
                       " yet: start tensiovex first, or give --workdir DIR");
  EXPECT_FALSE(fs::exists(rig.Path("home/.local")));

  const auto made = ChooseDataFolder(rig.places, DataFolderUse::Furnish, &error);
  ASSERT_TRUE(made) << error;
  const auto found = ChooseDataFolder(rig.places, DataFolderUse::ReadOnly, &error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->folder, made->folder);
  EXPECT_EQ(found->note, "data folder " + made->folder);

  // An existing clinic folder is accepted without a Measure.cfg in it, and must still be empty
  // afterwards.
  rig.places.clinicFolder = rig.Path("clinic");
  const auto clinic = ChooseDataFolder(rig.places, DataFolderUse::ReadOnly, &error);
  ASSERT_TRUE(clinic) << error;
  EXPECT_EQ(clinic->folder, rig.Path("clinic"));
  EXPECT_TRUE(fs::is_empty(rig.Path("clinic")));
}

TEST(DataFolder, WithoutAShippedTemplateTheFolderStillStartsAndSaysWhatIsMissing) {
  Rig rig;
  // Replaces the rig's two entries, leaving no template to find.
  rig.places.shippedData = {rig.Path("missing")};
  std::string error;
  const auto choice = ChooseDataFolder(rig.places, DataFolderUse::Furnish, &error);
  ASSERT_TRUE(choice) << error;
  // A missing template is no failure: the folder is made with its Measure.cfg, and the note lists
  // the places searched.
  EXPECT_EQ(choice->note, "data folder " + choice->folder + " (made); no PATIENT.TAB to copy (looked in " +
                              rig.Path("missing") + "); new: Measure.cfg");
  EXPECT_FALSE(fs::exists(fs::path(choice->folder) / "PATIENT.TAB"));
}

}  // namespace
