// tensiovex-export fhir, checked against an implementation of FHIR nobody here wrote: Medplum's
// validator (the R4 definitions and the vital-signs profiles) and its in-memory FHIR server,
// installed from the npm registry into the build folder and started on the loopback address.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "analysis/analysis.h"
#include "program/handlers.h"
#include "tests/analysis/synthetic_recording.h"
#include "tests/test_host.h"
#include "tests/test_process.h"
#include "tests/test_user.h"
#include "users/storage.h"

namespace tvx {
namespace {

using nlohmann::json;

// The streams are kept apart so that standard output can be parsed as JSON even when notices are
// printed. A status of -1 means that the command did not exit by itself.
struct ToolRun {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// `command` through the shell, in the Rome time zone (so the offsets are known), outputs apart.
ToolRun Shell(const std::filesystem::path& scratch, const std::string& command) {
  // Both files are overwritten by the next call, so their contents are returned as strings and
  // earlier results stay valid.
  const std::string out = (scratch / "run.out").string(), err = (scratch / "run.err").string();
  const int raw =
      std::system(("TZ=Europe/Rome " + command + " >'" + out + "' 2>'" + err + "' </dev/null").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::ReadFile(out), testing::ReadFile(err)};
}

// Holds the script fhir_tool.mjs and one of two marker files: "installed", or "unavailable" with
// the reason as its text.
const std::string kNodeDir = std::string(TVX_BUILD_DIR) + "/fhir_node";

// Why the FHIR packages are not there, or nothing when they are.
std::optional<std::string> NodeUnavailable() {
  if (std::filesystem::exists(kNodeDir + "/installed")) return std::nullopt;
  const std::string why = testing::ReadFile(kNodeDir + "/unavailable");
  return why.empty() ? "the FHIR test packages were not installed (build the target fhir_test_packages)"
                     : why;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave only the helper, and the test would go on.
#define REQUIRE_FHIR_PACKAGES()                                                  \
  if (auto why = NodeUnavailable()) {                                            \
    GTEST_SKIP() << "FHIR implementation not available, test skipped: " << *why; \
  }

// The in-memory FHIR server on a free loopback port, stopped with the test.
class FhirServer {
 public:
  // Starts the server as a child process and waits until it prints its port. Nothing is thrown
  // when the start fails; port() then stays 0, which a test must check before using base().
  explicit FhirServer(const std::vector<std::string>& options) {
    int out[2];
    if (::pipe(out) != 0) return;
    // If the fork fails, pid_ is -1, the read below meets the end of the pipe at once, and the
    // destructor has nothing to stop.
    pid_ = ::fork();
    if (pid_ == 0) {
      // The server ends with the test even when the test program dies.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      // Standard input is /dev/null, so the server cannot take input from the terminal of the test
      // run.
      const int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      std::vector<std::string> args{"node", kNodeDir + "/fhir_tool.mjs", "serve"};
      args.insert(args.end(), options.begin(), options.end());
      // These pointers lead into the strings of `args`, which must therefore not change or go away
      // before execvp. The null pointer added last marks the end of the list.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("node", argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // Loading the definitions takes a few seconds; a server that never says its port is a failure.
    std::string line;
    // The limit of 120000 ms applies to each wait, not to the sum of them. If the server exits
    // early, read returns 0 and the loop ends, which works only because the parent has closed its
    // own writing end.
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 120000) > 0) {
      char buf[256];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      // The line may arrive in several pieces, so they are joined until a newline shows up.
      line.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // The prefix "listening " is 10 characters long; from "listening 40123\n" stoi takes 40123 and
    // stops at the newline.
    if (line.rfind("listening ", 0) == 0) port_ = std::stoi(line.substr(10));
  }
  ~FhirServer() {
    // Zero or a negative pid must not reach kill, where it would address a group of processes
    // instead of one. Waiting after the signal reaps the child, so the server is gone before the
    // next test starts.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }
  // The scheme is a parameter because the certificate test reaches the same server over https.
  std::string base(const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/fhir/R4";
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Three measurements saved by the program's own Salva (the last on a summer day), for a user with
// accented letters in the name.
struct FhirExport : ::testing::Test {
  // `p` refers into this rig, so the rig has to be declared first.
  testing::ProgramRig t{Options(), std::nullopt};
  Program& p = t.p();
  // Apart from the rig's own folder, so that captured output, tokens and certificates do not land
  // among the measurement files the tool reads.
  testing::TestFolder scratch;
  // The figures as the analysis stored them; the exported values are compared with these, not with
  // the input of the model.
  struct Saved {
    uint16_t systolic, diastolic, mean, pulse;
  };
  std::vector<Saved> saved;

  static testing::TestHostOptions Options() {
    testing::TestHostOptions o;
    // One line for each of the three saves; a further wait for a key would end the run with
    // HostExit.
    o.script = "type S\ntype S\ntype S\n";
    return o;
  }

  void SetUp() override {
    p.screen.SetDisplayMode(kVga);
    testing::AddSelectedUser(p, "Niccol\x95 C\x85rdenas", "NICO7");
    // Years count from 1900. The first two days fall in winter time and 1 July in summer time, so
    // both offsets of the Rome zone occur in the export.
    const TimeStamp when[3] = {{101, 2, 10, 8, 15}, {101, 2, 11, 9, 30}, {101, 7, 1, 18, 5}};
    for (int k = 0; k < 3; ++k) {
      testing::RecordingModel m;
      m.systolic = 118 + 10 * k;
      m.seed = 3 + static_cast<uint32_t>(k);
      auto rec = testing::MakeRecording(m);
      ASSERT_EQ(AnalyseNewRecording(*rec), AnalysisOutcome::Ok);
      rec->MeasuredAt = when[k];
      p.record = *rec;
      p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
      RunSave(p);
      // Checked after each save, because the tests rely on exactly three stored measurements.
      ASSERT_EQ(p.StatusFlags & status::MeasurementUnsaved, 0);
      saved.push_back({rec->Systolic, rec->Diastolic, rec->MeanPressure, rec->PulseRate});
    }
  }

  ToolRun Export(const std::string& args) {
    return Shell(scratch.path(), "'" + std::string(TVX_BUILD_DIR) + "/tensiovex-export' --workdir '" +
                                     t.folder.str() + "' " + args);
  }

  ToolRun Node(const std::string& args) {
    return Shell(scratch.path(), "node '" + kNodeDir + "/fhir_tool.mjs' " + args);
  }

  // The resources of a bundle of one type.
  static std::vector<json> OfType(const json& bundle, const std::string& type) {
    // Keeps the order of the bundle, which the tests use when they pick observations by index.
    std::vector<json> out;
    for (const json& e : bundle["entry"]) {
      if (e["resource"]["resourceType"] == type) out.push_back(e["resource"]);
    }
    return out;
  }
  static std::string LoincOf(const json& observation) { return observation["code"]["coding"][0]["code"]; }
};

TEST_F(FhirExport, TheBundleHoldsThePatientTheUnitAndEveryResultAsVitalSigns) {
  const ToolRun r = Export("fhir nico7");
  ASSERT_EQ(r.status, 0) << r.err;
  const json b = json::parse(r.out);
  EXPECT_EQ(b["type"], "transaction");
  const auto patients = OfType(b, "Patient");
  ASSERT_EQ(patients.size(), 1u);
  EXPECT_EQ(patients[0]["identifier"][0]["system"], "urn:tensiovex:access-code");
  EXPECT_EQ(patients[0]["identifier"][0]["value"], "NICO7");
  EXPECT_EQ(patients[0]["name"][0]["text"], "Niccolò Càrdenas");
  ASSERT_EQ(OfType(b, "Device").size(), 1u);
  const auto observations = OfType(b, "Observation");
  // Three measurements with three observations each: pressure panel, mean pressure and pulse rate.
  ASSERT_EQ(observations.size(), 9u);
  // The patient is expected as the first entry and the unit as the second; the observations refer
  // to them by these URLs.
  const std::string patientUrl = b["entry"][0]["fullUrl"], deviceUrl = b["entry"][1]["fullUrl"];
  // The list stores local times without a zone. The offset is +01:00 for the February days and
  // +02:00 for the July one.
  const char* times[3] = {"2001-02-10T08:15:00+01:00", "2001-02-11T09:30:00+01:00",
                          "2001-07-01T18:05:00+02:00"};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // For k = 2 the three observations are numbers 6, 7 and 8.
    const json& panel = observations[3 * k];
    const json& mean = observations[3 * k + 1];
    const json& rate = observations[3 * k + 2];
    // LOINC codes: 85354-9 is the blood pressure panel, with systolic 8480-6 and diastolic 8462-4
    // as its components; 8478-0 is the mean pressure and 8867-4 the heart rate.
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
      EXPECT_EQ((*o)["status"], "final");
      EXPECT_EQ((*o)["category"][0]["coding"][0]["code"], "vital-signs");
      EXPECT_EQ((*o)["effectiveDateTime"], times[k]);
      EXPECT_EQ((*o)["subject"]["reference"], patientUrl);
      EXPECT_EQ((*o)["device"]["reference"], deviceUrl);
      // A note appears when the recording of a measurement is missing; here all three are present.
      EXPECT_FALSE(o->contains("note"));
    }
  }
  // Conditional creates on the identifiers.
  for (const json& e : b["entry"]) {
    // Only the first five characters are looked for, the whole of "NICO7" for the patient, so the
    // check does not depend on how the later ones are written in a query.
    const json& id = e["resource"]["identifier"][0];
    EXPECT_EQ(e["request"]["method"], "POST");
    EXPECT_NE(
        e["request"]["ifNoneExist"].get<std::string>().find(id["value"].get<std::string>().substr(0, 5)),
        std::string::npos);
  }
}

TEST_F(FhirExport, IdentifiersAreTheSameOnEveryRunAndForEverySpellingOfTheCode) {
  const ToolRun first = Export("fhir NICO7");
  // Lower case and a hyphen: both spellings must lead to the same user and the same identifiers.
  const ToolRun again = Export("fhir nico-7");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(again.status, 0) << again.err;
  // The whole outputs are equal, so nothing in them may depend on the moment of the export or on
  // chance.
  EXPECT_EQ(first.out, again.out);
  // A collection names the same resources by the same URLs, each resource with an id of its own.
  const json t = json::parse(first.out);
  const json c = json::parse(Export("fhir NICO7 --bundle collection").out);
  EXPECT_EQ(c["type"], "collection");
  ASSERT_EQ(c["entry"].size(), t["entry"].size());
  std::set<std::string> ids;
  for (size_t i = 0; i < c["entry"].size(); ++i) {
    EXPECT_EQ(c["entry"][i]["fullUrl"], t["entry"][i]["fullUrl"]);
    // A request belongs to a transaction entry, where it tells the server what to do; a collection
    // only holds resources.
    EXPECT_FALSE(c["entry"][i].contains("request"));
    ids.insert(c["entry"][i]["resource"]["id"].get<std::string>());
  }
  // A set drops duplicates, so equal sizes mean that no two resources share an id.
  EXPECT_EQ(ids.size(), c["entry"].size());
}

TEST_F(FhirExport, DaysSelectTheMeasurementsAndAMissingRecordingIsNoted) {
  std::filesystem::remove(testing::UserFileHostPath(p, "02"));
  // The same day at both ends selects the measurement of 11 February at 09:30, so both limits
  // include their day.
  const ToolRun r =
      Export("fhir NICO7 --since 2001-02-11 --until 2001-02-11 --out '" + scratch.str() + "/b.json'");
  ASSERT_EQ(r.status, 0) << r.err;
  // With --out the bundle goes to the file, standard output stays empty and the notice about the
  // missing file goes to standard error.
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("1 measurement file is missing"), std::string::npos) << r.err;
  const json b = json::parse(testing::ReadFile(scratch.path() / "b.json"));
  const auto observations = OfType(b, "Observation");
  // The results are still exported without the recording file; each of the three observations
  // carries a note about it instead.
  ASSERT_EQ(observations.size(), 3u);
  EXPECT_EQ(observations[0]["component"][0]["valueQuantity"]["value"], saved[1].systolic);
  for (const json& o : observations) {
    ASSERT_TRUE(o.contains("note"));
    EXPECT_NE(o["note"][0]["text"].get<std::string>().find("measurement 2 is missing"), std::string::npos);
  }
  // From 11 February on there are two measurements, so 6 observations; up to the 10th there is
  // one, so 3. A range with no measurement is a success with 0 observations, not an error.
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
    // One patient, one unit and nine observations make 11.
    EXPECT_EQ(json::parse(v.out)["resources"], 11) << v.out;
  }
}

TEST_F(FhirExport, ATransactionSentTwiceCreatesEverythingOnceAndTheServerGivesBackTheTrend) {
  REQUIRE_FHIR_PACKAGES();
  FhirServer server({});
  ASSERT_NE(server.port(), 0) << "the FHIR server did not start";
  const ToolRun first = Export("fhir NICO7 --post " + server.base());
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  // The 11 are the patient, the unit and the nine observations, all new to a server that has just
  // started.
  EXPECT_NE(first.out.find("11 created, 0 already on the server, 0 refused"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Observation NICO7/3/2001-07-01T18:05/8867-4: created Observation/"),
            std::string::npos)
      << first.out;
  // The other spelling of the code and a slash after the address must not lead to new resources.
  const ToolRun second = Export("fhir nico7 --post " + server.base() + "/");
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("0 created, 11 already on the server, 0 refused"), std::string::npos)
      << second.out;

  // The inner quotation marks keep the shell from taking '|' as a pipe and '&' in the later
  // queries as a command separator.
  const ToolRun patients =
      Node("get '" + server.base() + "/Patient?identifier=urn:tensiovex:access-code|NICO7'");
  ASSERT_EQ(patients.status, 0) << patients.out << patients.err;
  const json found = json::parse(patients.out);
  ASSERT_EQ(found["entry"].size(), 1u) << patients.out;
  const std::string subject = "Patient/" + found["entry"][0]["resource"]["id"].get<std::string>();
  const ToolRun panels = Node("get '" + server.base() + "/Observation?subject=" + subject + "&code=85354-9'");
  ASSERT_EQ(panels.status, 0) << panels.err;
  // Multisets, so that the order in which the server returns the panels does not matter while a
  // duplicate would still be noticed.
  std::multiset<std::tuple<std::string, int, int>> got, expected;
  // Given a name because the loop runs over a part of it: before C++23 a temporary bundle would be
  // destroyed before the first step of a range-for.
  const json panelBundle = json::parse(panels.out);
  for (const json& e : panelBundle["entry"]) {
    const json& o = e["resource"];
    got.insert({o["effectiveDateTime"].get<std::string>(),
                o["component"][0]["valueQuantity"]["value"].get<int>(),
                o["component"][1]["valueQuantity"]["value"].get<int>()});
  }
  const json trend = json::parse(Export("trend NICO7 --json").out);
  ASSERT_EQ(trend.size(), 3u);
  for (const json& row : trend) {
    const std::string at = row["measured_at"];
    // The trend gives minutes and no zone. "2001-07-01T18:05" has "07" at position 5 and becomes
    // "2001-07-01T18:05:00+02:00"; the February rows get +01:00.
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
    // The trend column with the same meaning, taken from the user's list, so the server's values
    // are compared with what was stored.
    for (const json& row : trend) stored.insert(row[column].get<int>());
    EXPECT_EQ(values, stored);
  }
  const ToolRun all = Node("get '" + server.base() + "/Observation?subject=" + subject + "'");
  EXPECT_EQ(json::parse(all.out)["entry"].size(), 9u);
  // Two transactions were sent, yet the unit is there once.
  EXPECT_EQ(json::parse(Node("get '" + server.base() + "/Device'").out)["entry"].size(), 1u);
}

TEST_F(FhirExport, TheTokenComesFromItsFileAndAServerThatRefusesGivesAFailure) {
  REQUIRE_FHIR_PACKAGES();
  const std::string token = "s3cr3t-T0ken.value";
  FhirServer server({"--token", token});
  ASSERT_NE(server.port(), 0);
  const std::string tokenFile = scratch.str() + "/token";
  // The newline is part of the file but not of the token; the accepted transfer below shows that
  // it is dropped.
  testing::WriteFile(tokenFile, token + "\n");

  const ToolRun without = Export("fhir NICO7 --post " + server.base());
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.out.find("refused the transaction: HTTP 401: Unauthorized"), std::string::npos)
      << without.out;
  // The token is right here and the path is not, so the failure must be reported as 404 and not as
  // a refused login.
  const ToolRun wrongPath = Export("fhir NICO7 --post http://127.0.0.1:" + std::to_string(server.port()) +
                                   "/elsewhere --token-file '" + tokenFile + "'");
  EXPECT_EQ(wrongPath.status, 1);
  EXPECT_NE(wrongPath.out.find("HTTP 404"), std::string::npos) << wrongPath.out;
  const ToolRun with = Export("fhir NICO7 --post " + server.base() + " --token-file '" + tokenFile + "'");
  EXPECT_EQ(with.status, 0) << with.out << with.err;
  // The token must not be printed in any of the three results, successful or not.
  for (const ToolRun* r : {&without, &wrongPath, &with}) {
    EXPECT_EQ((r->out + r->err).find(token), std::string::npos);
  }

  // A token never goes over plain HTTP to another machine, and never with control characters that
  // would change the request.
  const ToolRun remote = Export("fhir NICO7 --post http://192.0.2.1/fhir --token-file '" + tokenFile + "'");
  EXPECT_EQ(remote.status, 1);
  // This refusal comes from the tool itself, on standard error; the server's answers above are
  // found on standard output.
  EXPECT_NE(remote.err.find("only over https://"), std::string::npos) << remote.err;
  testing::WriteFile(tokenFile, "abc\x01\x02\n");
  const ToolRun bad = Export("fhir NICO7 --post " + server.base() + " --token-file '" + tokenFile + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("characters a bearer token cannot have"), std::string::npos) << bad.err;
  // /dev/zero has no end, so this call returns only because the tool limits how much of a token
  // file it reads.
  const ToolRun endless = Export("fhir NICO7 --post " + server.base() + " --token-file /dev/zero");
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.err.find("token file /dev/zero"), std::string::npos) << endless.err;
}

TEST_F(FhirExport, AServerWhoseCertificateCannotBeVerifiedIsRefused) {
  REQUIRE_FHIR_PACKAGES();
  const std::string key = scratch.str() + "/key.pem", cert = scratch.str() + "/cert.pem";
  // The certificate is self-signed but names the loopback address, so what is left to object to is
  // its unknown issuer, not a wrong host name.
  const ToolRun made = Shell(scratch.path(),
                             "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                 key + "' -out '" + cert + "'");
  // The openssl command may be absent on a machine; that says nothing about the tool, so the test
  // is skipped rather than failed.
  if (made.status != 0) GTEST_SKIP() << "openssl cannot make a test certificate, test skipped: " << made.err;
  FhirServer server({"--tls", key, cert});
  ASSERT_NE(server.port(), 0);
  const ToolRun r = Export("fhir NICO7 --post " + server.base("https"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("certificate"), std::string::npos) << r.err;
  // No resource may be reported as created once the certificate has been turned down.
  EXPECT_EQ(r.out.find("created"), std::string::npos) << r.out;
}

// Every usage error is status 1 and one line; the common options may follow the subcommand.
TEST_F(FhirExport, UsageErrorsEndWithStatusOneAndOneLine) {
  const ToolRun listed =
      Shell(scratch.path(), "'" + std::string(TVX_BUILD_DIR) + "/tensiovex-export' users --workdir '" +
                                t.folder.str() + "' --json");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("NICO7"), std::string::npos) << listed.out;
  // `says` is a fragment the message must contain: the offending argument, the form expected, or
  // the option that is missing or in conflict. 30 February has the right form but is no date, and
  // is answered like a wrongly written one.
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
      {"fhir NICO7 --bundle batch", "batch"},
      {"fhir NICO7 --since 2001-02-30", "YYYY-MM-DD"},
      {"fhir NICO7 --until 20010211", "YYYY-MM-DD"},
      {"fhir NICO7 --token-file /dev/null", "--post"},
      {"fhir NICO7 --bundle collection --post http://127.0.0.1:9", "transaction"},
      {"fhir NICO7 --post ftp://127.0.0.1/", "http://"},
      {"fhir NICO7 --json", "--json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = Export(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    // Standard output stays empty, so a program reading it never takes an error for data.
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // A search that may match only at position 0, that is, a test for the prefix with the tool's
    // name.
    EXPECT_EQ(r.err.rfind("tensiovex-export: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tvx
