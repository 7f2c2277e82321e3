/*
 * Runs the built tensiovex-export as a separate process on folders prepared here and checks its
 * JSON, its CSV, its messages and its exit status. The data comes in two ways: the SavedUser
 * fixture analyses synthetic recordings and stores them through the program's own save, while
 * WriteOneUserList writes a bare user list byte by byte for cases about the directory text. Export
 * starts the tool and collects what it prints, and Json cuts the array out of that text. The
 * fixture must have finished saving before the tool is started, since the working folder is all
 * that the two sides share.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "analysis/analysis.h"
#include "formats/user_list.h"
#include "program/handlers.h"
#include "tests/analysis/synthetic_recording.h"
#include "tests/test_host.h"
#include "tests/test_user.h"
#include "users/storage.h"

namespace tvx {
namespace {

// `status` is the exit status, or -1 when the process did not exit by itself. `out` mixes standard
// output and standard error.
struct ToolRun {
  int status;
  std::string out;
};

// `args` goes into the shell line as it stands, so one string can carry a subcommand with several
// options.
ToolRun Export(const std::string& folder, const std::string& args) {
  const std::string cmd =
      std::string(TVX_BUILD_DIR) + "/tensiovex-export --workdir " + folder + " " + args + " 2>&1";
  FILE* f = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  // The pipe is read to its end before pclose, which waits for the tool: a tool blocked on a full
  // pipe would never finish.
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const int status = ::pclose(f);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Messages may follow the array in the merged output, so the text is cut after the last ']'. With
// no ']' at all, npos + 1 wraps to 0 and the parser throws on the empty text. Text before the
// array is not removed.
nlohmann::json Json(const std::string& out) {
  return nlohmann::json::parse(out.substr(0, out.rfind(']') + 1));
}

// Two measurements saved by the program's own Salva for a user with accented letters in the name.
struct SavedUser : ::testing::Test {
  // Declared before `p`, which is a reference into it; members are initialised in this order.
  testing::ProgramRig t{Options(), std::nullopt};
  Program& p = t.p();
  uint16_t systolic[2] = {0, 0};

  static testing::TestHostOptions Options() {
    testing::TestHostOptions o;
    // One line for each of the two saves in SetUp. RunSave is called directly, not through the
    // rig's Run, so a script that ran out would throw HostExit out of SetUp.
    o.script = "type S\ntype S\n";
    return o;
  }

  void SetUp() override {
    p.screen.SetDisplayMode(kVga);
    // The name is in code page 437: 0x95 is "ò" and 0x85 is "à". The comma and the quotation marks
    // are there for the CSV test.
    testing::AddSelectedUser(p, "Niccol\x95 C\x85rdenas, \"Nico\"", "NICO7");
    for (int k = 0; k < 2; ++k) {
      testing::RecordingModel m;
      // The two models ask for 118 and 128, with seeds 3 and 4, so the saved rows can be told
      // apart.
      m.systolic = 118 + 10 * k;
      m.seed = 3 + static_cast<uint32_t>(k);
      auto rec = testing::MakeRecording(m);
      ASSERT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::Ok);
      // The year counts from 1900, so 101 is 2001; the second measurement comes out as
      // 2001-02-11T08:15.
      rec->MeasuredAt = TimeStamp{101, 2, static_cast<uint8_t>(10 + k), 8, 15};
      p.record = *rec;
      p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
      RunSave(p);
      // The cleared flag is the sign that the save went through; without it the tests would look
      // at an incomplete folder.
      ASSERT_EQ(p.StatusFlags & status::MeasurementUnsaved, 0);
      // Kept as the analysis found it, which need not equal the model's figure.
      systolic[k] = rec->Systolic;
    }
  }
};

TEST_F(SavedUser, ExportsWhatWasSaved) {
  const ToolRun users = Export(t.folder.str(), "users --json");
  ASSERT_EQ(users.status, 0) << users.out;
  const nlohmann::json u = Json(users.out);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0]["name"], "Niccolò Càrdenas, \"Nico\"");
  EXPECT_EQ(u[0]["measurements"], 2);

  // The code is given in lower case here although the user was stored as NICO7.
  const ToolRun trend = Export(t.folder.str(), "trend nico7 --json");
  ASSERT_EQ(trend.status, 0) << trend.out;
  const nlohmann::json rows = Json(trend.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["systolic"], systolic[0]);
  EXPECT_EQ(rows[1]["systolic"], systolic[1]);
  EXPECT_EQ(rows[1]["measured_at"], "2001-02-11T08:15");
  EXPECT_TRUE(rows[1]["file_exists"].get<bool>());

  // Measurements are numbered from 1, so number 2 is compared with systolic[1].
  const ToolRun rec = Export(t.folder.str(), "recording NICO7 2 --json");
  ASSERT_EQ(rec.status, 0) << rec.out.substr(0, 300);
  // This output is one object, not an array, so it is parsed whole instead of being cut by Json.
  const nlohmann::json r = nlohmann::json::parse(rec.out);
  EXPECT_EQ(r["results"]["outcome"], "ok");
  EXPECT_EQ(r["results"]["systolic"], systolic[1]);
  EXPECT_GT(r["samples"].size(), 300u);
}

TEST_F(SavedUser, CsvQuotesNamesAndAMissingFileIsReported) {
  const ToolRun users = Export(t.folder.str(), "users");
  ASSERT_EQ(users.status, 0);
  // A CSV field with a comma or quotation marks is enclosed in quotation marks, and each one
  // inside it is doubled.
  EXPECT_NE(users.out.find("\"Niccolò Càrdenas, \"\"Nico\"\"\""), std::string::npos) << users.out;

  // Extension 01 is the first measurement's recording. The trend still succeeds without it and
  // marks the row "no", while exporting that recording fails.
  std::filesystem::remove(testing::UserFileHostPath(p, "01"));
  const ToolRun trend = Export(t.folder.str(), "trend NICO7");
  ASSERT_EQ(trend.status, 0);
  EXPECT_NE(trend.out.find(",no\r\n"), std::string::npos);
  EXPECT_NE(trend.out.find("1 measurement file is missing"), std::string::npos);
  const ToolRun rec = Export(t.folder.str(), "recording NICO7 1");
  EXPECT_NE(rec.status, 0);
  EXPECT_NE(rec.out.find("cannot open"), std::string::npos);
}

// A USER.NME of one user, code AB1, with the given directory text.
void WriteOneUserList(const testing::TestFolder& folder, const std::string& directory) {
  UserListHeader header;
  header.SetLastSelected(1);
  header.SetCount(1);
  // The bucket of the code must point to entry 1, the one written right after the header, for a
  // search by code to reach it.
  header.SetHead(CodeBucket("AB1"), 1);
  UserEntry entry = MakeNewUserEntry("Anna", "AB1");
  entry.SetDirectoryText(directory);
  std::FILE* f = std::fopen((folder.str() + "/USER.NME").c_str(), "wb");
  std::fwrite(header.bytes.data(), 1, header.bytes.size(), f);
  std::fwrite(entry.bytes.data(), 1, entry.bytes.size(), f);
  std::fclose(f);
}

TEST(Export, ADirectoryWithAnAccentedLetterIsExportedAsUtf8) {
  // The directory text holds code page 437 bytes (0x90 is "É"), which no JSON writer takes as
  // they are.
  testing::TestFolder folder;
  WriteOneUserList(folder, "A:\\CART\x90");
  for (const char* format : {"--json", "--csv"}) {
    SCOPED_TRACE(format);
    const ToolRun r = Export(folder.str(), std::string("users ") + format);
    ASSERT_EQ(r.status, 0) << r.out;
    // The raw text is searched in both formats, so the letter has to appear as UTF-8 itself and
    // not as a JSON escape.
    EXPECT_NE(r.out.find("/CART\u00c9"), std::string::npos) << r.out;
  }
  const nlohmann::json u = Json(Export(folder.str(), "users --json").out);
  // Drive A: stands for the working folder, so its path is taken off the front before the rest is
  // compared.
  EXPECT_EQ(u[0]["directory"].get<std::string>().substr(folder.str().size()), "/CART\u00c9");
}

TEST(Export, AUserOnADriveThatIsNotMappedIsNotShownAsHavingNoMeasurements) {
  testing::TestFolder folder;
  WriteOneUserList(folder, "C:\\MARIO");
  const ToolRun trend = Export(folder.str(), "trend AB1");
  EXPECT_EQ(trend.status, 1) << trend.out;
  EXPECT_NE(trend.out.find("--drive C=FOLDER"), std::string::npos) << trend.out;
  const ToolRun users = Export(folder.str(), "users --json");
  ASSERT_EQ(users.status, 0) << users.out;
  EXPECT_NE(users.out.find("not mapped"), std::string::npos);
  // The message about the drive can come before the array, so parsing starts at the first '['. The
  // count is null, meaning unknown, as opposed to the 0 expected below.
  EXPECT_TRUE(Json(users.out.substr(users.out.find('[')))[0]["measurements"].is_null());

  // Once mapped, a user who has saved nothing yet has no measurements.
  std::filesystem::create_directories(folder.path() / "c");
  const std::string drive = " --drive C=" + (folder.path() / "c").string() + " ";
  const ToolRun mapped = Export(folder.str(), drive + "users --json");
  ASSERT_EQ(mapped.status, 0) << mapped.out;
  EXPECT_EQ(Json(mapped.out)[0]["measurements"], 0);
  EXPECT_EQ(Export(folder.str(), drive + "trend AB1").status, 0);
}

TEST(Export, DamagedOrMissingListsGiveAClearMessage) {
  testing::TestFolder folder;
  ToolRun r = Export(folder.str(), "users");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("USER.NME"), std::string::npos);
  // Five bytes in place of a list: the file exists but must be reported as damaged, not as missing
  // or empty.
  std::FILE* f = std::fopen((folder.str() + "/USER.NME").c_str(), "wb");
  std::fputs("short", f);
  std::fclose(f);
  r = Export(folder.str(), "users");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("damaged"), std::string::npos);
  r = Export(folder.str(), "trend NOBODY");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace tvx
