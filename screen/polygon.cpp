// Filled shapes through the edge table, and cubic Bezier curves.
#include <algorithm>
#include <array>

#include "screen/display_driver.h"
#include "screen/edge_table.h"
#include "screen/line_walk.h"
#include "screen/screen.h"

namespace tvx {

namespace {

// The fill pattern is every bit set in all planes: colour 15, replacing the screen.
constexpr uint8_t kPatternInk = 15;

using Direction = EdgeDirection;

}  // namespace

void Screen::BeginPolygon() {
  EdgeTable& t = *edges_;
  t.lastDirection = Direction::None;
  t.firstDirection = Direction::None;
  t.edgeAdded = false;
  if (!t.inUse) {
    t.smallestY = ScreenRect.bottom;
    t.largestY = ScreenRect.top;
    t.inUse = true;
  }
}

void Screen::RecordCrossing(int32_t x, int32_t y) {
  const ClipRect c = Clip();
  if (y < c.top || y > c.bottom || y >= EdgeTable::kLines) return;
  auto& line = edges_->slots[static_cast<size_t>(y)];
  const auto value = static_cast<int16_t>(x);
  // The slots stay sorted; with all eight full the largest of the nine is dropped.
  if (value >= line[EdgeTable::kSlots - 1]) return;
  int i = EdgeTable::kSlots - 1;
  while (i > 0 && line[i - 1] > value) {
    line[i] = line[i - 1];
    --i;
  }
  line[i] = value;
}

void Screen::AddPolygonEdge(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  FoldColour();
  EdgeTable& t = *edges_;
  PaintLine(x0, y0, x1, y1, kPatternInk, kReplace, 0xFF);
  Touch();

  const bool firstEdge = !t.edgeAdded;
  t.edgeAdded = true;
  if (firstEdge) t.firstPoint = Point{x0, y0};
  t.lastPoint = Point{x1, y1};
  t.smallestY = std::min({t.smallestY, y0, y1});
  t.largestY = std::max({t.largestY, y0, y1});
  // A horizontal edge crosses no scan line and leaves the directions alone.
  if (y0 == y1) return;

  const Direction direction = y1 > y0 ? Direction::Down : Direction::Up;
  // The shared vertex of two edges that go on in the same direction counts once.
  if (direction == t.lastDirection) RecordCrossing(x0, y0);
  t.lastDirection = direction;
  if (t.firstDirection == Direction::None) t.firstDirection = direction;

  // One crossing on every scan line strictly between the end rows: the first pixel the line
  // walk paints on that line, walked from the left end, so each crossing is a pixel of the
  // outline. The walk is not clipped: an edge beside the screen still bounds its spans.
  const int32_t low = std::min(y0, y1);
  const int32_t high = std::max(y0, y1);
  int32_t wx0 = x0, wy0 = y0, wx1 = x1, wy1 = y1;
  OrderForWalk(wx0, wy0, wx1, wy1);
  int32_t lastRow = INT32_MIN;
  WalkLine(wx0, wy0, wx1, wy1, [&](int32_t x, int32_t y, int32_t) {
    if (y == lastRow) return;
    lastRow = y;
    if (y > low && y < high) RecordCrossing(x, y);
  });
}

void Screen::ClosePolygon() {
  EdgeTable& t = *edges_;
  if (!t.edgeAdded) return;
  if (t.lastPoint.x != t.firstPoint.x || t.lastPoint.y != t.firstPoint.y) {
    AddPolygonEdge(t.lastPoint.x, t.lastPoint.y, t.firstPoint.x, t.firstPoint.y);
  }
  if (t.firstDirection != Direction::None && t.firstDirection == t.lastDirection) {
    RecordCrossing(t.firstPoint.x, t.firstPoint.y);
  }
}

void Screen::FillPolygon() {
  FoldColour();
  EdgeTable& t = *edges_;
  const ClipRect c = Clip();
  platform::Framebuffer& fb = fb_;
  const int32_t top = std::max<int32_t>(c.top, t.smallestY);
  const int32_t bottom = std::min<int32_t>({c.bottom, t.largestY, EdgeTable::kLines - 1});
  auto span = [&](int32_t y, int32_t a, int32_t b) {
    a = std::max<int32_t>(a, c.left);
    b = std::min<int32_t>(b, c.right);
    if (a <= b) DisplayDriver::FillSpan(fb, y, a, b, kPatternInk, kReplace);
  };
  for (int32_t y = top; y <= bottom; ++y) {
    const auto& line = t.slots[static_cast<size_t>(y)];
    int n = 0;
    while (n < EdgeTable::kSlots && line[n] != EdgeTable::kEmpty) ++n;
    for (int i = 0; i + 1 < n; i += 2) span(y, line[i], line[i + 1]);
    if (n % 2 == 1) span(y, line[n - 1], line[n - 1]);
  }
  t.Empty();
  t.smallestY = INT16_MAX;
  t.largestY = INT16_MIN;
  Touch();
}

namespace {

// Bernstein weights of t = i / 32 scaled by 32,768; A(32) is 32,767 so that it fits 16 bits.
constexpr int32_t WeightA(int i) { return i == 32 ? 32767 : i * i * i; }
constexpr int32_t WeightB(int i) { return 3 * i * i * (32 - i); }

// floor(S / 32768 + 1/2): the nearest integer, halves upwards.
constexpr int16_t BezierCoordinate(int i, int16_t c1, int16_t c2, int16_t c3, int16_t c4) {
  const int32_t s = WeightA(i) * c1 + WeightB(i) * c2 + WeightB(32 - i) * c3 + WeightA(32 - i) * c4;
  return static_cast<int16_t>((s + 16384) >> 15);
}

// Point i of the curve, i = 32 (P1) down to 0 (P4).
std::array<Point, 33> BezierPoints(Point p1, Point p2, Point p3, Point p4) {
  std::array<Point, 33> pts{};
  for (int i = 0; i <= 32; ++i) {
    pts[static_cast<size_t>(i)] =
        Point{BezierCoordinate(i, p1.x, p2.x, p3.x, p4.x), BezierCoordinate(i, p1.y, p2.y, p3.y, p4.y)};
  }
  return pts;
}

}  // namespace

void Screen::DrawBezier(Point p1, Point p2, Point p3, Point p4) {
  FoldColour();
  const auto pts = BezierPoints(p1, p2, p3, p4);
  const uint8_t ink = Ink();
  // 33 steps: point 32 to itself, then 32 to 31 and so on down to 0; each step sets its
  // starting pixel once more, without the line style.
  Point from = pts[32];
  for (int i = 32; i >= 0; --i) {
    const Point to = pts[static_cast<size_t>(i)];
    PaintLine(from.x, from.y, to.x, to.y, ink, WriteMode, LineStyle);
    PaintPixel(from.x, from.y, ink, WriteMode);
    from = to;
  }
  Touch();
}

void Screen::AddBezierEdges(Point p1, Point p2, Point p3, Point p4) {
  const auto pts = BezierPoints(p1, p2, p3, p4);
  AddPolygonEdge(pts[32].x, pts[32].y, pts[32].x, pts[32].y);
  for (int i = 31; i >= 0; --i) {
    const Point a = pts[static_cast<size_t>(i) + 1];
    const Point b = pts[static_cast<size_t>(i)];
    AddPolygonEdge(a.x, a.y, b.x, b.y);
  }
}

}  // namespace tvx
