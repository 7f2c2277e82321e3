// deluser as a process, stopped while it asks "Confermate la cancellazione": killed outright, or
// sent the signals of an interrupt, a shutdown or a closed terminal. Nothing has been written
// while the question waits, so the list is the same byte for byte; the signals it can catch end
// it in order with status 130 even headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/files.h"
#include "tests/test_host.h"
#include "tests/test_process.h"
#include "tests/users/patient_files.h"

namespace {

namespace fs = std::filesystem;
using tvx::testing::ReadFile;

pid_t Start(const std::string& program, const std::vector<std::string>& args, const fs::path& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Whether `path` comes to hold `text` (the snapshot is written while the test watches).
bool ShowsWithin(const fs::path& path, const std::string& text, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(path) && ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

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
    const pid_t pid = Start(program,
                            {"--headless", "--realtime", "--workdir", work.str(), "--script",
                             (scratch.path() / "run.script").string()},
                            scratch.path() / "log");
    ASSERT_TRUE(ShowsWithin(prompt, "Confermate la cancellazione", std::chrono::seconds(30)))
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
