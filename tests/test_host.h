#pragma once
// A headless host for tests: virtual clock, a fresh temporary working folder, a scripted
// keyboard, an in-memory printer and captured text output and event lines.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "platform/host.h"
#include "platform/memory_printer.h"
#include "program/program.h"

namespace tvx::testing {

class TestFolder {
 public:
  TestFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tvx-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The parts of a headless test host: a virtual clock at `start`, the folder as drive A:, an
// in-memory printer (returned through `printer`), the scripted keyboard and captured output.
inline platform::HostParts HeadlessParts(const TestFolder& folder, const std::string& script,
                                         std::ostream& out, std::ostream& events,
                                         platform::DateTime start = {1991, 3, 5, 10, 0, 0},
                                         platform::MemoryPrinter** printer = nullptr) {
  platform::HostParts parts;
  parts.clock = std::make_unique<platform::VirtualClock>(start);
  parts.files = std::make_unique<platform::FileSystem>(folder.str());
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

struct TestHostOptions {
  std::string script;  // script lines; empty: every key wait ends the run (HostExit 2)
  platform::DateTime start{1991, 3, 5, 10, 0, 0};
  std::unique_ptr<platform::SerialPort> com1;
};

// Owns the folder, the host and its captured output; `program()` builds a Program on it.
class TestHost {
 public:
  explicit TestHost(TestHostOptions o = {}) {
    platform::HostParts parts = HeadlessParts(folder, o.script, out, events, o.start, &printerPtr);
    parts.com1 = std::move(o.com1);
    host = std::make_unique<platform::Host>(std::move(parts));
  }

  TestFolder folder;
  std::ostringstream out;
  std::ostringstream events;
  platform::MemoryPrinter* printerPtr = nullptr;
  std::unique_ptr<platform::Host> host;
};

}  // namespace tvx::testing
