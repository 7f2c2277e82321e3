#pragma once
// The integer line walk shared by the line drawing and the edge walkers of filled shapes, and
// the clipping of a segment to the screen.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "screen/screen.h"

namespace tvx {

// The end points in the order the walk takes them: left end first; a vertical line top first.
inline void OrderForWalk(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  } else if (x0 == x1 && y0 > y1) {
    std::swap(y0, y1);
  }
}

// Walks from (x0, y0) with x0 <= x1, calling visit(x, y, k) for pixel k = 0 .. major length.
// Paint, step the major axis, take the minor length off the error term; when it goes below zero
// step the minor axis towards the second end point and add the major length back. The error
// term starts at half the major length; x is the major axis when both lengths are equal.
template <class Visit>
void WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit&& visit) {
  const int32_t dx = x1 - x0;
  const int32_t dy = std::abs(y1 - y0);
  const int32_t sy = y1 >= y0 ? 1 : -1;
  int32_t x = x0;
  int32_t y = y0;
  if (dx >= dy) {
    int32_t err = dx / 2;
    for (int32_t k = 0; k <= dx; ++k) {
      visit(x, y, k);
      ++x;
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    }
  } else {
    int32_t err = dy / 2;
    for (int32_t k = 0; k <= dy; ++k) {
      visit(x, y, k);
      y += sy;
      err -= dx;
      if (err < 0) {
        ++x;
        err += dy;
      }
    }
  }
}

// Clips the segment to `r` (intersections computed from the whole segment in integers,
// truncating). Returns false when nothing of it is inside. The direction is kept.
inline bool ClipSegment(const ClipRect& r, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
  const int64_t ox0 = x0, oy0 = y0, ox1 = x1, oy1 = y1;
  auto code = [&](int32_t x, int32_t y) {
    unsigned c = 0;
    if (x < r.left) c |= kLeft;
    if (x > r.right) c |= kRight;
    if (y < r.top) c |= kTop;
    if (y > r.bottom) c |= kBottom;
    return c;
  };
  auto yAt = [&](int64_t x) { return static_cast<int32_t>(oy0 + (oy1 - oy0) * (x - ox0) / (ox1 - ox0)); };
  auto xAt = [&](int64_t y) { return static_cast<int32_t>(ox0 + (ox1 - ox0) * (y - oy0) / (oy1 - oy0)); };
  // Each pass moves one end point onto a boundary; a few passes always settle it.
  for (int pass = 0; pass < 8; ++pass) {
    const unsigned c0 = code(x0, y0);
    const unsigned c1 = code(x1, y1);
    if ((c0 | c1) == 0) return true;
    if ((c0 & c1) != 0) return false;
    const unsigned c = c0 != 0 ? c0 : c1;
    int32_t x;
    int32_t y;
    if ((c & kLeft) != 0) {
      x = r.left;
      y = yAt(x);
    } else if ((c & kRight) != 0) {
      x = r.right;
      y = yAt(x);
    } else if ((c & kTop) != 0) {
      y = r.top;
      x = xAt(y);
    } else {
      y = r.bottom;
      x = xAt(y);
    }
    if (c == c0) {
      x0 = x;
      y0 = y;
    } else {
      x1 = x;
      y1 = y;
    }
  }
  return (code(x0, y0) | code(x1, y1)) == 0;
}

}  // namespace tvx
