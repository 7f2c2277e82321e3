#pragma once
// A headless host for tests: virtual clock, a fresh temporary working folder, a scripted
// keyboard, an in-memory printer and captured text output and event lines; and the Program on
// it that every folder's tests use.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/host.h"
#include "tests/faulty_file_system.h"
#include "platform/memory_printer.h"
#include "program/program.h"

namespace tvx::testing {

class TestFolder {
 public:
  TestFolder() : TestFolder(std::string()) {}
  // An existing folder is used as it is and left in place.
  explicit TestFolder(const std::string& existing) : owned_(existing.empty()) {
    if (!owned_) {
      path_ = existing;
      return;
    }
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tvx-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    if (owned_) std::filesystem::remove_all(path_);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  bool owned_;
};

// The parts of a headless test host: a virtual clock at `start`, the folder as drive A:, an
// in-memory printer (returned through `printer`), the scripted keyboard and captured output.
inline platform::HostParts HeadlessParts(const TestFolder& folder, const std::string& script,
                                         std::ostream& out, std::ostream& events,
                                         platform::DateTime start = {1991, 3, 5, 10, 0, 0},
                                         platform::MemoryPrinter** printer = nullptr) {
  platform::HostParts parts;
  parts.clock = std::make_unique<platform::VirtualClock>(start);
  parts.files = std::make_unique<FaultyFileSystem>(folder.str());
  auto printerOwned = std::make_unique<platform::MemoryPrinter>();
  if (printer != nullptr) *printer = printerOwned.get();
  parts.printer = std::move(printerOwned);
  parts.script = std::make_unique<platform::Script>();
  std::string error;
  parts.script->Parse(script, &error);
  parts.headless = true;
  parts.out = &out;
  parts.events = &events;
  return parts;
}

// Builds a part of the host from its clock (a port, a front end).
using PortMaker = std::function<std::unique_ptr<platform::SerialPort>(platform::Clock&)>;
using FrontendMaker = std::function<std::unique_ptr<platform::Frontend>(platform::Clock&)>;

struct TestHostOptions {
  std::string script;  // script lines; empty: every key wait ends the run (HostExit 2)
  platform::DateTime start{1991, 3, 5, 10, 0, 0};
  PortMaker com1;  // none: a silent line
  // False: no script and no headless output; every key comes from the front end.
  bool scripted = true;
  std::unique_ptr<platform::Clock> clock;  // none: a virtual clock at `start`
  FrontendMaker frontend;                  // none: the host's own, which shows nothing
  std::string drive;                       // an existing folder as drive A:; empty: a fresh one
};

inline TestHostOptions HostOptions(std::string script, platform::DateTime start = {1991, 3, 5, 10, 0, 0},
                                   PortMaker com1 = {}) {
  TestHostOptions o;
  o.script = std::move(script);
  o.start = start;
  o.com1 = std::move(com1);
  return o;
}

// Owns the folder, the host and its captured output.
class TestHost {
 public:
  explicit TestHost(TestHostOptions o = {}) : folder(o.drive) {
    platform::HostParts parts = HeadlessParts(folder, o.script, out, events, o.start, &printerPtr);
    if (o.clock) parts.clock = std::move(o.clock);
    if (!o.scripted) {
      parts.script.reset();
      parts.headless = false;
    }
    clock = parts.clock.get();
    if (o.com1) parts.com1 = o.com1(*parts.clock);
    if (o.frontend) {
      parts.frontend = o.frontend(*parts.clock);
      frontend = parts.frontend.get();
    }
    host = std::make_unique<platform::Host>(std::move(parts));
  }

  TestFolder folder;
  std::ostringstream out;
  std::ostringstream events;
  platform::MemoryPrinter* printerPtr = nullptr;
  platform::Clock* clock = nullptr;
  platform::Frontend* frontend = nullptr;  // the one `frontend` made, if any
  std::unique_ptr<platform::Host> host;
};

// The one headless Program of the tests: a test host and a Program on it in one display mode
// (none: the text screen of start-up). Each folder's rig is a thin layer over it.
class ProgramRig : public TestHost {
 public:
  explicit ProgramRig(TestHostOptions o = {}, std::optional<uint8_t> display = kVga)
      : TestHost(std::move(o)), program(std::make_unique<Program>(*host)) {
    if (!display) return;
    program->config.display = *display;
    program->screen.SetDisplayMode(*display);
  }

  enum class End { Returned, ScriptEnded };
  // Runs `f` until it returns or the script runs out while the program waits for a key.
  template <typename F>
  End Run(F&& f) {
    try {
      f(*program);
      return End::Returned;
    } catch (const platform::HostExit& e) {
      exitStatus = e.status;
      return End::ScriptEnded;
    }
  }

  Program& p() { return *program; }
  FaultyFileSystem& fs() { return Faults(*host); }
  platform::Framebuffer& fb() { return host->screen(); }
  uint8_t Pixel(int x, int y) { return fb().at(x, y); }

  std::unique_ptr<Program> program;
  int exitStatus = -1;
};

}  // namespace tvx::testing
