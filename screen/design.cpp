#include "screen/design.h"

#include "screen/widgets.h"

namespace tvx {
namespace {

// Floor division by 4: a design row above the origin (negative y) still lands on the row the
// quarter units put it on, not one row nearer the origin.
constexpr int32_t FloorDiv4(int32_t v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }

// The gauge outline: a tube standing on a base, each edge an inverted box (design x, design y,
// width in pixels, design height).
struct DesignBox {
  int16_t x, y, width, h;
};
constexpr DesignBox kGaugeOutline[] = {
    {105, 10, 40, 1},  {145, 10, 1, 105}, {145, 115, 35, 1}, {180, 115, 1, 15},
    {70, 130, 110, 1}, {105, 10, 1, 105}, {70, 115, 35, 1},  {70, 115, 1, 15},
};
constexpr DesignBox kGaugeBase[] = {{75, 117, 100, 12}, {110, 110, 30, 7}};

}  // namespace

Point DesignPoint(const Screen& s, int16_t x, int16_t y) {
  const int32_t dy = FloorDiv4(static_cast<int32_t>(y) * s.RowUnit);
  return Point{static_cast<int16_t>(s.PanelOrigin.x + x), static_cast<int16_t>(s.PanelOrigin.y + dy)};
}

int16_t DesignHeight(const Screen& s, int16_t h) {
  return static_cast<int16_t>(FloorDiv4(static_cast<int32_t>(h) * s.RowUnit + 2));
}

void DrawDesignLine(Screen& s, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  const Point a = DesignPoint(s, x0, y0);
  const Point b = DesignPoint(s, x1, y1);
  s.DrawLine(a.x, a.y, b.x, b.y);
}

void InvertDesignBox(Screen& s, int16_t x, int16_t y, int16_t width, int16_t h) {
  const Point at = DesignPoint(s, x, y);
  s.CurrentColour = 7;
  s.WriteMode = kXor;
  s.FillBox(at.x, at.y, width, DesignHeight(s, h));
  s.WriteMode = kReplace;
}

void DrawGauge(Screen& s) {
  for (const DesignBox& b : kGaugeOutline) InvertDesignBox(s, b.x, b.y, b.width, b.h);
  // The ticks take the colour the boxes left (7), drawn in replace mode: every 10 design rows a
  // long tick, in between a short one, left of the tube and right of it.
  for (int16_t y = 15; y <= 110; y = static_cast<int16_t>(y + 5)) {
    const bool major = y % 10 == 0;
    DrawDesignLine(s, major ? 80 : 90, y, 99, y);
    DrawDesignLine(s, 151, y, major ? 170 : 160, y);
  }
  for (const DesignBox& b : kGaugeBase) InvertDesignBox(s, b.x, b.y, b.width, b.h);
  const Point label = DesignPoint(s, 42, 5);
  DrawText(s, "mmHG&", label.x, label.y);
  s.CurrentColour = 7;
  s.WriteMode = kXor;
  s.FillBox(label.x, label.y, 32, 14);
  s.WriteMode = kReplace;
}

}  // namespace tvx
