// tensiovex-export fhir, checked against an implementation of FHIR nobody here wrote: Medplum's
// validator (the R4 definitions and the vital-signs profiles) and its in-memory FHIR server,
// installed from the npm registry into the build folder and started on the loopback address; and
// against small loopback servers of the tests' own that misbehave.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "analysis/analysis.h"
#include "deluser/delete_user.h"
#include "program/handlers.h"
#include "tests/analysis/synthetic_recording.h"
#include "tests/golden.h"
#include "tests/test_host.h"
#include "tests/test_process.h"
#include "tests/test_user.h"
#include "tests/tools/fhir_rig.h"
#include "tools/fhir_bundle.h"
#include "tools/fhir_list_identity.h"
#include "users/storage.h"

namespace tvx {
namespace {

using nlohmann::json;
using testing::Count;
using testing::FhirServer;
using testing::LoopbackServer;
using testing::Node;
using testing::Shell;
using testing::ToolRun;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would end the helper and the test would go on. It can be used only where a plain
// return is allowed, and checks placed before it still run without the packages.
#define REQUIRE_FHIR_PACKAGES()                                                  \
  if (auto why = testing::NodeUnavailable()) {                                   \
    GTEST_SKIP() << "FHIR implementation not available, test skipped: " << *why; \
  }

// The list identity of the folder's USER.NME, as the export made it.
std::string ListId(const std::filesystem::path& folder) {
  // The file holds the identity and a line break, so the last character is dropped. Empty text is
  // returned as it is, and a test that needs an identity has to check the length itself.
  std::string id = testing::ReadFile(folder / ".USER.NME.id");
  return id.empty() ? id : id.substr(0, id.size() - 1);
}

// Three measurements saved by the program's own Salva (the last on a summer day), for a user with
// accented letters in the name.
struct FhirExport : ::testing::Test {
  // The order of the members matters: p refers to the program inside t, so t must be built first
  // and destroyed last.
  testing::ProgramRig t{Options(), std::nullopt};
  Program& p = t.p();
  testing::TestFolder scratch;
  struct Saved {
    uint16_t systolic, diastolic, mean, pulse;
  };
  // One entry per measurement in the order of saving, so saved[k] belongs to measurement k + 1.
  // The values are those the analysis found, not those the recording model was given.
  std::vector<Saved> saved;

  // Static because it is called while t is being initialised, before the rest of the fixture
  // exists. The script has three typed S lines, as many as SetUp runs saves; a fourth measurement
  // would need a line more.
  static testing::TestHostOptions Options() {
    testing::TestHostOptions o;
    o.script = "type S\ntype S\ntype S\n";
    return o;
  }

  // Takes each measurement the way the program does: a made recording is analysed, dated, put into
  // p.record and saved by RunSave. A fatal failure in here keeps the test body from running, so
  // the tests can rely on three saved results.
  void SetUp() override {
    p.screen.SetDisplayMode(kVga);
    // The name is in code page 437, where 0x95 is ò and 0x85 is à. The bundle must give the same
    // letters in UTF-8, which the first test compares.
    testing::AddSelectedUser(p, "Niccol\x95 C\x85rdenas", "NICO7");
    // Years count from 1900, so 101 is 2001. Two days fall in February and one in July, which
    // gives the exported times both offsets, +01:00 and +02:00.
    const TimeStamp when[3] = {{101, 2, 10, 8, 15}, {101, 2, 11, 9, 30}, {101, 7, 1, 18, 5}};
    for (int k = 0; k < 3; ++k) {
      testing::RecordingModel m;
      // The models ask for 118, 128 and 138 mmHg, and each has its own seed, so the three
      // recordings differ and a result exported under the wrong measurement shows up.
      m.systolic = 118 + 10 * k;
      m.seed = 3 + static_cast<uint32_t>(k);
      auto rec = testing::MakeRecording(m);
      ASSERT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::Ok);
      // The date is set on the analysed recording before it is copied into p.record, so RunSave
      // stores this fixed time and the tests can compare whole time strings.
      rec->MeasuredAt = when[k];
      p.record = *rec;
      // The program state is set as after a new measurement: a valid result that is not saved yet.
      p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
      RunSave(p);
      // The cleared flag is the sign that RunSave did store the measurement; without this check a
      // refused save would surface only later as a wrong number of observations.
      ASSERT_EQ(p.StatusFlags & status::MeasurementUnsaved, 0);
      saved.push_back({rec->Systolic, rec->Diastolic, rec->MeanPressure, rec->PulseRate});
    }
  }

  // Runs the tool as a process of its own on the rig's data folder, or on the one given. The
  // arguments pass through a shell, so callers must put quotes around paths and around characters
  // the shell would act on.
  ToolRun Export(const std::string& args, const std::string& folder = "") {
    return Shell(scratch.path(), "'" + testing::kExport + "' --workdir '" +
                                     (folder.empty() ? t.folder.str() : folder) + "' " + args);
  }

  // This member hides the free function of the same name inside the fixture, so the call has to be
  // qualified. Here testing means tvx::testing, while the base class above is GoogleTest's
  // ::testing::Test.
  ToolRun Node(const std::string& args) { return testing::Node(scratch.path(), args); }

  // The resources of a bundle of one type.
  static std::vector<json> OfType(const json& bundle, const std::string& type) {
    // The resources are copied out, so a caller may pass a freshly parsed temporary. The order of
    // the bundle is kept, which the tests that index the observations rely on. The bundle must
    // have an entry array, since it is read through a const reference that cannot add one.
    std::vector<json> out;
    for (const json& e : bundle["entry"]) {
      if (e["resource"]["resourceType"] == type) out.push_back(e["resource"]);
    }
    return out;
  }
  static std::string LoincOf(const json& observation) { return observation["code"]["coding"][0]["code"]; }
};

// The code is given in small letters while the list has NICO7, so this also covers the look-up in
// another case. The bundle is then compared field by field with the values SetUp kept.
TEST_F(FhirExport, TheBundleHoldsThePatientTheUnitAndEveryResultAsVitalSigns) {
  // Read before the export runs, to compare with the list afterwards.
  const std::string list = testing::ReadFile(t.folder.path() / "USER.NME");
  const ToolRun r = Export("fhir nico7");
  ASSERT_EQ(r.status, 0) << r.err;
  // The list's identity is made beside it, a random (version 4) UUID on a line of its own; the
  // list keeps its bytes.
  EXPECT_EQ(testing::ReadFile(t.folder.path() / "USER.NME"), list);
  const std::string id = ListId(t.folder.path());
  ASSERT_EQ(id.size(), 36u);
  // A UUID is written in groups of 8, 4, 4, 4 and 12 digits with hyphens between them, so the
  // version digit has index 8 + 1 + 4 + 1 = 14.
  EXPECT_EQ(id[14], '4');
  const json b = json::parse(r.out);
  EXPECT_EQ(b["type"], "transaction");
  const auto patients = OfType(b, "Patient");
  ASSERT_EQ(patients.size(), 1u);
  EXPECT_EQ(patients[0]["identifier"][0]["system"], "urn:tensiovex:list:" + id);
  EXPECT_EQ(patients[0]["identifier"][0]["value"], "NICO7");
  EXPECT_EQ(patients[0]["name"][0]["text"], "Niccolò Càrdenas");
  ASSERT_EQ(OfType(b, "Device").size(), 1u);
  const auto observations = OfType(b, "Observation");
  // Three observations per measurement: the pressure panel, the mean pressure and the pulse rate,
  // so 3 x 3 = 9.
  ASSERT_EQ(observations.size(), 9u);
  // The patient is expected as the first entry and the device as the second. The observations must
  // refer to these URLs, which is how a transaction links resources that have no id on the server
  // yet.
  const std::string patientUrl = b["entry"][0]["fullUrl"], deviceUrl = b["entry"][1]["fullUrl"];
  const char* times[3] = {"2001-02-10T08:15:00+01:00", "2001-02-11T09:30:00+01:00",
                          "2001-07-01T18:05:00+02:00"};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // The observations of a measurement stand together, so measurement k starts at 3k: for k = 2
    // the panel is number 6, the mean 7 and the rate 8.
    const json& panel = observations[3 * k];
    const json& mean = observations[3 * k + 1];
    const json& rate = observations[3 * k + 2];
    EXPECT_EQ(LoincOf(panel), "85354-9");
    EXPECT_EQ(panel["component"][0]["code"]["coding"][0]["code"], "8480-6");
    EXPECT_EQ(panel["component"][0]["valueQuantity"]["value"], saved[k].systolic);
    EXPECT_EQ(panel["component"][0]["valueQuantity"]["code"], "mm[Hg]");
    EXPECT_EQ(panel["component"][1]["code"]["coding"][0]["code"], "8462-4");
    EXPECT_EQ(panel["component"][1]["valueQuantity"]["value"], saved[k].diastolic);
    EXPECT_EQ(panel["component"][1]["valueQuantity"]["code"], "mm[Hg]");
    EXPECT_EQ(mean["valueQuantity"]["code"], "mm[Hg]");
    EXPECT_EQ(LoincOf(mean), "8478-0");
    EXPECT_EQ(mean["valueQuantity"]["value"], saved[k].mean);
    EXPECT_EQ(LoincOf(rate), "8867-4");
    EXPECT_EQ(rate["valueQuantity"]["value"], saved[k].pulse);
    EXPECT_EQ(rate["valueQuantity"]["code"], "/min");
    for (const json* o : {&panel, &mean, &rate}) {
      EXPECT_EQ((*o)["identifier"][0]["system"], "urn:tensiovex:list:" + id + ":observation");
      EXPECT_EQ((*o)["status"], "final");
      EXPECT_EQ((*o)["category"][0]["coding"][0]["code"], "vital-signs");
      EXPECT_EQ((*o)["effectiveDateTime"], times[k]);
      EXPECT_EQ((*o)["subject"]["reference"], patientUrl);
      EXPECT_EQ((*o)["device"]["reference"], deviceUrl);
      // A note is expected only where the recording file is missing, and here all three files are
      // in the folder.
      EXPECT_FALSE(o->contains("note"));
    }
  }
  // Conditional creates on the identifiers.
  for (const json& e : b["entry"]) {
    // This local id is the identifier object of the entry and hides the list identity of the same
    // name above.
    const json& id = e["resource"]["identifier"][0];
    EXPECT_EQ(e["request"]["method"], "POST");
    // Only the first five characters of the value are looked for in the search condition, which
    // for the patient is the whole code, NICO7. A longer value may be written differently inside a
    // query string.
    EXPECT_NE(
        e["request"]["ifNoneExist"].get<std::string>().find(id["value"].get<std::string>().substr(0, 5)),
        std::string::npos);
  }
}

// Both spellings must come to the same user and to the same bytes, so nothing in the bundle may
// depend on the time of the run or on a new random number.
TEST_F(FhirExport, IdentifiersAreTheSameOnEveryRunAndForEverySpellingOfTheCode) {
  const ToolRun first = Export("fhir NICO7");
  const ToolRun again = Export("fhir nico-7");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(first.out, again.out);
  // A collection names the same resources by the same URLs, each resource with an id of its own.
  const json t = json::parse(first.out);
  // The local t hides the fixture's rig for the rest of this test. Export still uses the rig,
  // because it is a member function and sees the member.
  const json c = json::parse(Export("fhir NICO7 --bundle collection").out);
  EXPECT_EQ(c["type"], "collection");
  // Fatal on a difference, since the loop uses one index for both bundles.
  ASSERT_EQ(c["entry"].size(), t["entry"].size());
  std::set<std::string> ids;
  for (size_t i = 0; i < c["entry"].size(); ++i) {
    EXPECT_EQ(c["entry"][i]["fullUrl"], t["entry"][i]["fullUrl"]);
    EXPECT_FALSE(c["entry"][i].contains("request"));
    ids.insert(c["entry"][i]["resource"]["id"].get<std::string>());
  }
  // A set keeps equal ids once, so the sizes agree only when no two resources share an id.
  EXPECT_EQ(ids.size(), c["entry"].size());
}

TEST_F(FhirExport, DaysSelectTheMeasurementsAndAMissingRecordingIsNoted) {
  // Only the recording file of measurement 2 goes; its results must still be exported, as the
  // check against saved[1] shows, with a note on each of its observations.
  std::filesystem::remove(testing::UserFileHostPath(p, "02"));
  // Both limits name the same day, and measurement 2 was taken on it, so this also shows that the
  // first and the last day are included.
  const ToolRun r =
      Export("fhir NICO7 --since 2001-02-11 --until 2001-02-11 --out '" + scratch.str() + "/b.json'");
  ASSERT_EQ(r.status, 0) << r.err;
  // With --out the bundle goes to the file and standard output stays empty; the remark about the
  // missing file goes to standard error and does not change the exit status.
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("1 measurement file is missing"), std::string::npos) << r.err;
  const json b = json::parse(testing::ReadFile(scratch.path() / "b.json"));
  const auto observations = OfType(b, "Observation");
  ASSERT_EQ(observations.size(), 3u);
  EXPECT_EQ(observations[0]["component"][0]["valueQuantity"]["value"], saved[1].systolic);
  for (const json& o : observations) {
    ASSERT_TRUE(o.contains("note"));
    EXPECT_NE(o["note"][0]["text"].get<std::string>().find("measurement 2 is missing"), std::string::npos);
  }
  // From 11 February on there are two measurements, 2 x 3 = 6 observations; up to 10 February
  // there is one, so 3. A range without measurements gives a bundle without observations and is
  // still a success.
  const struct {
    const char* args;
    size_t observations;
  } ranges[] = {{"--since 2001-02-11", 6}, {"--until 2001-02-10", 3}, {"--since 2001-08-01", 0}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.args);
    const ToolRun s = Export(std::string("fhir NICO7 ") + range.args);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(OfType(json::parse(s.out), "Observation").size(), range.observations);
  }
}

TEST_F(FhirExport, EveryResourceValidatesAgainstR4AndTheVitalSignsProfiles) {
  REQUIRE_FHIR_PACKAGES();
  std::filesystem::remove(testing::UserFileHostPath(p, "01"));  // a note, too
  for (const char* type : {"transaction", "collection"}) {
    SCOPED_TRACE(type);
    const std::string file = scratch.str() + "/" + type + ".json";
    ASSERT_EQ(Export(std::string("fhir NICO7 --bundle ") + type + " --out '" + file + "'").status, 0);
    const ToolRun v = Node("validate '" + file + "'");
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    // One patient, one device and nine observations make 11. The number is checked besides the
    // status, so that a validator that looked at fewer resources would not pass.
    EXPECT_EQ(json::parse(v.out)["resources"], 11) << v.out;
  }
}

// Sends the same patient twice and then reads the server back through its own searches, so the
// comparison with the trend does not rest on what the tool says it sent.
TEST_F(FhirExport, ATransactionSentTwiceCreatesEverythingOnceAndTheServerGivesBackTheTrend) {
  REQUIRE_FHIR_PACKAGES();
  FhirServer server;
  ASSERT_NE(server.port(), 0) << "the FHIR server did not start";
  const ToolRun first = Export("fhir NICO7 --post " + server.base());
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("11 created, 0 already on the server, 0 refused"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Observation NICO7/" + fhir::NameKey("Niccol\u00f2 C\u00e0rdenas") +
                           "/3/2001-07-01T18:05/8867-4: created Observation/"),
            std::string::npos)
      << first.out;
  // The second run spells the code in small letters and ends the server's address with a slash.
  // Neither may lead to other identifiers or another path, so all 11 resources are found again.
  const ToolRun second = Export("fhir nico7 --post " + server.base() + "/");
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("0 created, 11 already on the server, 0 refused"), std::string::npos)
      << second.out;

  // A FHIR search for an identifier is written system|value. The single quotes are needed because
  // the shell would otherwise take the bar as a pipe, and the & in the searches below as the end
  // of a command.
  const ToolRun patients =
      Node("get '" + server.base() + "/Patient?identifier=urn:tensiovex:list:" + ListId(t.folder.path()) +
           "|NICO7'");
  ASSERT_EQ(patients.status, 0) << patients.out << patients.err;
  const json found = json::parse(patients.out);
  ASSERT_EQ(found["entry"].size(), 1u) << patients.out;
  const std::string subject = "Patient/" + found["entry"][0]["resource"]["id"].get<std::string>();
  const ToolRun panels = Node("get '" + server.base() + "/Observation?subject=" + subject + "&code=85354-9'");
  ASSERT_EQ(panels.status, 0) << panels.err;
  // Multisets, because the order in which the server returns matches is not part of the check,
  // while two equal results must still count as two.
  std::multiset<std::tuple<std::string, int, int>> got, expected;
  // Kept in a named value: a loop directly over the entry member of a parsed temporary would,
  // before C++23, run on a value already destroyed.
  const json panelBundle = json::parse(panels.out);
  for (const json& e : panelBundle["entry"]) {
    const json& o = e["resource"];
    got.insert({o["effectiveDateTime"].get<std::string>(),
                o["component"][0]["valueQuantity"]["value"].get<int>(),
                o["component"][1]["valueQuantity"]["value"].get<int>()});
  }
  // The expected side comes from another subcommand of the tool, which prints local times without
  // seconds or offset.
  const json trend = json::parse(Export("trend NICO7 --json").out);
  ASSERT_EQ(trend.size(), 3u);
  for (const json& row : trend) {
    const std::string at = row["measured_at"];
    // Rebuilds the exported time from the trend's: characters 5 and 6 are the month, so
    // 2001-07-01T18:05 becomes 2001-07-01T18:05:00+02:00, and the two February times get +01:00.
    expected.insert(
        {at + ":00" + (at.substr(5, 2) == "07" ? "+02:00" : "+01:00"), row["systolic"], row["diastolic"]});
  }
  EXPECT_EQ(got, expected);
  // The mean pressure and the pulse rate, each under its own code.
  for (const auto& [loinc, column] : {std::pair{"8478-0", "mean"}, std::pair{"8867-4", "pulse_rate"}}) {
    SCOPED_TRACE(loinc);
    const ToolRun found =
        Node("get '" + server.base() + "/Observation?subject=" + subject + "&code=" + loinc + "'");
    std::multiset<int> values, stored;
    const json bundle = json::parse(found.out);
    for (const json& e : bundle["entry"]) values.insert(e["resource"]["valueQuantity"]["value"].get<int>());
    for (const json& row : trend) stored.insert(row[column].get<int>());
    EXPECT_EQ(values, stored);
  }
  // Searching by patient without a code shows that there is nothing beyond the three kinds
  // compared above.
  const ToolRun all = Node("get '" + server.base() + "/Observation?subject=" + subject + "'");
  EXPECT_EQ(json::parse(all.out)["entry"].size(), 9u);
  EXPECT_EQ(json::parse(Node("get '" + server.base() + "/Device'").out)["entry"].size(), 1u);
}

TEST_F(FhirExport, TheTokenComesFromItsFileAndAServerThatRefusesGivesAFailure) {
  REQUIRE_FHIR_PACKAGES();
  const std::string token = "s3cr3t-T0ken.value";
  FhirServer server({"--token", token});
  ASSERT_NE(server.port(), 0);
  const std::string tokenFile = scratch.str() + "/token";
  // The file ends with a line break, as an editor would leave it. The upload below succeeds only
  // if that break is not taken as part of the token.
  testing::WriteFile(tokenFile, token + "\n");

  // The patient is looked up before anything is sent, so a refusal already ends the run there,
  // with nothing on standard output.
  const ToolRun without = Export("fhir NICO7 --post " + server.base());
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.err.find("NICO7: the server refused to look the patient up: HTTP 401: Unauthorized"),
            std::string::npos)
      << without.err;
  EXPECT_TRUE(without.out.empty()) << without.out;
  // The token is right here and the path is not, so the failure must be reported as the server's
  // 404 and not as a refused login.
  const ToolRun wrongPath = Export("fhir NICO7 --post http://127.0.0.1:" + std::to_string(server.port()) +
                                   "/elsewhere --token-file '" + tokenFile + "'");
  EXPECT_EQ(wrongPath.status, 1);
  EXPECT_NE(wrongPath.err.find("HTTP 404"), std::string::npos) << wrongPath.err;
  const ToolRun with = Export("fhir NICO7 --post " + server.base() + " --token-file '" + tokenFile + "'");
  EXPECT_EQ(with.status, 0) << with.out << with.err;
  // Also covers the run that succeeded: the token must not show in its output or its messages
  // either.
  for (const ToolRun* r : {&without, &wrongPath, &with}) {
    EXPECT_EQ((r->out + r->err).find(token), std::string::npos);
  }

  // A token never goes over plain HTTP to another machine, and never with control characters that
  // would change the request.
  const ToolRun remote = Export("fhir NICO7 --post http://192.0.2.1/fhir --token-file '" + tokenFile + "'");
  EXPECT_EQ(remote.status, 1);
  EXPECT_NE(remote.err.find("only over https://"), std::string::npos) << remote.err;
  testing::WriteFile(tokenFile, "abc\x01\x02\n");
  const ToolRun bad = Export("fhir NICO7 --post " + server.base() + " --token-file '" + tokenFile + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("characters a bearer token cannot have"), std::string::npos) << bad.err;
  // This device never comes to an end, so the run can finish only if the tool limits how much it
  // reads of a token file.
  const ToolRun endless = Export("fhir NICO7 --post " + server.base() + " --token-file /dev/zero");
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.err.find("token file /dev/zero"), std::string::npos) << endless.err;
}

// Whatever a server sends back, the token is not in anything the tool prints or writes: a 401
// whose diagnostics repeat the Authorization header (and a piece of the token in its details),
// and a look-up whose Patient carries the header as its id and name.
TEST_F(FhirExport, ATokenTheServerRepeatsIsNeverShown) {
  const std::string token = "eyJhbGciOiJIUzI1NiJ9.c2VjcmV0LXBhdGllbnQtdG9rZW4";
  const std::string tokenFile = scratch.str() + "/token";
  testing::WriteFile(tokenFile, token + "\n");
  // Each case pairs an answer built from the request itself with the text the tool must print,
  // where [hidden] stands in place of the token.
  const struct {
    const char* what;
    LoopbackServer::Answer answer;
    const char* says;
  } servers[] = {
      {"a 401 that repeats the header",
       [](const std::string& request) {
         // The value is the word Bearer, a space and the token. That is why the code below cuts at
         // 7, the length of the word and the space.
         const std::string auth = LoopbackServer::Header(request, "Authorization");
         // Two issues: the first repeats the whole header, the second just 20 characters of the
         // token. Replacing exact copies of the token would leave the second one readable.
         const json outcome = {
             {"resourceType", "OperationOutcome"},
             {"issue",
              {{{"severity", "error"}, {"code", "login"}, {"diagnostics", "token rejected: " + auth}},
               {{"severity", "error"},
                {"code", "login"},
                {"details", {{"text", "expired: " + auth.substr(7, 20) + "..."}}}}}}};
         return LoopbackServer::Response(401, outcome.dump());
       },
       "HTTP 401: token rejected: Bearer [hidden]; expired: [hidden]"},
      {"a Patient named after the header",
       [](const std::string& request) {
         const std::string auth = LoopbackServer::Header(request, "Authorization");
         // The look-up finds a patient whose name is not the one in the list, so the tool stops
         // with a message that quotes the server's name, and the token with it.
         const json found = {{"resourceType", "Bundle"},
                             {"type", "searchset"},
                             {"entry",
                              {{{"resource",
                                 {{"resourceType", "Patient"},
                                  {"id", auth.substr(7)},
                                  {"name", {{{"text", "Header " + auth}}}}}}}}}};
         return LoopbackServer::Response(200, found.dump());
       },
       "is \"Header Bearer [hidden]\""},
  };
  for (const auto& server : servers) {
    SCOPED_TRACE(server.what);
    LoopbackServer echo(server.answer);
    const std::string out = scratch.str() + "/sent.json";
    // One patient and --all are both tried: the same --out path becomes a file in the first run
    // and a folder in the second, as the reading below allows for.
    for (const char* all : {"NICO7", "--all"}) {
      const ToolRun r = Export(std::string("fhir ") + all + " --post " + echo.base() + " --token-file '" +
                               tokenFile + "' --out '" + out + "'");
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(server.says), std::string::npos) << r.err;
      std::string written = testing::ReadFile(out);
      if (std::filesystem::is_directory(out)) {
        for (const auto& e : std::filesystem::directory_iterator(out)) written += testing::ReadFile(e.path());
      }
      // Without this check the searches below would pass on a run that wrote nothing. It also
      // shows that the bundle is written even when the upload fails.
      EXPECT_FALSE(written.empty());
      // Looks for the first and the last eight characters of the token, so that a shortened copy
      // is noticed as well as a whole one.
      for (const std::string& shown : {r.out, r.err, written}) {
        EXPECT_EQ(shown.find(token.substr(0, 8)), std::string::npos) << shown;
        EXPECT_EQ(shown.find(token.substr(token.size() - 8)), std::string::npos) << shown;
      }
      // The path must be free again, since the next run needs a folder where this one left a file,
      // or the reverse.
      std::filesystem::remove_all(out);
    }
  }
}

// A server that takes the connection and never answers holds the upload no longer than
// --timeout, says how it goes meanwhile, and ends --all at once instead of once per patient.
TEST_F(FhirExport, AStalledServerIsLeftAtTheTimeLimit) {
  // An empty string as the answer makes this server keep the connection without replying.
  LoopbackServer stalled([](const std::string&) { return std::string(); });
  // Three seconds leave room for the progress message at 2 s, which is checked below, before the
  // limit ends the run.
  const ToolRun one = Export("fhir NICO7 --post " + stalled.base() + " --timeout 3");
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.err.find("no answer from " + stalled.base() + " within 3 s (--timeout)"), std::string::npos)
      << one.err;
  EXPECT_NE(one.err.find("NICO7: waiting for the server's answer, 2 s (at most 3 s)"), std::string::npos)
      << one.err;
  EXPECT_TRUE(one.out.empty()) << one.out;

  // Writes a list of two patients into the rig's folder; the exact output below shows that the
  // tool then sees these two and not NICO7.
  testing::WriteClinic(t.folder.path(), {{"ROSSI1", "Mario Rossi", 2}, {"BIANCHI", "Anna Bianchi", 1}});
  const ToolRun all = Export("fhir --all --post " + stalled.base() + " --timeout 2");
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.out, "ROSSI1: not sent\nBIANCHI: not sent\n2 patients: 0 sent, 2 not (ROSSI1, BIANCHI)\n");
  size_t said = 0;
  // Counts the messages by searching on from one character after the last match. Both patients are
  // reported as not sent, but only the first may have waited for the server.
  for (size_t at = all.err.find("no answer"); at != std::string::npos; at = all.err.find("no answer", at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << all.err;
}

// deluser removes a patient and the code is given to another person, who (in the same data
// directory) even finds the first one's results: nothing of hers reaches his record, and her
// bundle shares no resource with his.
TEST_F(FhirExport, ACodeGivenAgainToAnotherPersonNeverReachesTheFirstOnesRecord) {
  REQUIRE_FHIR_PACKAGES();
  FhirServer server;
  ASSERT_NE(server.port(), 0);
  const ToolRun first = Export("fhir NICO7 --post " + server.base());
  ASSERT_EQ(first.status, 0) << first.err;
  // Taken while the code still belongs to the first person, for comparison with the bundle made
  // after the change.
  const json his = json::parse(Export("fhir NICO7").out);
  const std::string identity = testing::ReadFile(t.folder.path() / ".USER.NME.id");

  platform::FileSystem files(t.folder.str());
  ASSERT_TRUE(deluser::DeleteUserByCode(files, "NICO7", [](const UserEntry&) { return true; }).deleted);
  // The identity belongs to the list and not to a user, so it outlives the deletion. The two
  // persons therefore share list and code, and the identifiers have to differ by something else.
  EXPECT_EQ(testing::ReadFile(t.folder.path() / ".USER.NME.id"), identity);
  testing::AddSelectedUser(p, "Anna Bianchi", "NICO7");

  const json hers = json::parse(Export("fhir NICO7").out);
  // Shows that the first person's three results really are found under the new user; otherwise the
  // comparison below would have nothing to compare.
  EXPECT_EQ(OfType(hers, "Observation").size(), 9u);
  std::set<std::string> hisNames;
  for (const json& e : his["entry"]) {
    hisNames.insert(e["fullUrl"].get<std::string>());
    hisNames.insert(e["resource"]["identifier"][0]["value"].get<std::string>());
  }
  for (const json& e : hers["entry"]) {
    // The device is the same unit for both persons, so its entry may be equal.
    if (e["resource"]["resourceType"] == "Device") continue;
    EXPECT_EQ(hisNames.count(e["fullUrl"].get<std::string>()), 0u) << e.dump();
    // The identifier is compared for observations only: the patient's value is the code, NICO7 for
    // both persons, and only the URL tells those two entries apart.
    if (e["resource"]["resourceType"] == "Observation") {
      EXPECT_EQ(hisNames.count(e["resource"]["identifier"][0]["value"].get<std::string>()), 0u) << e.dump();
    }
  }

  // The look-up by list and code finds the first person's record. The name there differs from the
  // one in the list, so nothing may be created, and the counts at the end stay at his 1 and 9.
  const ToolRun again = Export("fhir NICO7 --post " + server.base());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(
      again.err.find("is \"Niccol\u00f2 C\u00e0rdenas\", but the list's user NICO7 is \"Anna Bianchi\""),
      std::string::npos)
      << again.err;
  EXPECT_EQ(again.out.find("created"), std::string::npos) << again.out;
  EXPECT_EQ(Count(scratch.path(), server, "Patient"), 1);
  EXPECT_EQ(Count(scratch.path(), server, "Observation"), 9);
}

// The same code in two lists is two patients, each with results of its own.
TEST_F(FhirExport, TwoListsWithOneCodeAreTwoPatients) {
  REQUIRE_FHIR_PACKAGES();
  FhirServer server;
  ASSERT_NE(server.port(), 0);
  testing::TestFolder other;
  for (const auto& e : std::filesystem::directory_iterator(t.folder.path())) {
    // Files whose names start with a dot are left out, above all the identity. A copy of it would
    // make both folders one list, and the second upload would find the first one's patient.
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') {
      std::filesystem::copy_file(e.path(), other.path() / e.path().filename());
    }
  }
  const ToolRun one = Export("fhir NICO7 --post " + server.base());
  ASSERT_EQ(one.status, 0) << one.err;
  const ToolRun two = Export("fhir NICO7 --post " + server.base(), other.str());
  ASSERT_EQ(two.status, 0) << two.err;
  // The patient and nine observations are new, 10 in all; the one already there is the device,
  // which both lists share.
  EXPECT_NE(two.out.find("10 created, 1 already on the server, 0 refused"), std::string::npos) << two.out;
  EXPECT_NE(ListId(t.folder.path()), ListId(other.path()));
  // A search by value without a system matches the code in both lists, so both patients come back,
  // told apart by their systems.
  const json found = json::parse(Node("get '" + server.base() + "/Patient?identifier=NICO7'").out);
  ASSERT_EQ(found["entry"].size(), 2u) << found.dump();
  EXPECT_NE(found["entry"][0]["resource"]["identifier"][0]["system"],
            found["entry"][1]["resource"]["identifier"][0]["system"]);
  EXPECT_EQ(Count(scratch.path(), server, "Observation"), 18);
  EXPECT_EQ(Count(scratch.path(), server, "Device"), 1);
}

TEST_F(FhirExport, AServerWhoseCertificateCannotBeVerifiedIsRefused) {
  REQUIRE_FHIR_PACKAGES();
  const std::string key = scratch.str() + "/key.pem", cert = scratch.str() + "/cert.pem";
  // The certificate names the loopback address, so a wrong host name cannot be the cause of the
  // refusal. It is signed with its own key, which leaves only its origin in doubt.
  const ToolRun made = Shell(scratch.path(),
                             "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                 key + "' -out '" + cert + "'");
  // A machine whose openssl cannot do this skips the test, as one without the FHIR packages does.
  if (made.status != 0) GTEST_SKIP() << "openssl cannot make a test certificate, test skipped: " << made.err;
  FhirServer server({"--tls", key, cert});
  ASSERT_NE(server.port(), 0);
  const ToolRun r = Export("fhir NICO7 --post " + server.base("https"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("certificate"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("created"), std::string::npos) << r.out;
}

// Every usage error is status 1 and one line; the common options may follow the subcommand.
TEST_F(FhirExport, UsageErrorsEndWithStatusOneAndOneLine) {
  // Built by hand and not with Export, which puts --workdir before the subcommand.
  const ToolRun listed =
      Shell(scratch.path(), "'" + testing::kExport + "' users --workdir '" + t.folder.str() + "' --json");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("NICO7"), std::string::npos) << listed.out;
  // Each case gives the arguments and a piece of text the message must contain, mostly the option
  // or value at fault or the form expected.
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"", "subcommand"},
      {"users --nothing", "--nothing"},
      {"trend", "CODE"},
      {"recording NICO7 0", "1280"},
      {"recording NICO7 many", "many"},
      {"users --csv --json", "not both"},
      {"--drive C users", "X=FOLDER"},
      {"fhir", "CODE"},
      {"fhir NICO7 --all", "--all"},
      {"fhir NICO7 --timeout 5", "--post"},
      {"fhir NICO7 --post http://127.0.0.1:9 --timeout 0", "--timeout"},
      {"fhir NICO7 --bundle batch", "batch"},
      {"fhir NICO7 --since 2001-02-30", "YYYY-MM-DD"},
      {"fhir NICO7 --until 20010211", "YYYY-MM-DD"},
      {"fhir NICO7 --token-file /dev/null", "--post"},
      {"fhir NICO7 --bundle collection --post http://127.0.0.1:9", "transaction"},
      {"fhir NICO7 --post ftp://127.0.0.1/", "http://"},
      {"fhir NICO7 --json", "--json"},
  };
  // The message must be a single line, start with the tool's name and leave standard output empty,
  // so a script reading the output never takes an error for data. A find from the back limited to
  // position 0 is a test for the prefix.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = Export(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("tensiovex-export: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// A clinic's list: patients with results, one whose index repeats an entry, one without results,
// one with an accented name, and one whose drive is not mapped.
struct FhirClinic : ::testing::Test {
  testing::TestFolder folder, scratch;
  // Each entry gives the code, the name and the number of results, then optionally the data path
  // and whether the index repeats an entry. The order counts: the tests compare the report line by
  // line, and a message calls NERI user 4.
  void SetUp() override {
    testing::WriteClinic(folder.path(), {{"ROSSI1", "Mario Rossi", 3},
                                         {"BIANCHI", "Anna Bianchi", 2, "A:\\", true},
                                         {"VERDI9", "Luca Verdi", 0},
                                         {"NERI", "Carla Neri", 2, "C:\\NERI"},
                                         {"CARD7", "Niccol\x95 C\x85rdenas", 1}});
  }
  ToolRun Export(const std::string& args) {
    return Shell(scratch.path(), "'" + testing::kExport + "' --workdir '" + folder.str() + "' " + args);
  }
};

TEST_F(FhirClinic, AllSendsEveryPatientOnceAndGoesOnPastOneThatFails) {
  REQUIRE_FHIR_PACKAGES();
  FhirServer server;
  ASSERT_NE(server.port(), 0);
  const ToolRun first = Export("fhir --all --post " + server.base());
  EXPECT_EQ(first.status, 1);
  // ROSSI1 has a patient, the device and 3 x 3 observations, 11 in all. The device then exists, so
  // BIANCHI creates 1 + 2 x 3 = 7, the repeated index entry adding nothing. VERDI9 creates just
  // the patient, and CARD7 1 + 3 = 4. NERI makes the status 1 without stopping CARD7 after it.
  EXPECT_EQ(first.out,
            "ROSSI1: 11 created, 0 already on the server, 0 refused\n"
            "BIANCHI: 7 created, 1 already on the server, 0 refused\n"
            "VERDI9: 1 created, 1 already on the server, 0 refused\n"
            "NERI: not sent\n"
            "CARD7: 4 created, 1 already on the server, 0 refused\n"
            "5 patients: 4 sent, 1 not (NERI)\n");
  EXPECT_NE(first.err.find("BIANCHI: warning: the trend index holds measurement 1 of "), std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("NERI: user 4 keeps the data in C:\\NERI\\, on a drive that is not mapped"),
            std::string::npos)
      << first.err;

  const ToolRun second = Export("fhir --all --post " + server.base());
  EXPECT_EQ(second.status, 1);
  // The numbers found are the first run's created and found ones added, such as 7 + 1 = 8 for
  // BIANCHI. NERI fails again, so the status stays 1.
  EXPECT_EQ(second.out,
            "ROSSI1: 0 created, 11 already on the server, 0 refused\n"
            "BIANCHI: 0 created, 8 already on the server, 0 refused\n"
            "VERDI9: 0 created, 2 already on the server, 0 refused\n"
            "NERI: not sent\n"
            "CARD7: 0 created, 5 already on the server, 0 refused\n"
            "5 patients: 4 sent, 1 not (NERI)\n");
  EXPECT_EQ(Count(scratch.path(), server, "Patient"), 4);
  // Six measurements reached the server, 3 + 2 + 1, with three observations each.
  EXPECT_EQ(Count(scratch.path(), server, "Observation"), 18);
  EXPECT_EQ(Count(scratch.path(), server, "Device"), 1);
}

// Without --post, --all writes a file per patient into the --out folder, or a line per patient
// (one Bundle each) on standard output with the summary beside it; every bundle holds each
// resource once and is valid.
TEST_F(FhirClinic, AllWritesAFileOrALinePerPatient) {
  const std::string out = scratch.str() + "/bundles";
  const ToolRun files = Export("fhir --all --out '" + out + "'");
  EXPECT_EQ(files.status, 1);
  // The index of BIANCHI has an entry too many, yet the report counts two results.
  EXPECT_NE(files.out.find("BIANCHI: 2 results in " + out + "/BIANCHI.json\n"), std::string::npos)
      << files.out;
  EXPECT_NE(files.out.find("5 patients: 4 exported, 1 not (NERI)\n"), std::string::npos) << files.out;
  std::set<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(out)) written.insert(e.path().filename().string());
  // Comparing the whole set also shows that NERI, whose data cannot be reached, leaves no file
  // behind.
  EXPECT_EQ(written, (std::set<std::string>{"ROSSI1.json", "BIANCHI.json", "VERDI9.json", "CARD7.json"}));

  const ToolRun lines = Export("fhir --all --bundle collection");
  EXPECT_EQ(lines.status, 1);
  // The summary goes to standard error here, because standard output holds the bundles and a line
  // of plain text among them would not parse.
  EXPECT_NE(lines.err.find("5 patients: 4 exported, 1 not (NERI)"), std::string::npos) << lines.err;
  std::istringstream in(lines.out);
  std::string line;
  size_t bundles = 0;
  while (std::getline(in, line)) {
    // A bundle broken over several lines would make this parse throw, so it also checks the form
    // of one bundle per line.
    const json b = json::parse(line);
    EXPECT_EQ(b["type"], "collection");
    std::set<std::string> urls;
    for (const json& e : b["entry"]) urls.insert(e["fullUrl"].get<std::string>());
    // The repeated entry of BIANCHI would show here as a URL used twice.
    EXPECT_EQ(urls.size(), b["entry"].size());
    ++bundles;
  }
  EXPECT_EQ(bundles, 4u);

  // Placed this late so that the checks above run without the packages too; only the validation is
  // skipped.
  REQUIRE_FHIR_PACKAGES();
  const ToolRun v = Node(scratch.path(), "validate '" + out + "/BIANCHI.json'");
  EXPECT_EQ(v.status, 0) << v.out << v.err;
  // The patient, the device and 2 x 3 observations make 8.
  EXPECT_EQ(json::parse(v.out)["resources"], 8) << v.out;
}

// The bundle's text, byte for byte, in every form the tool gives it: indented in a file and on
// standard output, compact on the lines of --all and as the body of the upload. The goldens hold
// a name of code page 437 letters with quotes in it, a missing recording and a repeated entry
// (TVX_UPDATE_GOLDEN=1 writes them).
TEST(FhirBundleText, IsTheSameByteForByteInEveryForm) {
  testing::TestFolder folder, scratch;
  // The name has a backslash directly before a quote, so both must be escaped in the JSON, beside
  // the two letters outside ASCII.
  testing::WriteClinic(folder.path(), {{"CARD7", "Niccol\x95 \"Nico\\\" C\x85rdenas", 3, "A:\\", true}});
  // A fixed identity is written first: one made by the tool would be random, and no golden could
  // match the identifiers built on it.
  testing::WriteFile(folder.path() / ".USER.NME.id", "0f8e2c1a-6b3d-4e5f-9a7b-1c2d3e4f5a6b\n");
  std::string stem;
  AppendStemTo(stem, MakeFileStem("CARD7"));
  // The assertion makes sure that a file was there to remove; with a wrong name the bundle would
  // have no note and the goldens would be made without one.
  ASSERT_TRUE(std::filesystem::remove(folder.path() / (stem + Base36Extension(2))));

  // Declared before the server, whose handler writes to it by reference, so it exists for as long
  // as the handler can be called.
  std::string body;
  LoopbackServer server([&](const std::string& request) {
    // The body starts after the empty line that ends the headers, four characters further on.
    const std::string sent = request.substr(request.find("\r\n\r\n") + 4);
    // A GET is the look-up of the patient. The empty result means that no such patient exists, so
    // the tool goes on to send the bundle.
    if (request.rfind("GET ", 0) == 0) {
      return LoopbackServer::Response(200, R"({"resourceType":"Bundle","type":"searchset"})");
    }
    body = sent;
    // A transaction response has one entry for each entry sent, so the reply is built with as many
    // 201 answers as the bundle has entries.
    json reply = {{"resourceType", "Bundle"}, {"type", "transaction-response"}, {"entry", json::array()}};
    for (size_t i = json::parse(sent)["entry"].size(); i > 0; --i) {
      reply["entry"].push_back({{"response", {{"status", "201 Created"}}}});
    }
    return LoopbackServer::Response(200, reply.dump());
  });
  const std::string file = scratch.str() + "/bundle.json";
  enum class In { Output, File, Body };
  // Five forms share three goldens: the file and standard output must agree in the indented text,
  // and --all and the upload in the single line.
  const struct {
    std::string args;
    In in;
    const char* golden;
  } forms[] = {
      {"fhir card7 --out '" + file + "'", In::File, "fhir-transaction.json"},
      {"fhir card7", In::Output, "fhir-transaction.json"},
      {"fhir card7 --bundle collection", In::Output, "fhir-collection.json"},
      {"fhir --all", In::Output, "fhir-transaction-line.json"},
      {"fhir card7 --post " + server.base(), In::Body, "fhir-transaction-line.json"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.args);
    const ToolRun r =
        Shell(scratch.path(), "'" + testing::kExport + "' --workdir '" + folder.str() + "' " + form.args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The body is the line of --all without its line break.
    const std::string text = form.in == In::File   ? testing::ReadFile(file)
                             : form.in == In::Body ? body + "\n"
                                                   : r.out;
    const auto golden = testing::GoldenFolder("tools") / form.golden;
    // When the goldens are being written, nothing is compared. A golden used by two forms then
    // holds the text of the later one, and a difference between the two shows in the next ordinary
    // run.
    if (testing::UpdatingGoldens()) {
      std::filesystem::create_directories(golden.parent_path());
      testing::WriteFile(golden, text);
      continue;
    }
    EXPECT_EQ(text, testing::ReadFile(golden)) << "against " << golden;
  }
}

// The identity is made once, under the list's lock, in one step that a failure leaves undone;
// what stands in its file is never replaced, and a damaged one is an error.
TEST(ListIdentity, IsMadeOnceAndNeverReplaced) {
  testing::TestFolder folder;
  const auto file = folder.path() / ".USER.NME.id";
  // k chooses which change to the folder fails. Each of the first four must make the call throw
  // and may leave nothing but the lock file. A new file system object is made each time, while the
  // folder stays the same.
  for (int64_t k = 0; k < 4; ++k) {
    testing::FaultyFileSystem fs(folder.str());
    fs.FailOneChange(k);
    EXPECT_THROW(fhir::ListIdentity(fs, "USER.NME", "USER.NME"), fhir::IdentityFailure) << k;
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
      EXPECT_TRUE(e.path().string().ends_with(".lck")) << k << ": " << e.path();  // no temporary left
    }
  }
  platform::FileSystem fs(folder.str());
  const std::string id = fhir::ListIdentity(fs, "USER.NME", "USER.NME");
  EXPECT_EQ(testing::ReadFile(file), id + "\n");
  platform::FileSystem other(folder.str());
  // A second file system object and the name in small letters must lead to the same stored
  // identity.
  EXPECT_EQ(fhir::ListIdentity(other, "user.nme", "user.nme"), id);
  EXPECT_NE(id, fhir::ListIdentity(other, "OTHER.NME", "OTHER.NME"));

  // Another workstation holds the list: no identity is made meanwhile.
  testing::FaultyFileSystem busy(folder.str());
  // With a limit on the wait the attempt gives up while the lock is held, instead of waiting for
  // the end of this test.
  busy.SetLockWait(20'000);
  const auto held = other.Lock("NEW.NME", platform::FileSystem::LockMode::Exclusive);
  EXPECT_THROW(fhir::ListIdentity(busy, "NEW.NME", "NEW.NME"), fhir::IdentityFailure);
  // The failed attempt must not leave an identity behind that the holder of the lock did not make.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / ".NEW.NME.id"));

  // Empty, without its line break, with one too many, plain words, and a UUID in capital letters:
  // the stored form is exact, and anything near it counts as damaged.
  for (const std::string& damaged : std::vector<std::string>{"", id, id + "\n\n", "not an identity\n",
                                                             "ABCDEF01-2345-4678-89AB-CDEF01234567\n"}) {
    SCOPED_TRACE(damaged);
    testing::WriteFile(file, damaged);
    // Caught by hand and not with EXPECT_THROW, because the message is checked as well.
    try {
      (void)fhir::ListIdentity(fs, "USER.NME", "USER.NME");
      ADD_FAILURE() << "a damaged identity was taken";
    } catch (const fhir::IdentityFailure& f) {
      EXPECT_NE(f.message.find("is damaged"), std::string::npos) << f.message;
    }
    // The damaged text must still be there: a new identity in its place would give the same
    // patients other identifiers on a server that already has them.
    EXPECT_EQ(testing::ReadFile(file), damaged);
  }
}

}  // namespace
}  // namespace tvx
