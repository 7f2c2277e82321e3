// A measurement taken before the patient is chosen, kept through the choice and saved for that
// patient: the whole measure program on the simulated unit, run as a process.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/frame/menu_rig.h"
#include "tests/test_process.h"
#include "tests/users/patient_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

// Files in `folder` whose name ends in `suffix`.
int CountEndingIn(const fs::path& folder, const std::string& suffix) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    n += name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  return n;
}

TEST(HeldMeasurementProcess, AMeasurementTakenBeforeThePatientIsChosenIsSavedForThem) {
  if (!fs::exists(fs::path(TVX_BUILD_DIR) / "tensiovex")) GTEST_SKIP() << "build tensiovex first";
  // Misura, Start, a whole measurement; Utente, Input: keep it (S), a new user ROSSI; Salva,
  // confirmed; then the quit prompt.
  const std::string script =
      "wait 4000\nkey M\nkey s\nkey Enter\nkey Enter\nwait 600000\n"
      "key U\nkey I\nkey S\ntype ROSSI\nkey Enter\nkey S\ntype Mario Rossi\nkey Enter\nkey S\nkey N\nkey "
      "Esc\n"
      "key S\nkey S\nwait 5000\nkey Esc\nkey S\n";
  for (const bool keep : {true, false}) {
    testing::TestFolder scratch;
    const fs::path work = scratch.path() / "work";
    fs::create_directories(work);
    testing::WriteFile(work / "Measure.cfg", std::string("411\004"));
    std::string keys = script;
    if (!keep) keys.replace(keys.find("key I\nkey S\n"), 12, "key I\nkey N\n");
    const testing::ProcessRun r = testing::RunHeadless("tensiovex", scratch.path(), work, keys,
                                                       "--clock 2026-03-05T10:00 --com1 sim:seed=1");
    EXPECT_EQ(r.status, 0) << r.events;
    // The measurement file and the trend index of the new user, or neither.
    EXPECT_EQ(CountEndingIn(work, ".01"), keep ? 1 : 0) << keep;
    EXPECT_EQ(CountEndingIn(work, ".&D"), keep ? 1 : 0) << keep;
  }
}

// measure headless, sent the signals of an interrupt, a shutdown or a closed terminal in the
// middle of a save (the trend index held by another workstation, so that the save waits for it):
// the save finishes once the index is let go, and the program ends at its next wait with 130.
TEST(HeldMeasurementProcess, ASignalDuringASaveEndsTheProgramAfterIt) {
  const std::string program = std::string(TVX_BUILD_DIR) + "/tensiovex";
  if (!fs::exists(program)) GTEST_SKIP() << "build tensiovex first";
  const struct {
    int signal;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestFolder scratch;
    const fs::path work = scratch.path() / "work";
    fs::create_directories(work);
    testing::WriteFile(work / "Measure.cfg", std::string("411\004"));
    const fs::path ready = scratch.path() / "ready.txt";
    // As the test above, a snapshot just before Salva, then nothing that would end the run.
    const std::string script =
        "wait 4000\nkey M\nkey s\nkey Enter\nkey Enter\nwait 600000\n"
        "key U\nkey I\nkey S\ntype ROSSI\nkey Enter\nkey S\ntype Mario Rossi\nkey Enter\nkey S\nkey N\nkey "
        "Esc\n"
        "snap " + ready.string() + "\nkey S\nkey S\nwait 600000\nkey Esc\nkey S\n";
    testing::WriteFile(scratch.path() / "run.script", script);
    platform::FileSystem other(work.string());
    const std::string index = MakeFileStem("ROSSI") + ".&D";
    platform::FileLock held = other.Lock(index, platform::FileSystem::LockMode::Exclusive);
    ASSERT_TRUE(held.held());
    const pid_t pid = testing::StartProcess(
        program,
        {"--headless", "--clock", "2026-03-05T10:00", "--com1", "sim:seed=1", "--workdir", work.string(),
         "--script", (scratch.path() / "run.script").string()},
        scratch.path() / "log");
    ASSERT_TRUE(testing::ShowsWithin(ready, "", std::chrono::seconds(120))) << testing::ReadFile(scratch.path() / "log");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // into the save's wait for the index
    ::kill(pid, c.signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.Release();
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw)) << testing::ReadFile(scratch.path() / "log");
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    EXPECT_EQ(CountEndingIn(work, ".01"), 1);
    // The entry counted names the file written (a real curve: its results are not the seeded
    // ones the check also compares).
    std::string damage;
    EXPECT_EQ(testing::CheckTrend(work, MakeFileStem("ROSSI"), damage), 1);
    EXPECT_EQ(damage.find("missing"), std::string::npos) << damage;
  }
}

}  // namespace
}  // namespace tvx
