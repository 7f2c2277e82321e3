// A measurement taken before the patient is chosen, kept through the choice and saved for that
// patient: the whole measure program on the simulated unit, run as a process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/frame/menu_rig.h"
#include "tests/test_process.h"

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

}  // namespace
}  // namespace tvx
