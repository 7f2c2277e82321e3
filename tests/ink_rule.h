#pragma once
// The screen as it should come out on paper, shared by the tests of the drivers, the renderer and
// printing through CUPS.
#include <cstdint>

#include "platform/framebuffer.h"

namespace tvx::testing {

// A pattern of every colour: stripes of colour (x / 7 + y / 5) mod 16, roughened so that no two
// neighbouring dots can stand for each other.
inline void PaintPattern(platform::Framebuffer& fb) {
  for (int y = 0; y < fb.height(); ++y) {
    for (int x = 0; x < fb.width(); ++x) {
      const uint8_t c = static_cast<uint8_t>((x / 7 + y / 5 + (x * y) % 3) % 16);
      fb.at(x, y) = fb.twoColour() ? ((c & 1) ? 15 : 0) : c;
    }
  }
}

// A dot is printed for a lit pixel on the two-colour modes, and for a colour with its green or
// red bit on the others.
inline bool Inked(const platform::Framebuffer& fb, int x, int y) {
  const uint8_t c = fb.at(x, y);
  return fb.twoColour() ? c != 0 : (c & 6) != 0;
}

}  // namespace tvx::testing
