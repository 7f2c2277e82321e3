// `make run` as a new user starts it: the options the Makefile gives measure, tried on a
// working folder whose Measure.cfg names either serial port.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "platform/png_writer.h"
#include "tests/frame/menu_rig.h"
#include "tests/test_process.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

// The options after "tensiovex" on the line `make run` would run, or nothing without make.
std::optional<std::string> MakeRunOptions(const fs::path& scratch) {
  const fs::path out = scratch / "make.out";
  const std::string command = "make -s -n -C '" + std::string(TVX_SOURCE_DIR) + "' run >'" + out.string() +
                              "' 2>/dev/null </dev/null";
  const int raw = std::system(command.c_str());
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return std::nullopt;
  std::istringstream lines(testing::ReadFile(out));
  for (std::string line; std::getline(lines, line);) {
    const std::string program = "/tensiovex ";
    const std::size_t at = line.find(program);
    if (at != std::string::npos) return line.substr(at + program.size());
  }
  return std::string();
}

TEST(MakeRun, AMeasurementWorksOnEitherSerialPort) {
  testing::TestFolder scratch;
  const std::optional<std::string> options = MakeRunOptions(scratch.path());
  if (!options) GTEST_SKIP() << "make is not there to ask";
  ASSERT_FALSE(options->empty()) << "no tensiovex line in make -n run";
  ASSERT_TRUE(fs::exists(fs::path(TVX_BUILD_DIR) / "tensiovex")) << "build tensiovex first";
  for (const char port : {'1', '2'}) {
    const fs::path work = scratch.path() / (std::string("com") + port);
    fs::create_directories(work);
    testing::WriteFile(work / "Measure.cfg", std::string("41") + port + "\004");
    const fs::path shot = work / "after.png";
    // Misura, Start, the two pictures, the whole measurement, a picture of what it left.
    const std::string script =
        "key Space\nkey m\nkey Enter\nkey Space\nkey Space\nwait 120000\nsnap " + shot.string() + "\n";
    testing::RunHeadless("tensiovex", work, work, script, *options + " --clock 2026-03-02T09:00");
    platform::Framebuffer fb;
    ASSERT_TRUE(platform::ReadPng(shot.string(), &fb)) << port;
    // The recorded pulse wave is drawn in cyan across the lower panel; a line that timed out
    // leaves the pump picture there instead.
    int curve = 0;
    for (int y = 200; y < 430; ++y) {
      for (int x = 270; x < 580; ++x) curve += fb.at(x, y) == 11;
    }
    EXPECT_GT(curve, 500) << "COM" << port << " with " << *options;
  }
}

}  // namespace
}  // namespace tvx
