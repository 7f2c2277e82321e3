// The user menu driven by scripted keys: adding and selecting users through Input, USER.NME
// byte by byte afterwards, the directory dialog, the paged list with the code check, Set Data.
#include <gtest/gtest.h>

#include "platform/png_writer.h"
#include "tests/golden.h"
#include "tests/users/users_rig.h"
#include "users/users.h"

namespace tvx {
namespace {

using testing::UsersRig;

// Input with a code, confirmed; then the name (if asked), confirmed; then "N" at the directory.
std::string InputKeys(const std::string& code, const std::string& name = "") {
  std::string s = "key I\ntype " + code + "\nkey Enter\nkey S\n";
  if (!name.empty()) s += "type " + name + "\nkey Enter\nkey S\n";
  return s + "key N\n";
}

TEST(UserInput, AddsUsersWithChainsAndSelectsByCode) {
  // The first Input asks about the unsaved measurement: N drops it.
  UsersRig rig("key I\nkey N\n" + InputKeys("rossi", "Mario Rossi").substr(6) + InputKeys("R2", "Anna Riva") +
               InputKeys("ROSSI") + "key Esc\n");
  Program& p = rig.p();
  p.StatusFlags = status::NoUserSelected | status::MeasurementValid | status::MeasurementUnsaved;
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);

  const std::vector<uint8_t> b = rig.list();
  ASSERT_EQ(b.size(), 3u * 80u);
  // Header: user 1 selected last (the third Input found it), two users, bucket R (17) starts at 1.
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[2], 2);
  EXPECT_EQ(b[4 + 2 * 17], 1);
  EXPECT_EQ(b[76], 160);
  EXPECT_EQ(b[78], 50);
  for (int bucket = 0; bucket < 26; ++bucket) {
    if (bucket != 17) {
      EXPECT_EQ(b[4 + 2 * bucket], 0) << bucket;
    }
  }
  // Entry 1 as typed, linked to entry 2 of the same bucket.
  EXPECT_EQ(std::string(b.begin() + 80, b.begin() + 92), "Mario Rossi&");
  EXPECT_EQ(std::string(b.begin() + 80 + 42, b.begin() + 80 + 48), "rossi&");
  EXPECT_EQ(b[80 + 56], 2);
  EXPECT_EQ(std::string(b.begin() + 80 + 60, b.begin() + 80 + 64), "A:\\&");
  EXPECT_EQ(b[80 + 76], 160);
  EXPECT_EQ(b[80 + 78], 50);
  EXPECT_EQ(std::string(b.begin() + 160 + 42, b.begin() + 160 + 45), "R2&");
  EXPECT_EQ(b[160 + 56], 0);

  EXPECT_EQ(p.users.CurrentUserNumber, 1);
  EXPECT_EQ(p.users.UserCount, 2);
  EXPECT_EQ(p.users.UserName, "Mario Rossi");
  EXPECT_EQ(p.users.FileStem, MakeFileStem("ROSSI"));
  // A selection drops the measurement in memory and every error bit.
  EXPECT_EQ(p.StatusFlags, 0);
  EXPECT_EQ(p.menu.escape, false);
}

TEST(UserInput, DigitAndLetterShareABucketAndBothAreFound) {
  UsersRig rig(InputKeys("1AB", "Uno") + InputKeys("bab", "Bi") + InputKeys("1ab") + "key Esc\n");
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  const std::vector<uint8_t> b = rig.list();
  EXPECT_EQ(b[4 + 2 * 1], 1);  // bucket 1 holds "1AB" and then "bab"
  EXPECT_EQ(b[80 + 56], 2);
  EXPECT_EQ(rig.p().users.CurrentUserNumber, 1);
}

TEST(UserInput, CancelledNameLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    const char* code;
  } cases[] = {{"empty bucket", "B7"}, {"chained code", "A2"}};
  for (const Case& c : cases) {
    UsersRig rig(std::string("key I\ntype ") + c.code + "\nkey Enter\nkey S\nkey Esc\nkey Esc\nkey Esc\n");
    rig.WriteUsers({"A1"}, 1);
    const std::vector<uint8_t> before = rig.list();
    ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned) << c.what;
    EXPECT_EQ(rig.list(), before) << c.what;
  }
}

TEST(UserInput, TwentyFiveUsersAndNoMore) {
  std::vector<std::string> codes;
  codes.reserve(24);
  for (int i = 0; i < 24; ++i)
    codes.push_back(std::string(1, static_cast<char>('A' + i % 3)) + std::to_string(i));
  // The 25th is added; a 26th new code is refused even in an empty bucket (Z): the 25-user box
  // waits for its key when the script ends.
  UsersRig rig(InputKeys("N25", "Venticinque") + "key I\ntype Z9\nkey Enter\nkey S\n");
  rig.WriteUsers(codes);
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::ScriptEnded);
  const std::vector<uint8_t> b = rig.list();
  EXPECT_EQ(b[0], 25);
  EXPECT_EQ(b[2], 25);
  EXPECT_EQ(b[4 + 2 * 25], 0);  // bucket Z untouched
  EXPECT_EQ(std::string(b.begin() + 25 * 80 + 42, b.begin() + 25 * 80 + 46), "N25&");
  EXPECT_EQ(b.size(), 26u * 80u);
  EXPECT_TRUE(rig.p().users.StorageFlags & storage::UserLimitReached);

  // With 25 users an existing one is still selected.
  UsersRig full(InputKeys("b1") + "key Esc\n");
  codes.push_back("N25");
  full.WriteUsers(codes);
  ASSERT_EQ(full.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  EXPECT_EQ(full.p().users.CurrentUserNumber, 2);
  EXPECT_EQ(full.list()[0], 2);
  EXPECT_EQ(full.list()[2], 25);
}

TEST(UserInput, RefusedCodesAndTheConfirmationAskAgain) {
  // "ab-1" is refused with a beep; "x1" answered with N is dropped and the field starts empty.
  UsersRig rig(
      "key I\ntype ab-1\nkey Enter\nkey S\n"
      "type x1\nkey Enter\nkey N\n"
      "type q1\nkey Enter\nkey S\n"
      "type Q\nkey Enter\nkey S\nkey N\nkey Esc\n");
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  EXPECT_GE(rig.host->beepCount(), 1u);
  const std::vector<uint8_t> b = rig.list();
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(std::string(b.begin() + 80 + 42, b.begin() + 80 + 45), "q1&");
}

TEST(DirectoryDialog, ChangesTheDirectoryOnAReadyDrive) {
  UsersRig rig(
      "key I\ntype ab\nkey Enter\nkey S\n"
      "key s\ntype C:\\DATI\\PAZIENTI\\ROSSI\nkey Enter\nkey Esc\n");
  std::filesystem::create_directories(rig.path("c"));
  rig.fs().MapDrive('C', rig.path("c").string());
  rig.WriteUsers({"AB"});
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  platform::File f = store::OpenUserListFile(rig.fs(), 160, 50);
  UserEntry e;
  EXPECT_TRUE(ReadEntry(f, 1, e));
  EXPECT_EQ(e.DirectoryText(), "C:\\DATI\\PAZIENTI\\ROSSI");
  EXPECT_EQ(rig.p().CurrentPath, "C:\\DATI\\PAZIENTI\\ROSSI");
}

TEST(DirectoryDialog, TheAnswerCellShowsTheTypedS) {
  testing::TestFolder shots;
  const std::string shot = shots.str() + "/s.png";
  UsersRig rig("key I\ntype ab\nkey Enter\nkey S\nkey s\nsnap " + shot + "\nkey Esc\nkey Esc\n");
  rig.WriteUsers({"AB"});
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  platform::Framebuffer fb;
  ASSERT_TRUE(platform::ReadPng(shot, &fb));
  // The 26th cell of the last line, highlighted (white XOR 7 = 8 on the glyph, 14 around it).
  const int x0 = 150 + 16 + 8 * 25;
  const int y0 = 70 + 14 + 56;
  int glyph = 0;
  int highlight = 0;
  for (int y = y0; y < y0 + 14; ++y) {
    for (int x = x0; x < x0 + 8; ++x) {
      glyph += fb.at(x, y) == 8;
      highlight += fb.at(x, y) == 14;
    }
  }
  EXPECT_GT(glyph, 5);
  EXPECT_GT(highlight, 60);
}

TEST(DirectoryDialog, DriveNotReadyAsksAgainAndEscKeepsTheOldDirectory) {
  UsersRig rig(
      "key I\ntype ab\nkey Enter\nkey S\n"
      "key s\ntype Q:\\X\nkey Enter\nkey Space\nkey Esc\nkey Esc\n");
  rig.WriteUsers({"AB"});
  const uint64_t beeps = rig.host->beepCount();
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  EXPECT_EQ(rig.host->beepCount(), beeps + 1);
  platform::File f = store::OpenUserListFile(rig.fs(), 160, 50);
  UserEntry e;
  EXPECT_TRUE(ReadEntry(f, 1, e));
  EXPECT_EQ(e.DirectoryText(), "A:\\");
  EXPECT_EQ(rig.p().CurrentPath, "A:\\");
  EXPECT_EQ(rig.p().StatusFlags, 0);
}

// Lista with `count` users: the keys move through the list, Enter and the right code select.
uint16_t ChosenInList(uint16_t count, const std::string& moves, uint16_t expected) {
  std::vector<std::string> codes;
  for (uint16_t i = 1; i <= count; ++i) codes.push_back("U" + std::to_string(i));
  UsersRig rig("key L\n" + moves + "key Enter\ntype U" + std::to_string(expected) +
               "\nkey Enter\nkey S\nkey Esc\n");
  rig.WriteUsers(codes);
  if (rig.Run([](Program& q) { RunUserMenu(q); }) != UsersRig::End::Returned) return 0;
  // The header keeps the selection.
  EXPECT_EQ(rig.list()[0], rig.p().users.CurrentUserNumber);
  return rig.p().users.CurrentUserNumber;
}

std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "key " + key + "\n";
  return s;
}

TEST(UserList, PagingCases) {
  struct Case {
    const char* what;
    uint16_t count;
    std::string moves;
    uint16_t chosen;
  } cases[] = {
      {"first row", 11, "", 1},
      {"up on the first row of the first page stays", 11, "key Up\nkey Left\n", 1},
      {"down to the tenth row", 11, Repeat("Down", 9), 10},
      {"down on the tenth row opens the next page", 11, Repeat("Down", 10), 11},
      {"a page of one row stops at it", 11, Repeat("Down", 12), 11},
      {"up on the first row goes back to row ten", 11, Repeat("Down", 10) + "key Up\n", 10},
      {"right moves like down", 25, Repeat("Right", 10) + "key Down\n", 12},
      {"PgDn and PgDn", 25, "key PgDn\nkey PgDn\n", 21},
      {"PgDn past the last page stays", 25, Repeat("PgDn", 5), 21},
      {"PgUp goes to row ten of the page before", 25, "key PgDn\nkey PgDn\nkey PgUp\n", 20},
      {"ten users are one page", 10, Repeat("Down", 12), 10},
      {"a short last page stops at its last row", 23, "key PgDn\nkey PgDn\n" + Repeat("Down", 5), 23},
  };
  for (const Case& c : cases) EXPECT_EQ(ChosenInList(c.count, c.moves, c.chosen), c.chosen) << c.what;
}

TEST(UserList, WrongCodesAreCountedToThree) {
  // Two wrong codes, Esc (the count is kept), one more wrong code: the third ends the try and
  // the previous user stays current.
  const std::string wrong = "type XX\nkey Enter\nkey S\nkey Space\n";
  UsersRig rig("key L\nkey Down\nkey Enter\n" + wrong + wrong + "key Esc\nkey Enter\n" + wrong +
               "key Esc\nkey Esc\n");
  rig.WriteUsers({"U1", "U2", "U3"}, 3);
  rig.p().StatusFlags = status::NoUserSelected;
  const uint64_t beeps = rig.host->beepCount();
  ASSERT_EQ(rig.Run([](Program& q) {
    OpenUserList(q);
    RunUserMenu(q);
  }),
            UsersRig::End::Returned);
  EXPECT_EQ(rig.host->beepCount(), beeps + 3);
  EXPECT_EQ(rig.p().users.WrongCodeCount, 0);
  EXPECT_EQ(rig.p().users.CurrentUserNumber, 3);
  EXPECT_EQ(rig.p().StatusFlags, status::NoUserSelected);
  EXPECT_EQ(rig.list()[0], 3);

  // Two wrong codes leave the count at 2 while the list stays open.
  UsersRig two("key L\nkey Enter\n" + wrong + wrong + "key Esc\n");
  two.WriteUsers({"U1"});
  ASSERT_EQ(two.Run([](Program& q) { UserListScreen(q); }), UsersRig::End::ScriptEnded);
  EXPECT_EQ(two.p().users.WrongCodeCount, 2);
}

TEST(UserList, EmptyListIsLeftAtOnce) {
  UsersRig rig("key L\nkey Esc\n");
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  const std::vector<uint8_t> b = rig.list();
  ASSERT_EQ(b.size(), 80u);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[2], 0);
}

TEST(HeldMeasurement, AskedBeforeAUserIsChosenAndKeptUnlessDropped) {
  // A measurement taken before the patient was chosen: S (or any key but N and Esc) keeps it
  // for the user then chosen, N drops it, Esc goes back without choosing anyone.
  constexpr uint8_t kHeld = status::MeasurementValid | status::MeasurementUnsaved;
  const std::string input = "type A1\nkey Enter\nkey S\nkey N\n";
  const std::string list = "key Enter\ntype A1\nkey Enter\nkey S\n";
  struct Case {
    const char* what;
    std::string keys;
    uint8_t flags;
    uint16_t current;
  } cases[] = {
      {"Input, kept", "key I\nkey S\n" + input, kHeld, 1},
      {"Input, kept by Enter", "key I\nkey Enter\n" + input, kHeld, 1},
      {"Input, dropped", "key I\nkey n\n" + input, 0, 1},
      {"Input, back", "key I\nkey Esc\n", status::NoUserSelected | kHeld, 0},
      {"Input, kept but the code cancelled", "key I\nkey S\nkey Esc\n", status::NoUserSelected | kHeld, 0},
      {"Lista, kept", "key L\nkey S\n" + list, kHeld, 1},
      {"Lista, dropped", "key L\nkey N\n" + list, 0, 1},
      {"Lista, back", "key L\nkey Esc\n", status::NoUserSelected | kHeld, 0},
      {"Lista, kept but the list left", "key L\nkey S\nkey Esc\n", status::NoUserSelected | kHeld, 0},
  };
  for (const Case& c : cases) {
    UsersRig rig(c.keys + "key Esc\n");
    rig.WriteUsers({"A1"});
    const std::vector<uint8_t> before = rig.list();
    Program& p = rig.p();
    p.StatusFlags = status::NoUserSelected | kHeld;
    p.record.Systolic = 131;
    ASSERT_EQ(rig.Run([](Program& q) {
      OpenUserList(q);
      RunUserMenu(q);
    }),
              UsersRig::End::Returned)
        << c.what;
    EXPECT_EQ(p.StatusFlags, c.flags) << c.what;
    EXPECT_EQ(p.users.CurrentUserNumber, c.current) << c.what;
    EXPECT_EQ(p.record.Systolic, 131) << c.what;
    if (c.current == 0) {
      EXPECT_EQ(rig.list(), before) << c.what;
    }
  }
  // Without an unsaved measurement nothing is asked: the code is typed at once.
  UsersRig saved("key I\n" + input + "key Esc\n");
  saved.WriteUsers({"A1"});
  saved.p().StatusFlags = status::MeasurementValid;
  ASSERT_EQ(saved.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  EXPECT_EQ(saved.p().users.CurrentUserNumber, 1);
  EXPECT_EQ(saved.p().StatusFlags, 0);
}

TEST(HeldMeasurement, TheQuestionSaysWhatIsAtStake) {
  // The script ends while the question waits; its box holds these three lines.
  UsersRig rig("key I\n");
  rig.p().StatusFlags = status::NoUserSelected | status::MeasurementValid | status::MeasurementUnsaved;
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::ScriptEnded);
  // "Attenzione! Misura non salvata.", "La vuoi tenere per l'utente che", "sceglierai ? (S/N)".
  EXPECT_TRUE(
      testing::MatchesGolden(rig.host->screen(), 190, 100, 344, 56, "users", "held-measurement-question"));
}

TEST(SetData, EntriesAndTheirLimits) {
  struct Case {
    const char* text;
    bool ok;
  } clock[] = {{"23:59", true}, {"0:0", true},  {"24:00", false},  {"12:60", false},   {"12", false},
               {":30", false},  {"12:", false}, {"7:05xyz", true}, {"65536:00", false}},
    date[] = {{"12-31-99", true},   {"1-1-80", true},    {"13-01-91", false},  {"12-32-91", false},
              {"12-31-100", false}, {"12/31/91", false}, {"03-05-91 x", true}, {"3-5", false}};
  for (const Case& c : clock) EXPECT_EQ(ParseClockEntry(c.text).has_value(), c.ok) << c.text;
  for (const Case& c : date) EXPECT_EQ(ParseCalendarEntry(c.text).has_value(), c.ok) << c.text;
  // Two digits of the year: 80-99 are the 1980s and 1990s, 00-79 this century; the entry keeps
  // the year less 1900.
  struct Year {
    const char* text;
    int sinceNineteenHundred;
  } years[] = {{"03-05-91", 91}, {"1-1-80", 80},    {"12-31-99", 99}, {"1-1-00", 100},
               {"6-15-26", 126}, {"12-31-79", 179}, {"1-1-0079", 179}};
  for (const Year& y : years) {
    ASSERT_TRUE(ParseCalendarEntry(y.text).has_value()) << y.text;
    EXPECT_EQ(ParseCalendarEntry(y.text)->year, y.sinceNineteenHundred) << y.text;
  }
  EXPECT_FALSE(SystemAcceptsDate(1991, 2, 29));
  EXPECT_TRUE(SystemAcceptsDate(1992, 2, 29));
  EXPECT_TRUE(SystemAcceptsDate(2000, 2, 29));
  EXPECT_FALSE(SystemAcceptsDate(1975, 1, 1));
}

TEST(SetData, SetsTheProgramClockAndTheUnsavedMeasurement) {
  // 24:00 beeps and asks again; 23:59 is set. 13-... and ...-32-... beep; 12-31-91 is set.
  const std::string keys =
      "key S\ntype 24:00\nkey Enter\ntype 23:59\nkey Enter\n"
      "type 13-01-91\nkey Enter\ntype 12-32-91\nkey Enter\ntype 12-31-91\nkey Enter\nkey Esc\n";
  for (const bool unsaved : {true, false}) {
    UsersRig rig(keys, platform::DateTime{2026, 6, 1, 8, 30, 0});
    Program& p = rig.p();
    p.StatusFlags =
        unsaved ? status::MeasurementValid | status::MeasurementUnsaved : status::MeasurementValid;
    p.record.MeasuredAt = TimeStamp{126, 6, 1, 8, 30};
    ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
    EXPECT_EQ(rig.host->beepCount(), 3u);
    const platform::DateTime now = rig.host->clock().Now();
    EXPECT_EQ(now.year, 1991);
    EXPECT_EQ(now.month, 12);
    EXPECT_EQ(now.day, 31);
    EXPECT_EQ(now.hour, 23);
    EXPECT_EQ(now.minute, 59);
    const TimeStamp t = p.record.MeasuredAt;
    if (unsaved) {
      EXPECT_EQ(t.year, 91);
      EXPECT_EQ(t.month, 12);
      EXPECT_EQ(t.day, 31);
      EXPECT_EQ(t.hour, 23);
      EXPECT_EQ(t.minute, 59);
    } else {
      EXPECT_EQ(t.year, 126);
      EXPECT_EQ(t.hour, 8);
    }
  }
}

TEST(SetData, ADateOfThisCenturyIsSet) {
  UsersRig rig("key S\nkey Enter\ntype 06-15-26\nkey Enter\nkey Esc\n");
  Program& p = rig.p();
  p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
  p.record.MeasuredAt = TimeStamp{91, 3, 5, 10, 0};
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  EXPECT_EQ(rig.host->beepCount(), 0u);
  const platform::DateTime now = rig.host->clock().Now();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 6);
  EXPECT_EQ(now.day, 15);
  EXPECT_EQ(p.record.MeasuredAt.year, 126);
  EXPECT_EQ(p.record.MeasuredAt.month, 6);
  EXPECT_EQ(p.record.MeasuredAt.day, 15);
}

TEST(SetData, EmptyEntriesChangeNothingAndARefusedDayIsAskedAgain) {
  // Enter on the empty time field, then a day the month does not have (the 30th of February),
  // which is refused with a beep and asked again; Esc then leaves the date as it was.
  UsersRig rig("key S\nkey Enter\ntype 02-30-91\nkey Enter\nkey Esc\nkey Esc\n");
  Program& p = rig.p();
  p.StatusFlags = status::MeasurementUnsaved;
  p.record.MeasuredAt = TimeStamp{91, 3, 5, 10, 0};
  ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::Returned);
  EXPECT_EQ(rig.host->beepCount(), 1u);
  const platform::DateTime now = rig.host->clock().Now();
  EXPECT_EQ(now.month, 3);
  EXPECT_EQ(now.day, 5);
  EXPECT_EQ(p.record.MeasuredAt.month, 3);
  EXPECT_EQ(p.record.MeasuredAt.day, 5);
}

TEST(SetData, ARefusedEntryIsToldOnTheDialogShownAgain) {
  // The script ends while the dialog waits again after the refusal: its third line, empty in
  // the first showing, holds the message.
  struct Case {
    const char* keys;
    const char* golden;  // the line: "Orario non valido!  Riprova!" or "Data non valida!  Riprova!"
  } cases[] = {
      {"key S\ntype 24:00\nkey Enter\n", "set-data-bad-time"},
      {"key S\nkey Enter\ntype 13-01-91\nkey Enter\n", "set-data-bad-date"},
      {"key S\nkey Enter\ntype 02-30-91\nkey Enter\n", "set-data-bad-date"},
  };
  constexpr int kLineX = 166;
  constexpr int kLineY = 112;
  for (const Case& c : cases) {
    UsersRig rig(c.keys);
    ASSERT_EQ(rig.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::ScriptEnded) << c.keys;
    bool lit = false;
    for (int y = kLineY; y < kLineY + 14; ++y) {
      for (int x = kLineX; x < kLineX + 8 * 30; ++x) lit = lit || rig.host->screen().at(x, y) == 15;
    }
    EXPECT_TRUE(lit) << c.keys;
    EXPECT_TRUE(testing::MatchesGolden(rig.host->screen(), kLineX, kLineY, 8 * 30, 14, "users", c.golden))
        << c.keys;
  }
  // Before any refusal the line is empty.
  UsersRig first("key S\n");
  ASSERT_EQ(first.Run([](Program& q) { RunUserMenu(q); }), UsersRig::End::ScriptEnded);
  for (int y = kLineY; y < kLineY + 14; ++y) {
    for (int x = kLineX; x < kLineX + 8 * 30; ++x)
      EXPECT_NE(first.host->screen().at(x, y), 15) << x << "," << y;
  }
}

TEST(UserState, RangeIsSavedIntoTheCurrentUserOrTheHeader) {
  UsersRig rig;
  rig.WriteUsers({"A1", "B2"}, 2);
  Program& p = rig.p();
  OpenUserList(p);  // user 2 is current from the header, though not selected
  EXPECT_EQ(p.users.CurrentUserNumber, 2);
  p.measure.RangeUpper = 200;
  p.measure.RangeLower = 60;
  SaveUserRange(p);
  p.users.CurrentUserNumber = 0;
  p.measure.RangeUpper = 180;
  SaveUserRange(p);
  const std::vector<uint8_t> b = rig.list();
  EXPECT_EQ(b[2 * 80 + 76], 200);
  EXPECT_EQ(b[2 * 80 + 78], 60);
  EXPECT_EQ(b[76], 180);
  EXPECT_EQ(b[80 + 76], 160);
}

TEST(UserState, DamagedListsNeverHangOrCrash) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"short file", {1, 0, 3, 0, 1}});
  std::vector<uint8_t> big(3 * 80, 0);
  big[2] = 0xFF;  // count 255
  big[3] = 0;
  big[4] = 1;  // bucket A starts at 1
  big[80 + 42] = 'A';
  big[80 + 43] = '&';
  big[80 + 56] = 1;  // links to itself
  cases.push_back({"count above 25 and a cycle", big});
  std::vector<uint8_t> past = big;
  past[2] = 1;
  past[80 + 56] = 7;  // link past the count
  past[0] = 9;        // most recent user past the count
  cases.push_back({"link and most recent user past the count", past});
  for (const Case& c : cases) {
    UsersRig rig(InputKeys("A2", "Nuovo") + "key L\nkey Esc\nkey Esc\n");
    testing::WriteBytes(rig.path("USER.NME"), c.bytes);
    ASSERT_EQ(rig.Run([](Program& q) {
      OpenUserList(q);
      RunUserMenu(q);
    }),
              UsersRig::End::Returned)
        << c.what;
    const std::vector<uint8_t> b = rig.list();
    platform::File f = store::OpenUserListFile(rig.fs(), 160, 50);
    UserListHeader h;
    EXPECT_TRUE(ReadHeader(f, h));
    EXPECT_LE(h.RawCount(), 25) << c.what;
    EXPECT_EQ(rig.p().users.CurrentUserNumber, h.RawCount()) << c.what;  // the new user
  }
}

}  // namespace
}  // namespace tvx
