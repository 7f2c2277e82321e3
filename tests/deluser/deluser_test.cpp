// deluser driven by scripts on the headless host: the bytes of USER.NME after each outcome, the
// chains as measure walks them, and the text screen.
#include "deluser/deluser.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "deluser/delete_user.h"
#include "deluser/deluser_texts.h"
#include "formats/user_list.h"
#include "tests/test_host.h"
#include "tests/test_user.h"

namespace tvx::deluser {
namespace {

using Bytes = std::vector<uint8_t>;

using User = testing::ListedUser;

Bytes BuildList(const std::vector<User>& users, uint16_t lastSelected) {
  return testing::UserListBytes(users, lastSelected);
}

// Three users of one bucket (A and 0 share bucket 0) and one of another.
const std::vector<User> kUsers = {
    {"Mario Rossi", "ABC", "C:\\MARIO"},
    {"Luigi Bianchi", "0X", "C:\\LUIGI"},
    {"Anna Verdi", "B7", "A:\\"},
    {"Carla Neri", "a9", "D:\\CARLA\\DATI"},
};

struct ScriptRun {
  int status = 0;
  uint64_t beeps = 0;
  std::unique_ptr<testing::TestHost> host;

  const platform::TextScreen& screen() const { return host->host->text(); }
  std::string Cells(int r, int c, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(screen().at(r, c + i).ch);
    return s;
  }
  std::filesystem::path ListPath() const { return host->folder.path() / "USER.NME"; }
  Bytes List() const {
    std::ifstream f(ListPath(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
};

// Runs deluser with `script` on a folder holding `list` (none when null). When the script runs
// out while deluser waits for a key, the run ends with status 2 and the screen as it was then.
// `prepare` sets the folder or the file services up first.
ScriptRun RunDeluserScript(const std::string& script, const Bytes* list,
                           const std::function<void(testing::TestHost&)>& prepare = {}) {
  ScriptRun run;
  run.host = std::make_unique<testing::TestHost>(testing::TestHostOptions{script});
  if (list != nullptr) {
    std::ofstream f(run.ListPath(), std::ios::binary);
    f.write(reinterpret_cast<const char*>(list->data()), static_cast<std::streamsize>(list->size()));
  }
  if (prepare) prepare(*run.host);
  try {
    run.status = RunDeluser(*run.host->host);
  } catch (const platform::HostExit& e) {
    run.status = e.status;
  }
  run.beeps = run.host->host->beepCount();
  return run;
}

// Every user of `expected` is found the way measure finds a user by code, as the record holding
// that user's name, code and directory (and so the same files).
void ExpectAllFound(const ScriptRun& run, const std::vector<User>& expected) {
  platform::FileSystem fs(run.host->folder.str());
  platform::File f = fs.Open("USER.NME", false);
  ASSERT_TRUE(f.ok());
  UserListHeader header;
  EXPECT_TRUE(ReadHeader(f, header));
  ASSERT_EQ(header.Count(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ChainWalk walk =
        FollowChain(f, header.Head(CodeBucket(expected[i].code)), header.Count(), expected[i].code);
    EXPECT_EQ(walk.found, i + 1) << expected[i].code;
    EXPECT_EQ(walk.foundEntry.Name(), expected[i].name);
    EXPECT_EQ(walk.foundEntry.DirectoryText(), expected[i].directory);
    EXPECT_EQ(MakeFileStem(walk.foundEntry.Code()), MakeFileStem(expected[i].code));
  }
}

// The rebuilt list holds the remaining users exactly as measure would have built them, the most
// recent user number equal to the count and the range words zero; records beyond the new count
// stay as they were.
Bytes ExpectedAfter(const Bytes& before, const std::vector<User>& remaining) {
  Bytes expected = BuildList(remaining, static_cast<uint16_t>(remaining.size()));
  expected.resize(before.size());
  std::copy(before.begin() + static_cast<std::ptrdiff_t>((remaining.size() + 1) * kUserRecordSize),
            before.end(),
            expected.begin() + static_cast<std::ptrdiff_t>((remaining.size() + 1) * kUserRecordSize));
  return expected;
}

TEST(Deluser, DeletingAnyOneUserRenumbersTheRestAndRebuildsTheChains) {
  const Bytes before = BuildList(kUsers, 2);
  for (size_t k = 0; k < kUsers.size(); ++k) {
    std::vector<User> remaining = kUsers;
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(k));
    const ScriptRun run = RunDeluserScript("type " + kUsers[k].code + "\nkey Enter\nkey s\nkey n\n", &before);
    EXPECT_EQ(run.status, 0) << k;
    EXPECT_EQ(run.List(), ExpectedAfter(before, remaining)) << "deleting user " << k + 1;
    ExpectAllFound(run, remaining);
  }
}

TEST(Deluser, DeletingTheOnlyUserLeavesAnAllZeroHeader) {
  const Bytes before = BuildList({kUsers[0]}, 1);
  const ScriptRun run = RunDeluserScript("type ABC\nkey Enter\nkey S\nkey N\n", &before);
  const Bytes after = run.List();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 80), Bytes(80, 0));
  EXPECT_EQ(Bytes(after.begin() + 80, after.end()), Bytes(before.begin() + 80, before.end()));
}

TEST(Deluser, CodeCaseDoesNotMatter) {
  const Bytes before = BuildList(kUsers, 1);
  // "abc" deletes "ABC"; "A9" deletes "a9".
  const ScriptRun run =
      RunDeluserScript("type abc\nkey Enter\nkey s\nkey s\ntype A9\nkey Enter\nkey s\nkey x\n", &before);
  EXPECT_EQ(run.status, 0);
  ExpectAllFound(run, {kUsers[1], kUsers[2]});
}

TEST(Deluser, AnsweringNoKeepsTheUser) {
  const Bytes before = BuildList(kUsers, 3);
  ScriptRun run = RunDeluserScript("type 0x\nkey Enter\nkey x\nkey n\n", &before);
  EXPECT_EQ(run.beeps, 1u);  // "x" is no answer
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.Cells(15, 11, 52), "Premete un tasto per continuare o Esc per terminare.");
  // The pass rewrote the list: the same users, a rebuilt header.
  EXPECT_EQ(run.List(), ExpectedAfter(before, kUsers));

  run = RunDeluserScript("type 0x\nkey Enter\nkey N\nkey Esc\n", &before);
  EXPECT_EQ(run.status, 0);
  ExpectAllFound(run, kUsers);
}

TEST(Deluser, UnknownCodeAndMissingList) {
  const Bytes before = BuildList(kUsers, 1);
  for (const Bytes* list : {&before, static_cast<const Bytes*>(nullptr)}) {
    const ScriptRun run = RunDeluserScript("type Zq1\nkey Enter\n", list);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.Cells(18, 19, 29), "Codice Utente inesistente.   ");
    EXPECT_EQ(run.Cells(15, 11, 52), "Premete un tasto per continuare o Esc per terminare.");
    // The typed code stays on its line.
    EXPECT_EQ(run.Cells(13, 11, 20), "Codice Utente : Zq1 ");
    EXPECT_EQ(run.beeps, 0u);
  }
  // No list is created where there was none.
  EXPECT_FALSE(std::filesystem::exists(RunDeluserScript("type A\nkey Enter\nkey Esc\n", nullptr).ListPath()));
}

TEST(Deluser, CodeEntryRules) {
  struct Case {
    const char* keys;
    const char* shown;  // row 13 from column 27
    uint64_t beeps;
  };
  const Case cases[] = {
      {"type aBc9", "aBc9      ", 0},
      {"type 1234567890", "123456789 ", 0},  // the tenth is ignored
      {"type ab\nkey Backspace\ntype c", "ac        ", 0},
      {"key Backspace\ntype a", "a         ", 0},
      {"type a-b .\nkey F1\nkey Left\nkey Tab\ntype è", "ab        ", 0},  // other keys leave no trace
      {"key Enter\nkey Enter\ntype z", "z         ", 2},                   // Enter with no code beeps
  };
  const Bytes before = BuildList(kUsers, 1);
  for (const Case& c : cases) {
    const ScriptRun run = RunDeluserScript(std::string(c.keys) + "\n", &before);
    EXPECT_EQ(run.Cells(13, 27, 10), c.shown) << c.keys;
    EXPECT_EQ(run.beeps, c.beeps) << c.keys;
    EXPECT_EQ(run.screen().cursorCol, 27 + static_cast<int>(std::string(c.shown).find(' '))) << c.keys;
    EXPECT_EQ(run.List(), before) << c.keys;  // nothing happens to the list before Enter
  }
}

TEST(Deluser, EscAndTheAnswersThatEndTheProgram) {
  const Bytes before = BuildList(kUsers, 1);
  struct Case {
    const char* keys;
    size_t count;
  };
  const Case cases[] = {
      {"key Esc", 4},
      {"type ab\nkey Esc", 4},
      {"type B7\nkey Enter\nkey s\nkey Enter", 3},  // anything but s after a deletion ends
      {"type QQ\nkey Enter\nkey Esc", 4},
  };
  for (const Case& c : cases) {
    const ScriptRun run = RunDeluserScript(std::string(c.keys) + "\n", &before);
    EXPECT_EQ(run.status, 0) << c.keys;
    EXPECT_EQ(run.screen().at(12, 40).ch, ' ') << "mode 3 again clears the screen";
    platform::FileSystem fs(run.host->folder.str());
    platform::File f = fs.Open("USER.NME", false);
    UserListHeader h;
    EXPECT_TRUE(ReadHeader(f, h));
    EXPECT_EQ(h.Count(), c.count) << c.keys;
  }
}

TEST(Deluser, StartScreenColours) {
  const Bytes before = BuildList(kUsers, 1);
  const ScriptRun run = RunDeluserScript("", &before);
  std::ifstream golden(std::string(TVX_SOURCE_DIR) + "/tests/deluser/golden/start.txt");
  EXPECT_EQ(run.screen().ToUtf8(), std::string((std::istreambuf_iterator<char>(golden)), {}));
  const auto& s = run.screen();
  EXPECT_EQ(s.at(1, 1).ch, 0xB1);
  EXPECT_EQ(s.at(1, 1).attr, 0x17);
  EXPECT_EQ(s.at(0, 0).attr, 0x17);    // outer frame
  EXPECT_EQ(s.at(4, 71).attr, 0x17);   // banner frame
  EXPECT_EQ(s.at(5, 30).attr, 0x10);   // banner window blank
  EXPECT_EQ(s.at(3, 20).attr, 0x17);   // banner text
  EXPECT_EQ(s.at(14, 30).attr, 0x10);  // work window blank
  EXPECT_EQ(s.at(18, 19).attr, 0x17);  // result line, shading for now
  EXPECT_EQ(s.at(18, 19).ch, 0xB1);
  EXPECT_EQ(s.cursorRow, 13);
  EXPECT_EQ(s.cursorCol, 27);
}

// The confirmation: the name replaces the label and the typed code (no code, no stray colon).
TEST(Deluser, ConfirmationScreen) {
  const Bytes before = BuildList(kUsers, 1);
  const ScriptRun run = RunDeluserScript(
      "type luigi\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
      "key Backspace\ntype 0X\nkey Enter\n",
      &before);
  std::ifstream golden(std::string(TVX_SOURCE_DIR) + "/tests/deluser/golden/confirm.txt");
  EXPECT_EQ(run.screen().ToUtf8(), std::string((std::istreambuf_iterator<char>(golden)), {}));
  EXPECT_EQ(run.Cells(11, 11, 57), std::string(57, ' '));
  EXPECT_EQ(run.Cells(13, 11, 57), "Nome Utente :   Luigi Bianchi" + std::string(28, ' '));
  EXPECT_EQ(run.Cells(15, 11, 52), "Confermate la cancellazione (s/n)?                  ");
}

// After a deletion the result line says so; the next, shorter, text of that line blanks the
// longer one before it, and the shading beyond it stays.
TEST(Deluser, ResultLineReplacesItsPreviousText) {
  const Bytes before = BuildList(kUsers, 1);
  const ScriptRun run = RunDeluserScript("type QQ\nkey Enter\nkey x\ntype B7\nkey Enter\nkey s\n", &before);
  EXPECT_EQ(run.Cells(18, 19, 30), "Codice Utente cancellato.    \xB1");
  EXPECT_EQ(run.Cells(15, 11, 52), "Volete rimuovere un altro Codice (s/n)?             ");
  EXPECT_EQ(run.screen().at(18, 18).ch, 0xB1);
}

TEST(Deluser, DamagedListsNeitherCrashNorHang) {
  // A count far above 25 is read as 25; a file cut short holds only the records it has.
  Bytes huge = BuildList(kUsers, 1);
  PutWord(*reinterpret_cast<RecordBytes*>(huge.data()), user_layout::kCount, 0xFFFF);
  ScriptRun run = RunDeluserScript("type B7\nkey Enter\nkey s\nkey n\n", &huge);
  EXPECT_EQ(run.status, 0);
  ExpectAllFound(run, {kUsers[0], kUsers[1], kUsers[3]});

  Bytes cut = BuildList(kUsers, 1);
  cut.resize(3 * kUserRecordSize + 20);  // header, two users, a piece of the third
  run = RunDeluserScript("type ABC\nkey Enter\nkey s\nkey n\n", &cut);
  EXPECT_EQ(run.status, 0);
  platform::FileSystem fs(run.host->folder.str());
  platform::File f = fs.Open("USER.NME", false);
  UserListHeader h;
  EXPECT_TRUE(ReadHeader(f, h));
  EXPECT_EQ(h.Count(), 2u);  // Luigi and the piece of Anna; the missing fourth is gone
  const ChainWalk luigi = FollowChain(f, h.Head(CodeBucket("0X")), h.Count(), "0X");
  EXPECT_EQ(luigi.found, 1u);

  // A chain that loops back on itself is rebuilt, not followed.
  Bytes loop = BuildList(kUsers, 1);
  PutWord(*reinterpret_cast<RecordBytes*>(loop.data() + 2 * kUserRecordSize), user_layout::kLink, 1);
  run = RunDeluserScript("type QQ\nkey Enter\nkey Esc\n", &loop);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.List(), ExpectedAfter(loop, kUsers));
}

// The folder as deluser finds it when it writes the new list: what the result line says is what
// happened to the list.
TEST(Deluser, TheResultLineTellsWhatBecameOfTheList) {
  namespace fs = std::filesystem;
  const Bytes before = BuildList(kUsers, 1);
  const Bytes after = ExpectedAfter(before, {kUsers[0], kUsers[2], kUsers[3]});
  const struct {
    const char* name;
    std::function<void(testing::TestHost&)> prepare;
    std::string_view line;
    bool changed;
  } cases[] = {
      {"the folder's flush fails after the rename",
       [](testing::TestHost& h) { testing::Faults(*h.host).FailFolderFlush(true); }, kDeletedDiskError, true},
      // As measure's drive probe sees it: no write bit for anyone, also for a super-user.
      {"a write-protected folder",
       [](testing::TestHost& h) {
         fs::permissions(h.folder.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
       },
       kListNotWritten, false},
      {"a lock file that cannot be opened",
       [](testing::TestHost& h) { fs::create_directory(h.folder.path() / ".USER.NME.lck"); }, kListNotWritten,
       false},
  };
  for (const auto& c : cases) {
    const ScriptRun run = RunDeluserScript("type 0X\nkey Enter\nkey s\n", &before, c.prepare);
    fs::permissions(run.host->folder.path(), fs::perms::owner_all);
    EXPECT_EQ(run.status, 2) << c.name;  // waiting for the key after the result
    EXPECT_EQ(run.Cells(18, 19, static_cast<int>(c.line.size())), std::string(c.line)) << c.name;
    EXPECT_EQ(run.List(), c.changed ? after : before) << c.name;
  }
}

// A program ended while it asks for a confirmation (the terminal closed, the script ran out)
// has written nothing yet: the list is exactly as it was.
TEST(Deluser, EndingDuringTheConfirmationChangesNothing) {
  const Bytes before = BuildList(kUsers, 1);
  const ScriptRun run = RunDeluserScript("type 0X\nkey Enter\n", &before);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.List(), before);
}

TEST(DeleteUserByCode, AsksForEveryMatchingRecord) {
  // Two records with the same code (a list written by hand): each is asked about in turn.
  std::vector<User> twins = kUsers;
  twins.push_back({"Mario Secondo", "abc"});
  const Bytes before = BuildList(twins, 1);
  testing::TestFolder folder;
  {
    std::ofstream f(folder.path() / "USER.NME", std::ios::binary);
    f.write(reinterpret_cast<const char*>(before.data()), static_cast<std::streamsize>(before.size()));
  }
  platform::FileSystem fs(folder.str());
  std::vector<std::string> asked;
  const DeletionPass pass = DeleteUserByCode(fs, "ABC", [&](const UserEntry& e) {
    asked.push_back(e.Name());
    return e.Name() == "Mario Secondo";
  });
  EXPECT_TRUE(pass.found);
  EXPECT_TRUE(pass.deleted);
  EXPECT_EQ(asked, (std::vector<std::string>{"Mario Rossi", "Mario Secondo"}));
  std::ifstream f(folder.path() / "USER.NME", std::ios::binary);
  const Bytes after((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(after, ExpectedAfter(before, kUsers));
}

}  // namespace
}  // namespace tvx::deluser
