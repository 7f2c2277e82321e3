// The store's readers: what each finds in a folder, as a typed result the screens and the tools
// turn into their own boxes and messages.
#include "store/patient_files.h"

#include <gtest/gtest.h>

#include "formats/measurement_file.h"
#include "tests/test_process.h"
#include "tests/users/users_rig.h"

namespace tvx::store {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

MeasurementRecord SmallRecord() {
  MeasurementRecord r;
  r.SampleCount = 3;
  r.PhonoCount = 2;
  r.ZeroOffset = 7;
  return r;
}

TEST(PatientStore, FileNamesComeFromTheStoredCodeAndDirectory) {
  UserEntry e = MakeNewUserEntry("Rossi", "ab1234567");
  e.SetDirectoryText("C:\\DATI");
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
  testing::WriteFile(folder.path() / "LQ.&D", std::string(20, '\0'));
  EXPECT_EQ(ReadTrendIndex(files, ab).failure(), Failure::Damaged);

  // A measurement file: none, cut short (the parse says how), whole.
  MeasurementRecord read;
  EXPECT_EQ(ReadMeasurement(files, ab.Measurement(1), read).failure(), Failure::Missing);
  const std::vector<uint8_t> bytes = SerialiseMeasurementFile(SmallRecord());
  testing::WriteFile(folder.path() / "LQ.01", std::string(bytes.begin(), bytes.end() - 1));
  const Outcome cut = ReadMeasurement(files, ab.Measurement(1), read);
  EXPECT_EQ(cut.failure(), Failure::Damaged);
  EXPECT_EQ(cut.detail(), MeasurementFileStatusText(MeasurementFileStatus::Truncated));
  testing::WriteFile(folder.path() / "LQ.01", std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(ReadMeasurement(files, ab.Measurement(1), read));
  EXPECT_EQ(read.ZeroOffset, 7);
  EXPECT_EQ(read.SampleCount, 3);
}

}  // namespace
}  // namespace tvx::store
