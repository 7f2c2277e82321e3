// deluser as a process, stopped while it asks "Confermate la cancellazione": killed outright, or
// sent the signals of an interrupt, a shutdown or a closed terminal. Nothing has been written
// while the question waits, so the list is the same byte for byte; the signals it can catch end
// it in order with status 130 even headless.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/test_host.h"
#include "tests/test_process.h"
#include "tests/users/patient_files.h"

namespace {

namespace fs = std::filesystem;
using tvx::testing::ReadFile;

TEST(DeluserProcess, StoppedAtTheConfirmationTheListIsUntouched) {
  const std::string program = std::string(TVX_BUILD_DIR) + "/tensiovex-deluser";
  if (!fs::exists(program)) GTEST_SKIP() << "build the deluser target first";
  const struct {
    int signal;
    const char* name;
  } cases[] = {{SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tvx::testing::TestFolder work;
    tvx::testing::TestFolder scratch;
    {
      tvx::platform::FileSystem files(work.str());
      tvx::testing::WriteUserList(files, {"AB", "0X", "B7", "a9"}, 1);
    }
    const std::string before = ReadFile(work.path() / "USER.NME");
    const fs::path prompt = scratch.path() / "prompt.txt";
    tvx::testing::WriteFile(scratch.path() / "run.script",
                            "type 0X\nkey Enter\nsnap " + prompt.string() + "\nwait 60000\nkey s\n");
    const pid_t pid = tvx::testing::StartProcess(program,
                            {"--headless", "--realtime", "--workdir", work.str(), "--script",
                             (scratch.path() / "run.script").string()},
                            scratch.path() / "log");
    ASSERT_TRUE(tvx::testing::ShowsWithin(prompt, "Confermate la cancellazione", std::chrono::seconds(30)))
        << ReadFile(scratch.path() / "log");
    ::kill(pid, c.signal);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    if (c.signal == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(raw));
    } else {
      ASSERT_TRUE(WIFEXITED(raw)) << ReadFile(scratch.path() / "log");
      EXPECT_EQ(WEXITSTATUS(raw), 130);
    }
    EXPECT_EQ(ReadFile(work.path() / "USER.NME"), before);
  }
}

}  // namespace
