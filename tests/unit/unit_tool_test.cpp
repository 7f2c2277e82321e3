// tensiovex-unit's command line as a user meets it: a wrong one ends at once with status 2 and
// one line saying what is wrong, before any pty is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/test_host.h"
#include "tests/test_process.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

TEST(UnitTool, UsageErrorsExitWithStatus2AndOneLine) {
  const fs::path tool = fs::path(TVX_BUILD_DIR) / "tensiovex-unit";
  if (!fs::exists(tool)) GTEST_SKIP() << "build tensiovex-unit first";
  testing::TestFolder scratch;
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"", "--pty"},                       // the one required option missing
      {"--pty --bogus", "--bogus"},        // an option it does not know
      {"--pty extra", "extra"},            // a stray argument
      {"--pty --sys", "--sys"},            // an option without its value
      {"--pty --sys 500", "sys=500"},      // a value out of range
      {"--pty --sys 70 --dia 90", "dia"},  // values that contradict each other
  };
  for (const Case& c : cases) {
    const std::string command = "timeout 10 '" + tool.string() + "' " + c.args + " >'" +
                                (scratch.path() / "out").string() + "' 2>'" +
                                (scratch.path() / "err").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::string out = testing::ReadFile(scratch.path() / "out");
    const std::string err = testing::ReadFile(scratch.path() / "err");
    EXPECT_EQ(status, 2) << c.args;
    EXPECT_TRUE(out.empty()) << c.args << ": " << out;
    EXPECT_EQ(err.rfind("tensiovex-unit: ", 0), 0u) << c.args << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.args << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
  }
}

}  // namespace
}  // namespace tvx
