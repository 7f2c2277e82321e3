// tensiovex-check on folders damaged the way writes cut off in the middle damage them: each
// fixture is a sound folder with one kind of damage made byte by byte in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "analysis/analysis.h"
#include "formats/little_endian.h"
#include "formats/measurement_file.h"
#include "formats/trend_index.h"
#include "formats/user_list.h"
#include "platform/files.h"
#include "tests/analysis/synthetic_recording.h"
#include "tests/test_process.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Runs the built tensiovex-check as a child process on temporary folders and judges it by its exit
// status, the finding codes it prints and the bytes it leaves on disk. Folder assembles a sound
// folder in memory from the shared Recordings, a Damage edits those bytes, WriteTo puts them on
// disk and Check runs the tool there. The parameterised test takes each damage through check,
// repair, check and repair again, comparing Snapshots between the steps. The tests after it cover
// the contents of a restored index entry, a folder locked by a save, and arguments or folders the
// tool must refuse.
struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun Tool(const std::string& args) {
  // Standard error is merged into the output so that error messages can be searched like findings.
  // The arguments go through the shell as they are, so callers must quote paths themselves.
  const std::string cmd = std::string(TVX_BUILD_DIR) + "/tensiovex-check " + args + " 2>&1";
  FILE* f = ::popen(cmd.c_str(), "r");
  ToolRun r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.out.append(buf, n);
  const int status = ::pclose(f);
  // The exit code exists only after a normal exit. A tool killed by a signal gives -1, which no
  // test expects, so a crash cannot pass for a result.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

ToolRun Check(const fs::path& root, const std::string& args = "") {
  return Tool("--workdir '" + (root / "a").string() + "' --drive C='" + (root / "c").string() + "' " + args);
}

// The codes of the finding lines (CODE: what) of a check's output.
std::multiset<std::string> Codes(const std::string& out) {
  // A multiset, because the number of findings matters: three orphaned files must give
  // MEASUREMENT_ORPHAN three times.
  std::multiset<std::string> codes;
  std::size_t start = 0;
  while (start < out.size()) {
    // For a last line without a newline, find returns npos and the minimum cuts it to the end of
    // the text; start then passes the size and the loop ends.
    const std::size_t end = std::min(out.find('\n', start), out.size());
    const std::string line = out.substr(start, end - start);
    const std::size_t colon = line.find(": ");
    const std::string code = line.substr(0, colon);
    // Only capitals and underscores before the first colon and space make a code. "LIST_COUNT:
    // ..." counts, while "tensiovex-check: ..." does not because of its small letters and hyphen.
    if (colon != std::string::npos && !code.empty() &&
        code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos) {
      codes.insert(code);
    }
    start = end + 1;
  }
  return codes;
}

// Three analysed recordings, made once: their stored curves and their trend entries.
struct Stored {
  Bytes file;
  TrendEntry entry;
};
const std::vector<Stored>& Recordings() {
  // The static is filled on the first call and then shared by every Folder in the process, so the
  // analysis runs once and the tests must treat the result as read-only.
  static const std::vector<Stored> made = [] {
    std::vector<Stored> out;
    for (int k = 0; k < 3; ++k) {
      testing::RecordingModel m;
      // The three recordings differ in pressure, rate and seed, from 118/76 at 64 beats per minute
      // for k = 0 to 136/82 at 74 for k = 2, so a mixed-up entry or a wrong extreme can show.
      m.systolic = 118 + 9 * k;
      m.diastolic = 76 + 3 * k;
      m.heartRate = 64 + 5 * k;
      m.seed = 11 + static_cast<uint32_t>(k);
      auto rec = testing::MakeRecording(m);
      if (AnalyseNewRecording(*rec) != AnalysisOutcome::Ok)
        throw std::runtime_error("recording not measurable");
      // The time must be set before FromRecord builds the entry from the record. Years count from
      // 1900 and months from 1, so k = 2 gives 6 March 2024, 09:12.
      rec->MeasuredAt = TimeStamp{124, 3, static_cast<uint8_t>(4 + k), 9, static_cast<uint8_t>(10 + k)};
      out.push_back(
          {SerialiseMeasurementFile(*rec), TrendEntry::FromRecord(*rec, static_cast<uint16_t>(k + 1))});
    }
    return out;
  }();
  return made;
}

// A sound folder: three users (ROSSI and RUSSO share a chain), ROSSI with three measurements in
// C:\DATI\, held as bytes to be damaged before they are written.
struct Folder {
  Bytes list;
  std::map<std::string, Bytes> top;   // drive A: besides USER.NME
  std::map<std::string, Bytes> data;  // C:\DATI\ by name
  std::string stem = MakeFileStem("ROSSI");

  std::string Name(const std::string& extension) const {
    std::string name;
    AppendStemTo(name, stem);
    return name + extension;
  }
  // Looking the name up in the map creates an empty index if there is none, so calling this after
  // data was cleared or renamed adds a file.
  Bytes& index() { return data[Name("&D")]; }

  Folder() {
    const std::vector<std::pair<std::string, std::string>> users = {
        {"Mario Rossi", "ROSSI"}, {"Niccol\x95 Russo", "RUSSO"}, {"Anna Bianchi", "BIANCHI"}};
    UserListHeader header;
    header.SetRange(160, 50);
    std::vector<UserEntry> entries;
    for (const auto& [name, code] : users) {
      UserEntry e = MakeNewUserEntry(name, code);
      e.SetDirectoryText("C:\\DATI");
      const auto n = static_cast<uint16_t>(entries.size() + 1);
      const uint8_t bucket = CodeBucket(code);
      // A head of 0 means an empty bucket, and the user becomes its head. Otherwise the user is
      // linked behind the entry of the same bucket whose link is still 0, the end of the chain.
      // ROSSI is user 1 and head, RUSSO becomes link 2 of ROSSI, and BIANCHI heads another bucket.
      if (header.Head(bucket) == 0) {
        header.SetHead(bucket, n);
      } else {
        for (UserEntry& before : entries) {
          if (CodeBucket(before.Code()) == bucket && before.Link() == 0) before.SetLink(n);
        }
      }
      // Added only after the search for the chain's end; an entry already in the vector would have
      // a link of 0 as well and be linked to itself.
      entries.push_back(e);
      header.SetCount(n);
      header.SetLastSelected(n);
    }
    list.assign(header.bytes.begin(), header.bytes.end());
    for (const UserEntry& e : entries) list.insert(list.end(), e.bytes.begin(), e.bytes.end());

    TrendIndexHeader h;
    // The highest values start at 0 and the lowest at 0xFFFF, so the first entry replaces them
    // whatever it holds.
    h.count = 3;
    h.highestSystolic = 0;
    h.lowestDiastolic = 0xFFFF;
    h.highestPulseRate = 0;
    h.lowestPulseRate = 0xFFFF;
    Bytes& idx = index();
    // Four records: the header in record 0 and the entries 1 to 3, each in the record of its own
    // measurement number.
    idx.assign(kTrendRecordSize * 4, 0);
    for (const Stored& s : Recordings()) {
      const TrendEntry& e = s.entry;
      h.highestSystolic = std::max(h.highestSystolic, e.Systolic);
      h.lowestDiastolic = std::min(h.lowestDiastolic, e.Diastolic);
      h.highestPulseRate = std::max(h.highestPulseRate, e.PulseRate);
      h.lowestPulseRate = std::min(h.lowestPulseRate, e.PulseRate);
      e.Encode(std::span<uint8_t, kTrendRecordSize>(idx.data() + kTrendRecordSize * e.MeasurementNumber,
                                                    kTrendRecordSize));
      data[Name(Base36Extension(e.MeasurementNumber))] = s.file;
    }
    // The header is encoded last because its extremes are known only when the loop has seen every
    // entry.
    h.Encode(std::span<uint8_t, kTrendRecordSize>(idx.data(), kTrendRecordSize));
  }

  // User numbers start at 1 and record 0 is the header, so n * kUserRecordSize is the start of
  // user n without subtracting one.
  void SetLink(uint16_t n, uint16_t link) { PutWord(list, n * kUserRecordSize + user_layout::kLink, link); }
  void SetIndexCount(uint16_t count) { PutWord(index(), 0, count); }
  // The header as it stood after the second save.
  void CountFirstTwo() {
    // Only the header changes: the count at byte 0, then highest systolic, lowest diastolic,
    // highest and lowest pulse rate in the words at 2, 4, 6 and 8. The third entry stays in the
    // index unless the caller cuts it off too. The extremes must go back with the count, or the
    // case would also carry wrong extremes.
    const TrendEntry& one = Recordings()[0].entry;
    const TrendEntry& two = Recordings()[1].entry;
    SetIndexCount(2);
    PutWord(index(), 2, std::max(one.Systolic, two.Systolic));
    PutWord(index(), 4, std::min(one.Diastolic, two.Diastolic));
    PutWord(index(), 6, std::max(one.PulseRate, two.PulseRate));
    PutWord(index(), 8, std::min(one.PulseRate, two.PulseRate));
  }

  void WriteTo(const fs::path& root) const {
    fs::create_directories(root / "a");
    fs::create_directories(root / "c" / "DATI");
    testing::WriteFile(root / "a" / "USER.NME", std::string(list.begin(), list.end()));
    for (const auto& [name, bytes] : top)
      testing::WriteFile(root / "a" / name, std::string(bytes.begin(), bytes.end()));
    for (const auto& [name, bytes] : data) {
      testing::WriteFile(root / "c" / "DATI" / name, std::string(bytes.begin(), bytes.end()));
    }
  }
};

// Every regular file under `root` by its path relative to it, lock files aside.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() == ".lck") continue;
    // The keys look like a/USER.NME or c/DATI/NAME; the repair test depends on that form when it
    // turns the first letter into a drive folder.
    files[fs::relative(e.path(), root).string()] = testing::ReadFile(e.path());
  }
  return files;
}

// One case of the parameterised test. `found` holds the codes the first check must print, `left`
// those that remain after a repair; an empty set means exit status 0 for the check or the repair
// respectively.
struct Damage {
  const char* name;
  std::function<void(Folder&)> make;
  std::multiset<std::string> found;
  std::multiset<std::string> left;  // what no repair can make again
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Each damage as an interrupted or in-place write leaves it.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> cases = {
      {"Sound", [](Folder&) {}, {}, {}},
      {"ChainBrokenBeforeASecondUserOfTheBucket",
       [](Folder& f) { f.SetLink(1, 0); },
       {"USER_UNREACHABLE"},
       {}},
      {"ChainLeadingPastTheCount", [](Folder& f) { f.SetLink(2, 9); }, {"LIST_CHAIN"}, {}},
      {"UserCountLargerThanTheRecords",
       [](Folder& f) { PutWord(f.list, user_layout::kCount, 5); },
       {"LIST_COUNT"},
       {}},
      {"UserCountedButNeverWritten",
       [](Folder& f) {
         // The file grows to five records, header and four users, so the count of 4 fits its
         // length and the finding is the zeroed fourth user. In the case before, the count of 5
         // exceeds the three users present, which is a wrong count instead.
         PutWord(f.list, user_layout::kCount, 4);
         f.list.resize(5 * kUserRecordSize, 0);
       },
       {"USER_EMPTY"},
       {}},
      {"UserWrittenAndLinkedButNotCounted",
       [](Folder& f) { PutWord(f.list, user_layout::kCount, 2); },
       {"LIST_COUNT"},
       {}},
      {"IndexCountLargerThanItsEntries", [](Folder& f) { f.SetIndexCount(5); }, {"INDEX_COUNT"}, {}},
      {"IndexCountSmallerThanItsEntries",
       [](Folder& f) {
         // The third save stopped between its entry and its header.
         f.CountFirstTwo();
       },
       {"INDEX_COUNT"},
       {}},
      {"EntryWhoseMeasurementFileIsMissing",
       [](Folder& f) { f.data.erase(f.Name("02")); },
       {"MEASUREMENT_MISSING"},
       {"MEASUREMENT_MISSING"}},
      {"OrphanMeasurementFileNotInTheIndex",
       [](Folder& f) {
         // The third file was written, the index never got its entry.
         f.CountFirstTwo();
         // Leaves the header and entries 1 and 2. With the third entry gone from the index its
         // file is an orphan; while the entry is still there, as in
         // IndexCountSmallerThanItsEntries, the finding is a wrong count.
         f.index().resize(3 * kTrendRecordSize);
       },
       {"MEASUREMENT_ORPHAN"},
       {}},
      {"LostMeasurementAmongLowerCaseNames",
       [](Folder& f) {
         // Copied from a FAT disk: every name in lower case.
         f.CountFirstTwo();
         f.index().resize(3 * kTrendRecordSize);
         std::map<std::string, Bytes> lower;
         for (auto& [name, bytes] : f.data) {
           std::string l = name;
           // The cast to unsigned char is needed because tolower is undefined for negative values,
           // which a plain char may hold.
           for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
           lower[l] = bytes;
         }
         // Swapped in last: from here on Name and index() no longer match the keys, and a call to
         // index() would add a second, empty index under the old spelling.
         f.data = lower;
       },
       {"MEASUREMENT_ORPHAN"},
       {}},
      {"IndexShorterThanItsHeader",
       [](Folder& f) { f.index().resize(6); },
       {"FILE_SHORT", "MEASUREMENT_ORPHAN", "MEASUREMENT_ORPHAN", "MEASUREMENT_ORPHAN"},
       {}},
      {"ListShorterThanItsHeader",
       [](Folder& f) {
         f.list.resize(40);
         // The measurement files go too, so that the cut list is the only damage in the folder and
         // FILE_SHORT the only code expected.
         f.data.clear();
       },
       {"FILE_SHORT"},
       {}},
      {"MeasurementFileCutShort",
       [](Folder& f) { f.data[f.Name("03")].resize(900); },
       {"FILE_SHORT"},
       {"FILE_SHORT"}},
      {"WrongTrendExtremes", [](Folder& f) { PutWord(f.index(), 2, 250); }, {"INDEX_EXTREMES"}, {}},
      {"EntryNamingAnotherMeasurement",
       [](Folder& f) { PutWord(f.index(), 2 * kTrendRecordSize + 13, 7); },
       {"INDEX_ENTRY"},
       {}},
      {"LeftoverTemporaries",
       [](Folder& f) {
         // A temporary is a dot, the name of the file being written, another dot and six
         // characters. The target need not exist: there is no measurement 04 in this folder, yet
         // its temporary must be reported.
         f.data["." + f.Name("&D") + ".a1B2c3"] = Bytes(10, 1);
         f.data["." + f.Name("04") + ".Zz9Yy8"] = Bytes(100, 2);
         f.top[".USER.NME.Qw3Er4"] = Bytes(80, 3);
         f.top[".unrelated.abcdef"] = Bytes(5, 4);  // not a file of ours: never touched
       },
       {"TEMPORARY", "TEMPORARY", "TEMPORARY"},
       {}},
  };
  return cases;
}

class DamagedFolder : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test contains a slash, as in ".../Sound", which would make a
    // nested folder of the path below.
    std::replace(name.begin(), name.end(), '/', '-');
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    root = fs::temp_directory_path() / ("tvx-check-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root);
    Folder f;
    GetParam().make(f);
    f.WriteTo(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_P(DamagedFolder, IsReportedAndRepairedWithABackupOfEveryChangedFile) {
  const Damage& d = GetParam();
  const ToolRun check = Check(root);
  EXPECT_EQ(Codes(check.out), d.found) << check.out;
  // Exit status 0 stands for no findings and 1 for findings; 2, expected in the tests further
  // down, says the check could not be done.
  EXPECT_EQ(check.status, d.found.empty() ? 0 : 1) << check.out;

  const auto before = Snapshot(root);
  const ToolRun repair = Check(root, "--repair");
  EXPECT_EQ(repair.status, d.left.empty() ? 0 : 1) << repair.out;
  const auto after = Snapshot(root);

  // Every file changed or removed lies in one backup folder with the bytes it had: below it, the
  // drive letter and the path.
  std::set<std::string> backups;
  for (const auto& [path, bytes] : before) {
    const auto now = after.find(path);
    if (now != after.end() && now->second == bytes) continue;
    // Turns c/DATI/NAME into C/DATI/NAME and a/USER.NME into A/USER.NME, the path a copy must have
    // below the backup folder.
    const std::string inBackup = (path.starts_with("a/") ? "A/" : "C/") + path.substr(path.find('/') + 1);
    std::string found;
    for (const auto& [copy, copied] : after) {
      if (!copy.starts_with("a/tensiovex-check-backup-")) continue;
      // The search starts at index 2 to pass the slash of "a/", so folder ends with the name of
      // the backup folder and leaves out what lies inside it.
      const std::string folder = copy.substr(0, copy.find('/', 2));
      if (copy == folder + "/" + inBackup && copied == bytes) found = folder;
    }
    EXPECT_FALSE(found.empty()) << path << " changed without a copy of its bytes in the backup\n"
                                << repair.out;
    if (!found.empty()) backups.insert(found);
  }
  // Zero is allowed for cases in which nothing is changed; two would mean that one repair spread
  // its copies.
  EXPECT_LE(backups.size(), 1u);
  // A file is mended where it lies, under its own name: nothing new appears beside it.
  for (const auto& [path, bytes] : after) {
    EXPECT_TRUE(before.count(path) == 1 || path.starts_with("a/tensiovex-check-backup-")) << path;
  }
  // The folder must change exactly when there was damage and the repair could mend some of it.
  // Sound has nothing found, and a missing measurement file has the same codes before and after,
  // so in both the repair must leave every byte as it was.
  EXPECT_EQ(before.size() != after.size() || before != after, !d.found.empty() && d.found != d.left)
      << repair.out;

  const ToolRun again = Check(root);
  EXPECT_EQ(Codes(again.out), d.left) << again.out;

  // A second repair finds nothing more to change.
  const ToolRun second = Check(root, "--repair");
  // Backup folders are part of the snapshot, so a second repair that made even a new backup would
  // fail here.
  EXPECT_EQ(Snapshot(root), after) << second.out;
  EXPECT_EQ(second.out.find("changed:"), std::string::npos) << second.out;

  // Every user left in the list is found by its code as measure looks it up.
  platform::FileSystem files((root / "a").string());
  platform::File list = files.Open(kUserListFileName, false);
  UserListHeader header;
  if (list.ok() && ReadHeader(list, header)) {
    for (uint16_t n = 1; n <= header.Count(); ++n) {
      UserEntry e;
      ASSERT_TRUE(ReadEntry(list, n, e));
      // The walk starts at the head of the code's bucket and must arrive at this very number. A
      // broken chain fails here, and so does an earlier entry with the same code.
      EXPECT_EQ(FollowChain(list, header.Head(CodeBucket(e.Code())), header.Count(), e.Code()).found, n)
          << e.Code();
    }
  }
}

// The case name becomes the suffix of the test name, so it must be unique in the table; SetUp also
// uses it for the folder.
INSTANTIATE_TEST_SUITE_P(OldProgramDamage, DamagedFolder, ::testing::ValuesIn(Damages()),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// Prepares only a clean path; each test writes the folder it needs, since one of them wants no
// user list at all.
struct CheckTool : ::testing::Test {
  void SetUp() override {
    root = fs::temp_directory_path() / ("tvx-check-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(CheckTool, PutsALostMeasurementBackWithItsAnalysedResultsAndTheTimeOfItsFile) {
  Folder f;
  // The count and the entry of the third measurement go while its curve file stays, so the results
  // have to come from analysing that file again.
  f.SetIndexCount(2);
  f.index().resize(3 * kTrendRecordSize);
  PutWord(f.index(), 2, 999);  // extremes that the entries must replace
  f.WriteTo(root);
  const fs::path third = root / "c" / "DATI" / f.Name("03");
  struct stat st {};
  // The file's time is read before the repair runs, so the expected value cannot be affected by
  // what the repair does. The original measuring time was lost with the entry, which is why the
  // entry is compared with local time here and not with the recording's own time.
  ASSERT_EQ(::stat(third.c_str(), &st), 0);
  std::tm local{};
  ASSERT_NE(::localtime_r(&st.st_mtime, &local), nullptr);

  const ToolRun repair = Check(root, "--repair");
  ASSERT_EQ(repair.status, 0) << repair.out;
  const std::string index = testing::ReadFile(root / "c" / "DATI" / f.Name("&D"));
  TrendIndexHeader header;
  std::vector<TrendEntry> entries;
  ASSERT_TRUE(ParseTrendIndex(Bytes(index.begin(), index.end()), header, entries));
  ASSERT_EQ(entries.size(), 3u);
  const TrendEntry& want = Recordings()[2].entry;
  const TrendEntry& got = entries[2];
  EXPECT_EQ(got.Systolic, want.Systolic);
  EXPECT_EQ(got.Diastolic, want.Diastolic);
  EXPECT_EQ(got.MeanPressure, want.MeanPressure);
  EXPECT_EQ(got.PulseRate, want.PulseRate);
  EXPECT_EQ(got.MeasurementNumber, 3);
  EXPECT_EQ(got.MeasuredAt.year, local.tm_year);
  // tm_mon counts from 0 and the stored month from 1; tm_year and the stored year both count from
  // 1900.
  EXPECT_EQ(got.MeasuredAt.month, local.tm_mon + 1);
  EXPECT_EQ(got.MeasuredAt.day, local.tm_mday);
  EXPECT_EQ(got.MeasuredAt.hour, local.tm_hour);
  EXPECT_EQ(got.MeasuredAt.minute, local.tm_min);
  uint16_t highest = 0;
  for (const Stored& s : Recordings()) highest = std::max(highest, s.entry.Systolic);
  // 999 was written as the highest systolic, so this value can be right only if the header was
  // worked out anew from the three entries.
  EXPECT_EQ(header.highestSystolic, highest);
  // The first two entries are as they were, byte for byte.
  const std::string before(f.index().begin() + kTrendRecordSize, f.index().end());
  EXPECT_EQ(index.substr(kTrendRecordSize, before.size()), before);
}

TEST_F(CheckTool, WaitsForASaveOnAnotherWorkstationAndThenSaysItCouldNotCheck) {
  Folder f;
  f.WriteTo(root);
  platform::FileSystem files((root / "a").string());
  // Maps C to the folder that Check passes to the tool, so that both processes meet at the same
  // lock.
  files.MapDrive('C', (root / "c").string());
  // The lock a save holds while it numbers, writes and counts a measurement.
  const platform::FileLock saving =
      files.Lock("C:\\DATI\\" + f.Name("&D"), platform::FileSystem::LockMode::Exclusive);
  // If the lock were not held here, the tool would find the folder free and the test would not be
  // about waiting at all. It stays held until the test ends, throughout the tool's run.
  ASSERT_FALSE(saving.busy());
  const auto before = Snapshot(root);
  const ToolRun check = Check(root, "--repair");
  EXPECT_EQ(check.status, 2) << check.out;
  EXPECT_NE(check.out.find("being written on another workstation"), std::string::npos) << check.out;
  // Even with --repair, a folder that is locked must keep every byte.
  EXPECT_EQ(Snapshot(root), before);
}

TEST_F(CheckTool, RefusesWhatItCannotCheck) {
  struct Case {
    const char* args;
    bool dataFolder;
    const char* says;
  };
  const Case cases[] = {
      {"", false, "holds no USER.NME"},
      {"--drive C", true, "--drive wants X=FOLDER"},
      {"--frobnicate", true, "tensiovex-check: "},
      {"--drive C=/nonexistent/folder", true, "C:\\DATI\\ cannot be read"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder, so a user list from the case before cannot hide the
    // missing USER.NME.
    fs::remove_all(root);
    fs::create_directories(root / "a");
    if (c.dataFolder) {
      Folder f;
      f.WriteTo(root);
    }
    // Calls Tool directly because Check always maps drive C, and these cases need a mapping that
    // is absent, malformed or leads nowhere.
    const ToolRun run = Tool("--workdir '" + (root / "a").string() + "' " + c.args);
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
  }
}

}  // namespace
}  // namespace tvx
