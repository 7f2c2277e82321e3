#pragma once
// The common program rig with helpers to look at its pixels: shared by the results and the
// measuring-screen tests.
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

struct ScreenRig : ProgramRig {
  explicit ScreenRig(uint8_t display = kVga, const std::string& script = "", const PortMaker& com1 = {},
                     platform::DateTime start = {1991, 3, 5, 10, 0, 0})
      : ProgramRig(HostOptions(script, start, com1), display) {}

  // Runs `f`; false when the script ran out while the program waited for a key.
  bool Run(const std::function<void(Program&)>& f) { return ProgramRig::Run(f) == End::Returned; }

  Screen& s() { return program->screen; }
  int16_t u() const { return program->screen.RowUnit; }

  // Pixels of `colour` in x..x+w-1, y..y+h-1 (clipped to the screen).
  int Count(uint8_t colour, int x, int y, int w, int h) {
    int n = 0;
    for (int yy = std::max(0, y); yy < std::min(fb().height(), y + h); ++yy) {
      for (int xx = std::max(0, x); xx < std::min(fb().width(), x + w); ++xx) n += fb().at(xx, yy) == colour;
    }
    return n;
  }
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
