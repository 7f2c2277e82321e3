// The main screens on the four adapters, pixel for pixel against pictures the program drew once
// and a person looked at: the title, Misura, the steps of a measurement, the results, the trend
// and the clinical table, in one run of the whole program on the simulated unit.
//
// A picture that differs is written beside its golden as NAME-actual.png (ignored by git).
// TVX_UPDATE_GOLDEN=1 writes the goldens themselves instead; look at every one before keeping it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "platform/png_writer.h"
#include "tests/frame/menu_rig.h"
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

fs::path GoldenFolder() { return fs::path(TVX_SOURCE_DIR) / "tests/frame/golden"; }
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

// Empty when the two pictures are the same; otherwise where they first differ.
std::string Difference(const platform::Framebuffer& a, const platform::Framebuffer& b) {
  if (a.width() != b.width() || a.height() != b.height())
    return std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against " +
           std::to_string(b.width()) + "x" + std::to_string(b.height());
  int differing = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (differing++ == 0)
        first = " pixels, the first at (" + std::to_string(x) + ", " + std::to_string(y) +
                "): " + std::to_string(a.at(x, y)) + " where the golden has " + std::to_string(b.at(x, y));
    }
  }
  return differing == 0 ? std::string() : std::to_string(differing) + first;
}

bool UpdatingGoldens() {
  const char* update = std::getenv("TVX_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

class GoldenScreens : public ::testing::TestWithParam<Adapter> {};

TEST_P(GoldenScreens, EveryMainScreenMatchesItsGoldenPicture) {
  const Adapter& adapter = GetParam();
  testing::TestFolder shots;
  TakePictures(adapter, shots.path());
  for (const Shot& shot : kShots) {
    const std::string name = Name(adapter, shot);
    const fs::path taken = shots.path() / (std::string(shot.name) + ".png");
    const fs::path golden = GoldenFolder() / (name + ".png");
    const fs::path actual = GoldenFolder() / (name + "-actual.png");
    platform::Framebuffer now;
    if (!platform::ReadPng(taken.string(), &now)) {
      ADD_FAILURE() << name << ": no picture taken";
      continue;
    }
    if (UpdatingGoldens()) {
      fs::create_directories(GoldenFolder());
      fs::copy_file(taken, golden, fs::copy_options::overwrite_existing);
      continue;
    }
    fs::remove(actual);
    platform::Framebuffer expected;
    if (!platform::ReadPng(golden.string(), &expected)) {
      ADD_FAILURE() << name << ": no golden picture " << golden;
    } else if (const std::string diff = Difference(now, expected); !diff.empty()) {
      fs::copy_file(taken, actual, fs::copy_options::overwrite_existing);
      ADD_FAILURE() << name << " differs from its golden (" << diff << "); this run's picture is " << actual;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, GoldenScreens, ::testing::ValuesIn(kAdapters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvx
