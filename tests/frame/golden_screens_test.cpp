// The main screens on the four adapters, pixel for pixel against pictures the program drew once
// and a person looked at: the title, Misura, the steps of a measurement, the results, the trend
// and the clinical table, in one run of the whole program on the simulated unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "platform/png_writer.h"
#include "tests/frame/menu_rig.h"
#include "tests/golden.h"
#include "tests/test_process.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

struct Adapter {
  const char* name;
  char digit;  // the display digit of Measure.cfg
};
constexpr Adapter kAdapters[] = {{"hercules", '1'}, {"cga", '2'}, {"ega", '3'}, {"vga", '4'}};

// Each picture is taken after its keys, in this order, in one run.
struct Shot {
  const char* name;
  const char* keys;
};
constexpr Shot kShots[] = {
    {"title", "wait 4000\n"},
    {"misura", "key M\n"},
    {"cuff", "key s\n"},
    {"pump", "key Enter\n"},
    {"pumping", "key Enter\nwait 3700\n"},
    {"stop-pumping", "wait 5300\n"},
    {"recording", "wait 20000\n"},
    {"results", "wait 600000\n"},
    // A new user ROSSI keeps the measurement, Salva stores it; then the trend and Registra.
    {"trend",
     "key U\nkey I\nkey S\ntype ROSSI\nkey Enter\nkey S\ntype Mario Rossi\nkey Enter\nkey S\nkey N\nkey Esc\n"
     "key S\nkey S\nwait 5000\nkey T\n"},
    {"clinical-table", "key Esc\nkey R\n"},
};

std::string Name(const Adapter& a, const Shot& s) { return std::string(a.name) + "-" + s.name; }

// Runs the whole program once on an adapter, leaving its pictures in `shots`.
void TakePictures(const Adapter& a, const fs::path& shots) {
  std::string script;
  for (const Shot& s : kShots)
    script += std::string(s.keys) + "snap " + (shots / (std::string(s.name) + ".png")).string() + "\n";
  testing::MenuRig rig(script, {2026, 3, 5, 10, 0, 0}, 3, "sim:seed=1");
  testing::WriteFile(rig.folder.path() / "Measure.cfg", std::string{a.digit, '1', '1', '\004'});
  fs::copy_file(fs::path(TVX_SOURCE_DIR) / "data/PATIENT.TAB", rig.folder.path() / "PATIENT.TAB");
  EXPECT_EQ(rig.Run(RunMeasure), testing::MenuRig::End::ScriptEnded) << a.name;
}

void PrintTo(const Adapter& a, std::ostream* os) { *os << a.name; }

class GoldenScreens : public ::testing::TestWithParam<Adapter> {};

TEST_P(GoldenScreens, EveryMainScreenMatchesItsGoldenPicture) {
  const Adapter& adapter = GetParam();
  testing::TestFolder shots;
  TakePictures(adapter, shots.path());
  for (const Shot& shot : kShots) {
    platform::Framebuffer now;
    if (!platform::ReadPng((shots.path() / (std::string(shot.name) + ".png")).string(), &now)) {
      ADD_FAILURE() << Name(adapter, shot) << ": no picture taken";
      continue;
    }
    EXPECT_TRUE(testing::MatchesGolden(now, "frame", Name(adapter, shot)));
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, GoldenScreens, ::testing::ValuesIn(kAdapters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvx
