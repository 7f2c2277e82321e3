#pragma once
// A Program on a headless host for the main-menu tests: virtual clock, scripted keyboard, an
// in-memory printer and a window that can be "closed".
#include <memory>
#include <sstream>
#include <string>

#include "measure/serial_factory.h"
#include "platform/host.h"
#include "platform/memory_printer.h"
#include "program/program.h"
#include "tests/test_host.h"

namespace tvx::testing {

// A front end whose window the test can close, at once or when the program's clock reaches a
// given time.
class ClosableFrontend final : public platform::Frontend {
 public:
  void Pump(std::deque<platform::Key>&) override {}
  void WaitForInput(uint64_t) override {}
  void Present(const platform::Framebuffer&, const platform::TextScreen&) override {}
  bool CloseRequested() const override {
    return closed || (clock != nullptr && clock->Micros() >= closeAtMicros);
  }
  void ClearCloseRequest() override {
    closed = false;
    closeAtMicros = UINT64_MAX;
  }
  bool closed = false;
  platform::Clock* clock = nullptr;
  uint64_t closeAtMicros = UINT64_MAX;
};

struct MenuRig {
  // `com1`: empty for a silent line, "sim[:...]" for the simulated unit.
  explicit MenuRig(const std::string& script, platform::DateTime start = {1991, 3, 5, 10, 0, 0},
                   uint8_t display = 3, const std::string& com1 = "") {
    platform::HostParts parts = HeadlessParts(folder, script, out, events, start, &printer);
    if (!com1.empty()) {
      std::string why;
      parts.com1 = OpenSerialPort(com1, *parts.clock, &why);
    }
    auto frontendOwned = std::make_unique<ClosableFrontend>();
    frontend = frontendOwned.get();
    parts.frontend = std::move(frontendOwned);
    host = std::make_unique<platform::Host>(std::move(parts));
    frontend->clock = &host->clock();
    program = std::make_unique<Program>(*host);
    program->config.display = display;
    program->screen.SetDisplayMode(display);
    program->screen.CurrentColour = program->screen.BackgroundColour;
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
  uint8_t Pixel(int x, int y) { return host->screen().at(x, y); }

  TestFolder folder;
  std::ostringstream out;
  std::ostringstream events;
  platform::MemoryPrinter* printer = nullptr;
  ClosableFrontend* frontend = nullptr;
  std::unique_ptr<platform::Host> host;
  std::unique_ptr<Program> program;
  int exitStatus = -1;
};

// True when the two screens hold the same pixels in x..x+w, y..y+h (edges included).
inline bool SameArea(platform::Framebuffer& a, platform::Framebuffer& b, int x, int y, int w, int h) {
  for (int yy = y; yy <= y + h; ++yy) {
    for (int xx = x; xx <= x + w; ++xx) {
      if (a.at(xx, yy) != b.at(xx, yy)) return false;
    }
  }
  return true;
}

}  // namespace tvx::testing
