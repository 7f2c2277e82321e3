// The store's readers: what each finds in a folder, as a typed result the screens and the tools
// turn into their own boxes and messages.
#include "store/patient_files.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "formats/measurement_file.h"
#include "tests/test_process.h"
#include "tests/users/users_rig.h"

namespace tvx::store {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// The counts and the offset are distinct non-zero values, so a record read back with 3 samples and
// offset 7 can't be mistaken for a default one.
MeasurementRecord SmallRecord() {
  MeasurementRecord r;
  r.SampleCount = 3;
  r.PhonoCount = 2;
  r.ZeroOffset = 7;
  return r;
}

TEST(PatientStore, FileNamesComeFromTheStoredCodeAndDirectory) {
  UserEntry e = MakeNewUserEntry("Rossi", "ab1234567");
  // The directory is given without a closing backslash, and the paths built from it must supply
  // one.
  e.SetDirectoryText("C:\\DATI");
  // A two-character suffix numbers the measurement: 37 is 1 × 36 + 1 and gives "11", while 1 gives
  // "01". With a nine-character stem, the ninth character and the suffix fill the three places of
  // a DOS extension.
  const UserFiles files = FilesOf(e);
  // Eight stem characters, the dot, the ninth as the first of the extension.
  EXPECT_EQ(files.Measurement(37), "C:\\DATI\\" + files.stem.substr(0, 8) + "." + files.stem.substr(8) + "11");
  EXPECT_EQ(files.TrendIndex().substr(files.TrendIndex().size() - 2), "&D");
  EXPECT_EQ(files.ClinicalTable().substr(files.ClinicalTable().size() - 2), "&B");
}

TEST(PatientStore, EachReaderTellsWhatItFound) {
  TestFolder folder;
  platform::FileSystem files(folder.str());
  const UserFiles ab = FilesOf(MakeNewUserEntry("Paziente AB", "AB"));  // A:\LQ.
  // The paths in `ab` begin with A:\, while the test writes straight into the folder. Without this
  // mapping the readers would not look where LQ.&D and LQ.01 are put.
  files.MapDrive('A', folder.str());

  // The user list: none, cut inside its header, cut inside a user, whole.
  EXPECT_EQ(ReadUserList(files, kUserListFileName).failure(), Failure::Missing);
  testing::WriteFile(folder.path() / "USER.NME", std::string(40, '\0'));
  Result<UserListContents> list = ReadUserList(files, kUserListFileName);
  EXPECT_EQ(list.failure(), Failure::Damaged);
  EXPECT_EQ(list.detail(), "no header");
  fs::remove(folder.path() / "USER.NME");
  testing::WriteUserList(files, {"AB", "CD"}, 1);
  const std::string whole = testing::ReadFile(folder.path() / "USER.NME");
  // The header takes the first record and the users follow, so two users make three records. Three
  // records less one byte leaves user 1 whole and cuts the last byte of user 2, the number the
  // detail must name.
  testing::WriteFile(folder.path() / "USER.NME", whole.substr(0, 3 * kUserRecordSize - 1));
  list = ReadUserList(files, kUserListFileName);
  EXPECT_EQ(list.detail(), "user 2 is cut short");
  testing::WriteFile(folder.path() / "USER.NME", whole);
  list = ReadUserList(files, kUserListFileName);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->users.size(), 2u);
  EXPECT_EQ(list->users[1].entry.Code(), "CD");

  // The trend index: none, no index, whole.
  EXPECT_EQ(ReadTrendIndex(files, ab).failure(), Failure::Missing);
  // A file that is present but holds no index is Damaged to this reader. OpenTrendIndex, by
  // contrast, reports a nine-byte file as Missing.
  testing::WriteFile(folder.path() / "LQ.&D", std::string(20, '\0'));
  EXPECT_EQ(ReadTrendIndex(files, ab).failure(), Failure::Damaged);

  // A measurement file: none, cut short (the parse says how), whole.
  MeasurementRecord read;
  EXPECT_EQ(ReadMeasurement(files, ab.Measurement(1), read).failure(), Failure::Missing);
  const std::vector<uint8_t> bytes = SerialiseMeasurementFile(SmallRecord());
  // Dropping only the last byte leaves everything before it valid, so the failure can come only
  // from the length.
  testing::WriteFile(folder.path() / "LQ.01", std::string(bytes.begin(), bytes.end() - 1));
  const Outcome cut = ReadMeasurement(files, ab.Measurement(1), read);
  EXPECT_EQ(cut.failure(), Failure::Damaged);
  EXPECT_EQ(cut.detail(), MeasurementFileStatusText(MeasurementFileStatus::Truncated));
  testing::WriteFile(folder.path() / "LQ.01", std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(ReadMeasurement(files, ab.Measurement(1), read));
  EXPECT_EQ(read.ZeroOffset, 7);
  EXPECT_EQ(read.SampleCount, 3);
}

TEST(PatientStore, ATrendIndexIsMadeOnlyWhereThereIsNone) {
  MeasurementRecord first = SmallRecord();
  // The systolic value goes into the fresh header's highest value, which is compared below with
  // that of the index made from the same record.
  first.Systolic = 140;
  const TrendIndexHeader fresh = TrendIndexHeader::ForFirstMeasurement(first);
  const auto freshBytes = fresh.NewFileBytes();
  TrendIndexHeader counted = fresh;
  // A count of 2 tells a header that was kept from a newly made one, whose count is 0.
  counted.count = 2;
  std::array<uint8_t, kTrendRecordSize> countedBytes{};
  counted.Encode(countedBytes);
  const std::string two(countedBytes.begin(), countedBytes.end());
  struct Case {
    const char* what;
    std::optional<std::string> index;  // none: no file
    std::optional<Failure> readFailure;  // of the open for reading; none: it opens
    // Whether OpenOrCreateTrendIndex makes the index. A file cut inside its header counts as none,
    // so its nine bytes are replaced by a complete new index.
    bool madeForWriting;
  };
  const Case cases[] = {
      {"none", std::nullopt, Failure::Missing, true},
      {"cut inside its header", std::string(9, '\x05'), Failure::Missing, true},
      {"a header", two, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    platform::FileSystem files(folder.str());
    if (c.index) testing::WriteFile(folder.path() / "LQ.&D", *c.index);
    // The open for reading must come first, because the open for writing creates the file. That
    // `made` is still true afterwards shows that reading created nothing.
    const Result<OpenTrendIndexFile> read = OpenTrendIndex(files, "LQ.&D");
    if (!c.readFailure) {
      ASSERT_TRUE(read);
      EXPECT_EQ(read->header.count, 2);
    } else {
      EXPECT_EQ(read.failure(), *c.readFailure);
    }
    Result<OpenTrendIndexFile> written = OpenOrCreateTrendIndex(files, "LQ.&D", first);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->made, c.madeForWriting);
    EXPECT_TRUE(written->file.ok());
    // Closed before the file is read back, so that the comparison sees all that was written.
    written->file.Close();
    const std::string now = testing::ReadFile(folder.path() / "LQ.&D");
    if (c.madeForWriting) {
      // The first measurement seeds the extremes but is not yet counted.
      EXPECT_EQ(written->header.count, 0);
      EXPECT_EQ(written->header.highestSystolic, fresh.highestSystolic);
      EXPECT_EQ(now, std::string(freshBytes.begin(), freshBytes.end()));
    } else {
      // The existing header wins over `first`: neither its count nor a byte of the file changes.
      EXPECT_EQ(written->header.count, 2);
      EXPECT_EQ(now, *c.index);
    }
  }

  // There but not to be opened: refused both ways, and never made anew.
  TestFolder folder;
  platform::FileSystem files(folder.str());
  // A directory of that name exists but can't be opened as a file. It must give Refused, since
  // Missing is the answer that leads to a new index.
  fs::create_directory(folder.path() / "LQ.&D");
  EXPECT_EQ(OpenTrendIndex(files, "LQ.&D").failure(), Failure::Refused);
  EXPECT_EQ(OpenOrCreateTrendIndex(files, "LQ.&D", first).failure(), Failure::Refused);
  EXPECT_TRUE(fs::is_directory(folder.path() / "LQ.&D"));
}

TEST(PatientStore, OnlyAMeasurementFileThatIsThereIsTakenAway) {
  TestFolder folder;
  platform::FileSystem files(folder.str());
  EXPECT_FALSE(MeasurementExists(files, "LQ.01"));
  ASSERT_TRUE(platform::Written(WriteMeasurement(files, "LQ.01", SmallRecord())));
  EXPECT_TRUE(MeasurementExists(files, "LQ.01"));
  EXPECT_TRUE(RemoveUnlistedMeasurement(files, "LQ.01"));
  // Asks the file system directly, so the removal is not judged by MeasurementExists alone.
  EXPECT_FALSE(fs::exists(folder.path() / "LQ.01"));
  EXPECT_FALSE(MeasurementExists(files, "LQ.01"));
}

}  // namespace
}  // namespace tvx::store
