// setup driven by scripts on the headless host: the bytes of Measure.cfg after each way out, and
// the text screen.
#include "setup/setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "setup/setup_texts.h"
#include "tests/test_host.h"

namespace tvx::setup {
namespace {

using Bytes = std::vector<uint8_t>;

struct ScriptRun {
  int status = 0;
  uint64_t beeps = 0;
  std::unique_ptr<testing::TestHost> host;  // kept for the screen and the folder

  const platform::TextScreen& screen() const { return host->host->text(); }
  std::string Row(int r) const {
    std::string s;
    for (int c = 0; c < platform::TextScreen::kColumns; ++c) {
      platform::AppendUtf8(s, platform::Cp437ToUnicode(screen().at(r, c).ch));
    }
    return s;
  }
  std::string Cells(int r, int c, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(screen().at(r, c + i).ch);
    return s;
  }
  Bytes Config() const {
    std::ifstream f(host->folder.path() / "Measure.CFG", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  bool ConfigExists() const { return std::filesystem::exists(host->folder.path() / "Measure.CFG"); }
};

// Runs setup with `script` on a folder holding `config` (none when null). A script that runs
// out while setup waits for a key ends it with status 2, leaving the screen as it was then.
ScriptRun RunSetupScript(const std::string& script, const Bytes* config,
                         const std::function<void(platform::Host&)>& prepare = nullptr) {
  ScriptRun run;
  run.host = std::make_unique<testing::TestHost>(testing::TestHostOptions{script});
  if (config != nullptr) {
    std::ofstream f(run.host->folder.path() / "Measure.CFG", std::ios::binary);
    f.write(reinterpret_cast<const char*>(config->data()), static_cast<std::streamsize>(config->size()));
  }
  if (prepare) prepare(*run.host->host);
  try {
    run.status = RunSetup(*run.host->host);
  } catch (const platform::HostExit& e) {
    run.status = e.status;
  }
  run.beeps = run.host->host->beepCount();
  return run;
}

const Bytes kVgaLqCom2{'4', '2', '2', 0x09};

TEST(Setup, MissingFileIsCreatedWithTheDefaultsBeforeTheMenuShowsThem) {
  const ScriptRun run = RunSetupScript("key Space\n", nullptr);
  EXPECT_EQ(run.status, 2);  // the script ended at the menu
  EXPECT_EQ(run.Config(), (Bytes{'1', '1', '1', 4}));
  EXPECT_EQ(run.Cells(9, 45, 8), "Mono    ");
  EXPECT_EQ(run.Cells(11, 45, 8), "Epson FX");
  EXPECT_EQ(run.Cells(13, 45, 8), "COM1    ");
}

TEST(Setup, LeavingWithNKeepsTheFileWhateverWasChosen) {
  for (const Bytes* start : {static_cast<const Bytes*>(nullptr), &kVgaLqCom2}) {
    const ScriptRun run = RunSetupScript("key Space\ntype 12\ntype 23\ntype 31\nkey 4\nkey N\n", start);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.beeps, 0u);
    EXPECT_EQ(run.Config(), start ? *start : (Bytes{'1', '1', '1', 4}));
  }
}

TEST(Setup, SavingRewritesTheThreeSettingBytesAndNothingElse) {
  struct Case {
    const char* keys;
    Bytes start;
    Bytes expected;
  };
  const Case cases[] = {
      // Only the printer changed: bytes 0-2 written, the zero offset kept.
      {"type 23\nkey 4\nkey S\n", kVgaLqCom2, {'4', '3', '2', 0x09}},
      {"type 11\ntype 21\ntype 31\nkey 4\nkey s\n", kVgaLqCom2, {'1', '1', '1', 0x09}},
      // Bytes after the fourth (whatever wrote them) are not touched either.
      {"type 13\nkey 4\nkey S\n", {'4', '2', '2', 0x20, 'x', 'y'}, {'3', '2', '2', 0x20, 'x', 'y'}},
  };
  for (const Case& c : cases) {
    const ScriptRun run = RunSetupScript(std::string("key Space\n") + c.keys, &c.start);
    EXPECT_EQ(run.status, 0) << c.keys;
    EXPECT_EQ(run.Config(), c.expected) << c.keys;
  }
}

TEST(Setup, ListsTakeOnlyTheirOwnDigitsAndEscKeepsTheValue) {
  // Port list: 3 and 4 are not offered (two beeps), then 2 is taken.
  ScriptRun run = RunSetupScript("key Space\nkey 3\ntype 34\nkey 2\nkey 4\nkey S\n", &kVgaLqCom2);
  EXPECT_EQ(run.beeps, 2u);
  EXPECT_EQ(run.Config(), kVgaLqCom2);

  run = RunSetupScript("key Space\nkey 1\nkey Esc\nkey 2\nkey Esc\nkey 4\nkey S\n", &kVgaLqCom2);
  EXPECT_EQ(run.beeps, 0u);
  EXPECT_EQ(run.Config(), kVgaLqCom2);
}

TEST(Setup, ClosingAListRestoresTheMenuScreen) {
  const ScriptRun menu = RunSetupScript("key Space\n", &kVgaLqCom2);
  const std::string before = menu.screen().ToUtf8();
  for (const char* keys : {"key 1\nkey Esc\n", "key 2\nkey 2\n", "key 3\nkey Esc\n"}) {
    const ScriptRun run = RunSetupScript(std::string("key Space\n") + keys, &kVgaLqCom2);
    EXPECT_EQ(run.screen().ToUtf8(), before) << keys;
  }
}

TEST(Setup, AdapterListWindowAndFrame) {
  const ScriptRun run = RunSetupScript("key Space\nkey 1\n", &kVgaLqCom2);
  // The frame stands on rows 8 and 17 and columns 54 and 74, over the menu frame's right side.
  EXPECT_EQ(run.Cells(8, 54, 21), "\xDA" + std::string(19, '\xC4') + "\xBF");
  EXPECT_EQ(run.Cells(10, 56, 15), "    1. Mono    ");
  EXPECT_EQ(run.Cells(13, 56, 15), "    4. VGA     ");
  EXPECT_EQ(run.Cells(15, 56, 17), "Digitare opzione ");
  EXPECT_EQ(run.screen().at(17, 54).ch, 0xC0);
  EXPECT_EQ(run.screen().at(17, 74).ch, 0xD9);
  EXPECT_EQ(run.screen().cursorRow, 15);
  EXPECT_EQ(run.screen().cursorCol, 72);
  EXPECT_EQ(run.Cells(17, 51, 1), "1");  // the echo of the key, where the prompt's colon was
}

TEST(Setup, OtherKeysBeepAndChangeNothing) {
  const ScriptRun run =
      RunSetupScript("key Space\nkey 5\nkey x\nkey F1\nkey 4\nkey Q\nkey Enter\nkey N\n", &kVgaLqCom2);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.beeps, 5u);
  EXPECT_EQ(run.Config(), kVgaLqCom2);
}

// A damaged file: a setting outside its options shows blank and stays as it is until the user
// picks a value for it.
TEST(Setup, DamagedSettingShowsBlankAndIsKeptUnlessChosen) {
  const Bytes damaged{'9', 'Z', '1', 0x04};
  ScriptRun run = RunSetupScript("key Space\n", &damaged);
  EXPECT_EQ(run.Cells(9, 44, 10), "[        ]");
  EXPECT_EQ(run.Cells(11, 44, 10), "[        ]");
  EXPECT_EQ(run.Cells(13, 45, 8), "COM1    ");

  run = RunSetupScript("key Space\nkey 4\nkey S\n", &damaged);
  EXPECT_EQ(run.Config(), damaged);
  run = RunSetupScript("key Space\ntype 12\nkey 4\nkey S\n", &damaged);
  EXPECT_EQ(run.Config(), (Bytes{'2', 'Z', '1', 0x04}));

  // A file cut short (a creation cut off) is completed as a missing one would be made, keeping
  // the setting it holds; it is never read as zeros.
  const Bytes shortFile{'3'};
  run = RunSetupScript("key Space\n", &shortFile);
  EXPECT_EQ(run.Cells(9, 45, 8), "EGA     ");
  EXPECT_EQ(run.Cells(11, 45, 8), "Epson FX");
  run = RunSetupScript("key Space\nkey 4\nkey N\n", &shortFile);
  EXPECT_EQ(run.Config(), (Bytes{'3', '1', '1', 4}));
}

TEST(Setup, SaveBoxOpensAroundTheQuestion) {
  const ScriptRun run = RunSetupScript("key Space\nkey 4\n", &kVgaLqCom2);
  EXPECT_EQ(run.screen().at(17, 23).ch, 0xDA);
  EXPECT_EQ(run.screen().at(17, 55).ch, 0xBF);
  EXPECT_EQ(run.screen().at(19, 23).ch, 0xC0);
  EXPECT_EQ(run.screen().at(19, 55).ch, 0xD9);
  EXPECT_EQ(run.screen().at(19, 22).ch, ' ');
  EXPECT_EQ(run.Cells(18, 26, 27), "Desideri salvare ?  (S/N)? ");
  // The menu frame's own bottom corners stay where the box does not reach.
  EXPECT_EQ(run.screen().at(18, 17).ch, 0xC0);
  EXPECT_EQ(run.screen().at(18, 63).ch, 0xD9);
}

// Esc at the save question: the box is cleared, the frame's bottom line drawn again and the
// menu's prompt written again, so the menu looks as it did before "4".
TEST(Setup, EscAtTheSaveQuestionRestoresTheMenu) {
  const ScriptRun menu = RunSetupScript("key Space\n", &kVgaLqCom2);
  const ScriptRun run = RunSetupScript("key Space\nkey 4\nkey Esc\n", &kVgaLqCom2);
  EXPECT_EQ(run.screen().ToUtf8(), menu.screen().ToUtf8());
  EXPECT_EQ(run.Cells(17, 24, 27), " Digita l'opzione richiesta");
  EXPECT_EQ(
      run.Row(18), std::string(17, ' ') + "└" + [] {
        std::string s;
        for (int i = 0; i < 45; ++i) s += "─";
        return s;
      }() + "┘" + std::string(16, ' '));

  std::ifstream golden(std::string(TVX_SOURCE_DIR) + "/tests/setup/golden/menu_after_save_esc.txt");
  const std::string expected((std::istreambuf_iterator<char>(golden)), {});
  EXPECT_EQ(run.screen().ToUtf8(), expected);

  // And the menu still works: saving afterwards writes the file.
  const ScriptRun saved = RunSetupScript("key Space\nkey 4\nkey Esc\ntype 21\nkey 4\nkey S\n", &kVgaLqCom2);
  EXPECT_EQ(saved.Config(), (Bytes{'4', '1', '2', 0x09}));
}

TEST(Setup, NoticeScreen) {
  const ScriptRun run = RunSetupScript("", &kVgaLqCom2);
  std::ifstream golden(std::string(TVX_SOURCE_DIR) + "/tests/setup/golden/notice.txt");
  const std::string expected((std::istreambuf_iterator<char>(golden)), {});
  EXPECT_EQ(run.screen().ToUtf8(), expected);
  // Frames keep the attributes: the whole screen stays attribute 7.
  for (int r = 0; r < platform::TextScreen::kRows; ++r) {
    for (int c = 0; c < platform::TextScreen::kColumns; ++c) ASSERT_EQ(run.screen().at(r, c).attr, 0x07);
  }
}

// What a save tells is what became of the file: a beep when nothing was written (a disk that
// refuses every change, a folder nobody may write, also for a super-user, a lock that cannot be
// had); a line and a key when the file is written but the disk reported an error at its flush.
TEST(Setup, ASaveTellsWhatBecameOfTheFile) {
  namespace fs = std::filesystem;
  const Bytes saved{'2', '2', '2', 0x09};  // CGA chosen
  const struct {
    const char* name;
    std::function<void(platform::Host&, const fs::path&)> prepare;
    Bytes after;
    uint64_t beeps;
    int status;  // 2: the script ran out at the key the line waits for
  } cases[] = {
      {"every change refused", [](platform::Host& h, const fs::path&) { testing::Faults(h).FailChangesFrom(0); },
       kVgaLqCom2, 1, 0},
      {"a write-protected folder",
       [](platform::Host&, const fs::path& folder) {
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
       },
       kVgaLqCom2, 1, 0},
      {"a lock file that cannot be opened",
       [](platform::Host&, const fs::path& folder) { fs::create_directory(folder / ".MEASURE.CFG.lck"); },
       kVgaLqCom2, 1, 0},
      {"the folder's flush fails after the rename",
       [](platform::Host& h, const fs::path&) { testing::Faults(h).FailFolderFlush(true); }, saved, 1, 2},
  };
  for (const auto& c : cases) {
    fs::path folder;
    const ScriptRun run =
        RunSetupScript("key Space\ntype 12\nkey 4\nkey S\n", &kVgaLqCom2, [&](platform::Host& h) {
          folder = *h.files().HostPath("");
          c.prepare(h, folder);
        });
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.beeps, c.beeps) << c.name;
    EXPECT_EQ(run.Config(), c.after) << c.name;
    if (c.status == 2) {
      EXPECT_EQ(run.Cells(kSaveQuestionRow, kSaveQuestionColumn, 27), kConfigNotFlushed) << c.name;
    }
  }
}

// A missing file whose creation fails: a beep, no file at all (never one cut short), and the save
// later writes a whole file with the default zero offset.
TEST(Setup, AFailedCreationBeepsAndTheSaveWritesAWholeFile) {
  const ScriptRun run = RunSetupScript("key Space\ntype 32\nkey 4\nkey S\n", nullptr,
                                       [](platform::Host& h) { testing::Faults(h).FailOneChange(1); });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.beeps, 1u);
  EXPECT_EQ(run.Config(), (Bytes{'1', '1', '2', 4}));
}

TEST(Setup, SnapshotOfTheTextScreenThroughTheScript) {
  testing::TestFolder out;
  const std::string snap = out.str() + "/menu.txt";
  const ScriptRun run = RunSetupScript("key Space\nsnap " + snap + "\nkey 4\nkey N\n", &kVgaLqCom2);
  EXPECT_EQ(run.status, 0);
  std::ifstream f(snap, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(f)), {});
  const ScriptRun menu = RunSetupScript("key Space\n", &kVgaLqCom2);
  EXPECT_EQ(text, menu.screen().ToUtf8());
  EXPECT_NE(text.find("[VGA     ]"), std::string::npos);
  EXPECT_NE(text.find("[Epson LQ]"), std::string::npos);
  EXPECT_NE(text.find("[COM2    ]"), std::string::npos);
}

}  // namespace
}  // namespace tvx::setup
