#pragma once
// The main-menu tests' Program: the common rig with a window that can be "closed".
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

// The program rig with a window that can be closed and the colour the title prompt leaves.
struct MenuRig : ProgramRig {
  // `com1`: empty for a silent line, "sim[:...]" for the simulated unit.
  explicit MenuRig(const std::string& script, platform::DateTime start = {1991, 3, 5, 10, 0, 0},
                   uint8_t display = 3, const std::string& com1 = "")
      : ProgramRig(Options(script, start, com1), display),
        frontend(static_cast<ClosableFrontend*>(TestHost::frontend)),
        printer(printerPtr) {
    frontend->clock = &host->clock();
    program->screen.CurrentColour = program->screen.BackgroundColour;
  }

  ClosableFrontend* frontend;
  platform::MemoryPrinter* printer;

 private:
  static TestHostOptions Options(const std::string& script, platform::DateTime start,
                                 const std::string& com1) {
    TestHostOptions o;
    o.script = script;
    o.start = start;
    if (!com1.empty()) {
      o.com1 = [com1](platform::Clock& clock) {
        std::string why;
        return OpenSerialPort(com1, clock, &why);
      };
    }
    o.frontend = [](platform::Clock&) { return std::make_unique<ClosableFrontend>(); };
    return o;
  }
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
