#pragma once
// The edge table of filled shapes: 768 scan lines of 8 crossing slots, the shape's y range and
// the state of the contour being built.
#include <array>
#include <cstdint>

#include "screen/screen.h"

namespace tvx {

enum class EdgeDirection : uint8_t { None, Up, Down };

struct Screen::EdgeTable {
  static constexpr int kLines = 768;
  static constexpr int kSlots = 8;
  static constexpr int16_t kEmpty = 0x7FFF;
  using Direction = EdgeDirection;

  EdgeTable() { Empty(); }
  void Empty() {
    for (auto& line : slots) line.fill(kEmpty);
    inUse = false;
  }

  std::array<std::array<int16_t, kSlots>, kLines> slots;
  bool inUse = false;
  int16_t smallestY = INT16_MAX;
  int16_t largestY = INT16_MIN;
  // The contour since BeginPolygon. The directions count only edges that are not horizontal.
  bool edgeAdded = false;
  Direction lastDirection = Direction::None;
  Direction firstDirection = Direction::None;
  Point firstPoint;
  Point lastPoint;
};

}  // namespace tvx
