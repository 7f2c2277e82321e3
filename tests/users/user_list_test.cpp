// The USER.NME format and its rules, byte by byte.
#include "formats/user_list.h"
#include "store/patient_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "tests/test_host.h"

namespace tvx {
namespace {

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(UserListCodes, ValidateCode) {
  struct Case {
    const char* code;
    bool ok;
  } cases[] = {{"A", true},     {"abc123", true}, {"123456789", true}, {"", false},     {"1234567890", false},
               {"AB C", false}, {"A-1", false},   {"\xe8", false},     {"a\\b", false}, {"Zz9", true}};
  for (const Case& c : cases) EXPECT_EQ(ValidateCode(c.code), c.ok) << c.code;
}

TEST(UserListCodes, CodesMatch) {
  struct Case {
    const char* entered;
    const char* stored;
    bool match;
  } cases[] = {
      {"abc&", "ABC&", true},     // case is ignored
      {"ABC&", "ABC&xyz", true},  // bytes after the terminator mean nothing
      {"AB&", "ABC&", false},     // entered ends first
      {"ABC&", "AB&", false},     // stored ends first
      {"A1&", "K1&", false},      // same bucket, different code
      {"A-B&", "AB&", true},      // characters other than letters and digits are skipped
      {"ABC", "abc&", true},      // the end of the view ends a text like '&'
      {"AB&", "A B&", true},     {"1&", "B&", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodesMatch(c.entered, c.stored), c.match) << c.entered << " " << c.stored;
}

TEST(UserListCodes, CodeBucket) {
  struct Case {
    const char* code;
    uint8_t bucket;
  } cases[] = {{"A", 0},  {"0", 0},  {"J99", 9}, {"9", 9},  {"j", 9},
               {"K", 10}, {"z", 25}, {"Z", 25},  {"-B", 1}, {"&Q", 0}};
  for (const Case& c : cases) EXPECT_EQ(CodeBucket(c.code), c.bucket) << c.code;
}

TEST(UserListCodes, FileStemIsTheFixedSubstitution) {
  // These names are on users' disks: the table behind them must never change.
  EXPECT_EQ(MakeFileStem("0123456789"), "7CHMRW16B");  // nine characters at most
  EXPECT_EQ(MakeFileStem("ABCDEFGHIJKLMNOPQRSTUVWXYZ&"), "LQV05AFKP");
  EXPECT_EQ(MakeFileStem("JKLMNOPQR"), "UZ49EJOTY");
  EXPECT_EQ(MakeFileStem("STUVWXYZ"), "38DINSX2");
  EXPECT_EQ(MakeFileStem("z"), "2");
  // Case does not matter, the stem is as long as the code.
  EXPECT_EQ(MakeFileStem("rossi1&"), MakeFileStem("ROSSI1"));
  EXPECT_EQ(MakeFileStem("rossi1").size(), 6u);
  // A damaged code never puts a separator or a dot into a name.
  EXPECT_EQ(MakeFileStem("..\\A/B&"), MakeFileStem("AB"));
  // One-to-one: 36 single-symbol codes give 36 different stems.
  std::set<std::string> stems;
  for (char c : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
    stems.insert(MakeFileStem(std::string(1, c)));
  EXPECT_EQ(stems.size(), 36u);
}

TEST(UserListNames, DirectoryPartAndStem) {
  struct Case {
    const char* directory;
    const char* part;
  } cases[] = {
      {"A:\\", "A:\\"},
      {"B", "B:"},                   // a bare drive letter: relative to that drive
      {"C:", "C:"},                  // already ends in ':'
      {"C:\\DATI\\", "C:\\DATI\\"},  // already ends in '\'
      {"C:\\DATI", "C:\\DATI\\"},
      {"C:\\MIA CARTELLA", "C:\\MIA\\"},                                 // cut at the blank
      {"C:\\A2345678901234567890123", "C:\\A2345678901234567890123\\"},  // 26 characters
  };
  for (const Case& c : cases) {
    UserEntry e;
    e.SetDirectoryText(c.directory);
    EXPECT_EQ(UserDirectoryPart(e), c.part) << c.directory;
  }
  std::string path = "C:\\DATI\\";
  AppendStemTo(path, MakeFileStem("ABCDEFGHI"));  // nine characters: the ninth after the dot
  EXPECT_EQ(path, "C:\\DATI\\LQV05AFK.P");
  path = "B:";
  AppendStemTo(path, MakeFileStem("AB"));
  EXPECT_EQ(path + "&D", "B:LQ.&D");
  EXPECT_EQ(Base36Extension(1), "01");
  EXPECT_EQ(Base36Extension(35), "0Z");
  EXPECT_EQ(Base36Extension(36), "10");
  EXPECT_EQ(Base36Extension(1280), "ZK");
}

TEST(UserListRecords, EntryLayoutByteByByte) {
  UserEntry e = MakeNewUserEntry("Mario Rossi", "mr1");
  e.SetDirectoryText("C:\\TENSIO\\PAZIENTI\\ROSSI");  // 24 characters: spans both pieces
  e.SetLink(0x0203);
  const RecordBytes& b = e.bytes;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 12), "Mario Rossi&");
  EXPECT_EQ(std::string(b.begin() + 42, b.begin() + 46), "mr1&");  // case kept
  EXPECT_EQ(b[56], 0x03);
  EXPECT_EQ(b[57], 0x02);
  EXPECT_EQ(std::string(b.begin() + 60, b.begin() + 76), "C:\\TENSIO\\PAZIEN");
  EXPECT_EQ(std::string(b.begin() + 29, b.begin() + 38), "TI\\ROSSI&");
  EXPECT_EQ(b[76], 160);
  EXPECT_EQ(b[77], 0);
  EXPECT_EQ(b[78], 50);
  EXPECT_EQ(b[79], 0);
  EXPECT_EQ(e.Name(), "Mario Rossi");
  EXPECT_EQ(e.Code(), "mr1");
  EXPECT_EQ(e.DirectoryText(), "C:\\TENSIO\\PAZIENTI\\ROSSI");

  // A new user's directory is "A:\" and '&'.
  const UserEntry fresh = MakeNewUserEntry("X", "X");
  EXPECT_EQ(std::string(fresh.bytes.begin() + 60, fresh.bytes.begin() + 64), "A:\\&");

  // Limits of the fields: 28 name characters, 9 code characters, 26 directory characters.
  UserEntry full;
  full.SetName(std::string(40, 'N'));
  full.SetCode("ABCDEFGHIJKL");
  full.SetDirectoryText(std::string(30, 'D'));
  EXPECT_EQ(full.Name(), std::string(28, 'N'));
  EXPECT_EQ(full.bytes[28], '&');
  EXPECT_EQ(full.Code(), "ABCDEFGHI");
  EXPECT_EQ(full.DirectoryText(), std::string(26, 'D'));
  EXPECT_EQ(full.bytes[29 + 10], '&');
}

TEST(UserListRecords, HeaderLayoutAndDamagedCount) {
  UserListHeader h;
  h.SetLastSelected(3);
  h.SetCount(7);
  h.SetHead(0, 1);
  h.SetHead(25, 0x0102);
  h.SetRange(160, 50);
  EXPECT_EQ(h.bytes[0], 3);
  EXPECT_EQ(h.bytes[2], 7);
  EXPECT_EQ(h.bytes[4], 1);
  EXPECT_EQ(h.bytes[4 + 50], 0x02);
  EXPECT_EQ(h.bytes[4 + 51], 0x01);
  EXPECT_EQ(h.bytes[76], 160);
  EXPECT_EQ(h.bytes[78], 50);
  h.SetCount(300);
  EXPECT_EQ(h.RawCount(), 300);
  EXPECT_EQ(h.Count(), 25);  // a damaged count never leads past the 25 users
}

class UserListFileTest : public ::testing::Test {
 protected:
  testing::TestFolder folder;
  platform::FileSystem fs{folder.str()};
  std::filesystem::path listPath() const { return folder.path() / "USER.NME"; }
};

TEST_F(UserListFileTest, CreatedWithAHeaderOfZerosAndTheLimits) {
  {
    platform::File f = store::OpenUserListFile(fs, 180, 40);
    ASSERT_TRUE(f.ok());
  }
  std::vector<uint8_t> expected(80, 0);
  expected[76] = 180;
  expected[78] = 40;
  EXPECT_EQ(ReadHostFile(listPath()), expected);
  // An existing list is opened, not recreated.
  {
    platform::File f = store::OpenUserListFile(fs, 160, 50);
    ASSERT_TRUE(WriteHeaderWords(f, 2, 2));
  }
  expected[0] = 2;
  expected[2] = 2;
  EXPECT_EQ(ReadHostFile(listPath()), expected);
}

TEST_F(UserListFileTest, ShortFileReadsAsZerosAndIsMadeAnewWhenOpened) {
  WriteHostFile(listPath(), {5, 0, 9, 0, 1, 0});
  platform::File f = fs.Open(kUserListFileName, false);
  UserListHeader h;
  EXPECT_FALSE(ReadHeader(f, h));
  EXPECT_EQ(h.LastSelected(), 5);
  EXPECT_EQ(h.RawCount(), 9);
  EXPECT_EQ(h.Count(), 0);  // the file holds no user record at all
  EXPECT_EQ(h.Head(0), 1);
  EXPECT_EQ(h.Head(1), 0);
  UserEntry e;
  e.SetName("old");
  EXPECT_FALSE(ReadEntry(f, 1, e));  // record 1 is not in the file at all
  EXPECT_EQ(e.Name(), std::string(28, '\0'));
  EXPECT_EQ(e.Link(), 0);
  const ChainWalk w = FollowChain(f, h.Head(0), 9, "A");
  EXPECT_EQ(w.found, 0);
  EXPECT_EQ(w.last, 1);
  f.Close();
  // A list shorter than its header holds no user: the program makes it anew, as if it were
  // missing, rather than read a header half of zeros.
  { EXPECT_TRUE(store::OpenUserListFile(fs, 160, 50).ok()); }
  std::vector<uint8_t> fresh(80, 0);
  fresh[76] = 160;
  fresh[78] = 50;
  EXPECT_EQ(ReadHostFile(listPath()), fresh);
}

// Writes a list whose users have the given codes and links.
struct Seed {
  const char* code;
  uint16_t link;
};
void WriteList(platform::FileSystem& fs, uint16_t count, uint16_t head0, const std::vector<Seed>& users) {
  platform::File f = store::OpenUserListFile(fs, 160, 50);
  UserListHeader h;
  h.SetCount(count);
  h.SetHead(0, head0);
  EXPECT_TRUE(WriteHeader(f, h));
  for (std::size_t i = 0; i < users.size(); ++i) {
    UserEntry e = MakeNewUserEntry(std::string("User ") + users[i].code, users[i].code);
    e.SetLink(users[i].link);
    EXPECT_TRUE(WriteEntry(f, static_cast<uint16_t>(i + 1), e));
  }
}

TEST_F(UserListFileTest, ChainsFoundAndDamagedChainsEnd) {
  // Bucket 0 holds "A1" (1) -> "01" (2) -> "a2" (3).
  WriteList(fs, 3, 1, {{"A1", 2}, {"01", 3}, {"a2", 0}});
  platform::File f = store::OpenUserListFile(fs, 160, 50);
  EXPECT_EQ(FollowChain(f, 1, 3, "0001").found, 0);
  EXPECT_EQ(FollowChain(f, 1, 3, "01").found, 2);  // digit and letter share the bucket
  EXPECT_EQ(FollowChain(f, 1, 3, "A2").found, 3);  // lower-case stored, upper-case typed
  const ChainWalk miss = FollowChain(f, 1, 3, "A9");
  EXPECT_EQ(miss.found, 0);
  EXPECT_EQ(miss.last, 3);
  EXPECT_EQ(FollowChain(f, 1, 3, "").found, 0);

  struct Damage {
    const char* what;
    uint16_t count;
    uint16_t head;
    std::vector<Seed> users;
    uint16_t last;
  } damaged[] = {
      {"cycle", 3, 1, {{"A1", 2}, {"A2", 3}, {"A3", 1}}, 3},
      {"self link", 1, 1, {{"A1", 1}}, 1},
      {"link past the count", 2, 1, {{"A1", 2}, {"A2", 9}, {"A3", 0}}, 2},
      {"head past the count", 2, 7, {{"A1", 0}, {"A2", 0}}, 0},
      {"count above 25", 60000, 1, {{"A1", 2}, {"A2", 0}}, 2},
  };
  for (const Damage& d : damaged) {
    WriteList(fs, d.count, d.head, d.users);
    platform::File g = store::OpenUserListFile(fs, 160, 50);
    UserListHeader h;
    EXPECT_TRUE(ReadHeader(g, h));
    const ChainWalk w = FollowChain(g, h.Head(0), h.Count(), "A9");
    EXPECT_EQ(w.found, 0) << d.what;
    EXPECT_EQ(w.last, d.last) << d.what;
  }
}

}  // namespace
}  // namespace tvx
