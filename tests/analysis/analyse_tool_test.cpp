// tensiovex-analyse as a user runs it: a file in, one JSON object out, exit 2 for a bad file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"
#include "formats/measurement_file.h"
#include "tests/analysis/synthetic_recording.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

// The status stays -1 unless the shell exits normally, so a run that ends any other way matches
// neither of the expected values, 0 and 2.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Each test runs the built tool as a separate process through the shell. Write puts input files in
// the scratch directory and Run leaves the captured output there under fixed names, so a later Run
// in the same test overwrites the earlier capture; the returned ToolRun holds its own copy.
class AnalyseTool : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = fs::path(TVX_BUILD_DIR) / "tensiovex-analyse";
    // A skip returns from SetUp at once, so the test body does not run and dir_ stays empty for
    // TearDown.
    if (!fs::exists(tool_)) GTEST_SKIP() << "build tensiovex-analyse first";
    // The process id keeps test processes running in parallel apart; tests within one process
    // share the path, which TearDown empties between them.
    dir_ = fs::path(::testing::TempDir()) / ("analyse_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The overload taking an error code does not throw on a file system error, so a failed cleanup
    // does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The stream closes when the function returns, so the bytes are flushed before any Run can start
  // the tool on the file.
  fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::path path = dir_ / name;
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::string Slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  ToolRun Run(const std::string& args) {
    // The arguments go in as shell text, which lets one string carry none or several; callers must
    // therefore quote each path themselves. Input comes from /dev/null so that the tool cannot
    // wait on a terminal.
    const std::string command = "'" + tool_.string() + "' " + args + " >'" + (dir_ / "out").string() +
                                "' 2>'" + (dir_ / "err").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    ToolRun r;
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512
    // and has to be unpacked.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(dir_ / "out");
    r.err = Slurp(dir_ / "err");
    return r;
  }

  fs::path tool_;
  fs::path dir_;
};

TEST_F(AnalyseTool, PrintsTheAnalysisOfARecalledFile) {
  auto rec = testing::MakeRecording(testing::RecordingModel{});
  ASSERT_EQ(DetrendRecording(*rec), AnalysisOutcome::Ok);
  // The file is written after detrending but before the analysis below, so the tool and this
  // process start from the same curves.
  const fs::path file = Write("M.01", SerialiseMeasurementFile(*rec));
  ASSERT_EQ(AnalyseRecalledRecording(*rec), AnalysisOutcome::Ok);

  const ToolRun run = Run("'" + file.string() + "'");
  // This must stop the test on failure, because parse throws on text that is not JSON.
  ASSERT_EQ(run.status, 0) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["outcome"], "ok");
  EXPECT_EQ(j["Systolic"], rec->Systolic);
  EXPECT_EQ(j["Diastolic"], rec->Diastolic);
  EXPECT_EQ(j["MeanPressure"], rec->MeanPressure);
  EXPECT_EQ(j["PulseRate"], rec->PulseRate);
  EXPECT_EQ(j["SystolicBeat"], rec->SystolicBeat);
  EXPECT_EQ(j["DiastolicBeat"], rec->DiastolicBeat);
  EXPECT_EQ(j["PulseBaseline"], rec->PulseBaseline);
  EXPECT_EQ(j["PulseMax"], rec->PulseMax);
  EXPECT_EQ(j["PulseMin"], rec->PulseMin);
  // Starts, ends and peaks carry one entry more than BeatCount, so index n is valid for them; the
  // other lists end at n - 1.
  const uint16_t n = rec->BeatCount;
  ASSERT_EQ(j["BeatCount"], n);
  for (const char* name : {"BeatStart", "BeatEnd", "BeatPeak"}) EXPECT_EQ(j[name].size(), n + 1u) << name;
  for (const char* name : {"BeatTrough", "BeatTroughEnd", "BeatFall", "BeatLevel"}) {
    EXPECT_EQ(j[name].size(), n) << name;
  }
  EXPECT_EQ(j["BeatPeak"][n], rec->BeatPeak[n]);  // the dropped beat's peak
  // The record keeps positions as unsigned 16-bit values but the JSON shows them signed: a stored
  // 65535 is expected as -1.
  EXPECT_EQ(j["BeatStart"][n], Signed16(rec->BeatStart[n]));
  EXPECT_EQ(j["BeatLevel"][0], rec->BeatLevel[0]);
  EXPECT_EQ(j["BeatFall"][n - 1], rec->BeatFall[n - 1]);
}

TEST_F(AnalyseTool, DetrendRunsTheOrderOfANewMeasurement) {
  auto raw = testing::MakeRecording(testing::RecordingModel{});
  // AnalyseNewRecording detrends in place, so the raw file must be written first; otherwise the
  // tool would detrend curves that were already detrended.
  const fs::path file = Write("raw.01", SerialiseMeasurementFile(*raw));
  ASSERT_EQ(AnalyseNewRecording(*raw), AnalysisOutcome::Ok);
  const ToolRun run = Run("--detrend '" + file.string() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["outcome"], "ok");
  EXPECT_EQ(j["Systolic"], raw->Systolic);
  EXPECT_EQ(j["PulseRate"], raw->PulseRate);
}

TEST_F(AnalyseTool, AFailedAnalysisIsAnOutcomeNotAnError) {
  auto rec = std::make_unique<MeasurementRecord>();
  rec->SampleCount = 299;
  const fs::path file = Write("short.01", SerialiseMeasurementFile(*rec));
  ToolRun run = Run("--detrend '" + file.string() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["outcome"], "TooFewSamples");
  EXPECT_FALSE(j.contains("BeatStart"));  // beat detection never ran

  // Without the flag the same 299 samples give a different outcome, and BeatCount is now present,
  // as zero.
  run = Run("'" + file.string() + "'");  // flat samples: no beats at all
  ASSERT_EQ(run.status, 0) << run.err;
  j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["outcome"], "NotMeasurable");
  EXPECT_EQ(j["BeatCount"], 0);
}

TEST_F(AnalyseTool, UnreadableFilesExitWithStatus2AndSayWhy) {
  auto rec = testing::MakeRecording(testing::RecordingModel{});
  auto good = SerialiseMeasurementFile(*rec);
  auto truncated = good;
  truncated.pop_back();
  std::vector<uint8_t> tooLong{4, 0x55, 0x0B};  // a pressure block of 2,901 samples
  // One offset byte and a two-byte count, the 2,901 samples, then two zero counts: the block is
  // all there, so the complaint must be about its length and not about missing bytes.
  tooLong.resize(3 + 2901 + 4, 0);
  auto mismatched = good;
  // Flipping the lowest bit changes the count by exactly one, whatever it was: 100 becomes 101 and
  // 101 becomes 100.
  mismatched[3 + rec->SampleCount] ^= 1;  // the pulse block's count
  struct Case {
    std::string args;
    std::string says;
  };
  // Building this list also writes the files; absent.01 is only named, so opening it fails.
  const std::vector<Case> cases{
      {"'" + (dir_ / "absent.01").string() + "'", "cannot open"},
      {"'" + Write("cut.01", truncated).string() + "'", "truncated"},
      {"'" + Write("long.01", tooLong).string() + "'", "longer than"},
      {"--detrend '" + Write("pair.01", mismatched).string() + "'", "differs in length"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_TRUE(run.out.empty()) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

TEST_F(AnalyseTool, UsageErrorsExitWithStatus2AndOneLine) {
  // The file itself is valid, so a rejection can only come from the arguments.
  const std::string file =
      "'" + Write("ok.01", SerialiseMeasurementFile(*testing::MakeRecording({}))).string() + "'";
  // No file, an unknown option, a second file, a value given to the flag.
  for (const std::string& args :
       {std::string(), "--bogus " + file, file + " " + file, "--detrend=maybe " + file}) {
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_TRUE(run.out.empty()) << args;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(run.err.rfind("tensiovex-analyse: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Help that was asked for is a success and goes to standard output, unlike the usage errors
  // above.
  const ToolRun help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--detrend"), std::string::npos);
}

}  // namespace
}  // namespace tvx
