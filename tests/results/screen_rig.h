#pragma once
// A Program on a headless host in one display mode, with helpers to look at its pixels: shared by
// the results and the measuring-screen tests.
#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/host.h"
#include "platform/memory_printer.h"
#include "program/program.h"
#include "screen/widgets.h"
#include "tests/test_host.h"

namespace tvx::testing {

// Builds the port on COM1 from the rig's clock (none: a silent line).
using PortMaker = std::function<std::unique_ptr<platform::SerialPort>(platform::Clock&)>;

struct ScreenRig {
  explicit ScreenRig(uint8_t display = kVga, const std::string& script = "", const PortMaker& com1 = {},
                     platform::DateTime start = {1991, 3, 5, 10, 0, 0}) {
    platform::HostParts parts = HeadlessParts(folder, script, out, events, start);
    clock = static_cast<platform::VirtualClock*>(parts.clock.get());
    if (com1) parts.com1 = com1(*parts.clock);
    host = std::make_unique<platform::Host>(std::move(parts));
    program = std::make_unique<Program>(*host);
    program->config.display = display;
    program->screen.SetDisplayMode(display);
  }

  // Runs `f`; false when the script ran out while the program waited for a key.
  bool Run(const std::function<void(Program&)>& f) {
    try {
      f(*program);
      return true;
    } catch (const platform::HostExit& e) {
      exitStatus = e.status;
      return false;
    }
  }

  Program& p() { return *program; }
  Screen& s() { return program->screen; }
  platform::Framebuffer& fb() { return host->screen(); }
  uint8_t Pixel(int x, int y) { return fb().at(x, y); }
  int16_t u() const { return program->screen.RowUnit; }

  // Pixels of `colour` in x..x+w-1, y..y+h-1 (clipped to the screen).
  int Count(uint8_t colour, int x, int y, int w, int h) {
    int n = 0;
    for (int yy = std::max(0, y); yy < std::min(fb().height(), y + h); ++yy) {
      for (int xx = std::max(0, x); xx < std::min(fb().width(), x + w); ++xx) n += fb().at(xx, yy) == colour;
    }
    return n;
  }

  TestFolder folder;
  std::ostringstream out;
  std::ostringstream events;
  platform::VirtualClock* clock = nullptr;
  std::unique_ptr<platform::Host> host;
  std::unique_ptr<Program> program;
  int exitStatus = -1;
};

// True when the two screens hold the same pixels in x..x+w-1, y..y+h-1.
inline bool SameArea(const platform::Framebuffer& a, const platform::Framebuffer& b, int x, int y, int w,
                     int h) {
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) {
      if (a.at(xx, yy) != b.at(xx, yy)) return false;
    }
  }
  return true;
}

inline bool SameScreen(const platform::Framebuffer& a, const platform::Framebuffer& b) {
  return a.width() == b.width() && a.height() == b.height() && SameArea(a, b, 0, 0, a.width(), a.height());
}

// True when the cells of DrawNumber3(value) at (x, y) look as they do on a fresh screen.
inline bool ShowsNumber3(ScreenRig& rig, uint16_t value, int16_t x, int16_t y) {
  ScreenRig ref(rig.s().DisplayMode);
  DrawNumber3(ref.s(), value, x, y);
  return SameArea(rig.fb(), ref.fb(), x, y + 1, 24, 13);
}

}  // namespace tvx::testing
