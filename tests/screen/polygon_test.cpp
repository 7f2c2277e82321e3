// Filled shapes through the edge table, and Bezier curves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screen/screen_fixture.h"

namespace tvx::testing {
namespace {

class PolygonTest : public ScreenTest {
 protected:
  // One contour through the points (closed by ClosePolygon).
  void Contour(const std::vector<Point>& pts) {
    s().BeginPolygon();
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      s().AddPolygonEdge(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    s().ClosePolygon();
  }
  void Square(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    Contour({{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}});
  }
  // Lit pixels of row y as first..last, or "" when the row is not one span.
  std::string Span(int y) {
    int first = -1, last = -1;
    for (int x = 0; x < fb().width(); ++x) {
      if (At(x, y) == 0) continue;
      if (first < 0)
        first = x;
      else if (last != x - 1)
        return "";
      last = x;
    }
    return first < 0 ? "none" : std::to_string(first) + ".." + std::to_string(last);
  }
};

TEST_F(PolygonTest, SquareIsFilledSolidInColour15WhateverTheDrawingState) {
  s().CurrentColour = 0;
  s().WriteMode = kXor;
  s().LineStyle = 0x80;
  Square(10, 10, 20, 18);
  s().FillPolygon();
  for (int y = 10; y <= 18; ++y) EXPECT_EQ(Span(y), "10..20") << y;
  EXPECT_EQ(At(15, 14), 15);
  EXPECT_EQ(Span(9), "none");
  EXPECT_EQ(Span(19), "none");
  EXPECT_EQ(s().CurrentColour, 0);
  EXPECT_EQ(s().WriteMode, kXor);
  EXPECT_EQ(s().LineStyle, 0x80);
}

TEST_F(PolygonTest, CrossingsOfASteepEdgeAreThePixelsItsOutlinePaints) {
  // The right edge runs up from (12, 14) to (10, 6). Its crossings are the pixels of the walk
  // from its left end, (10, 6); walked from its start point instead they would lie one pixel
  // further right on rows 8 and 12.
  Contour({{2, 14}, {12, 14}, {10, 6}, {2, 14}});
  s().FillPolygon();
  const char* expected[] = {"10..10", "9..10", "8..10", "7..11", "6..11", "5..11", "4..11", "3..12", "2..12"};
  for (int y = 6; y <= 14; ++y) EXPECT_EQ(Span(y), expected[y - 6]) << "row " << y;
}

TEST_F(PolygonTest, HorizontalEdgesKeepTheDirectionAndSetTheFirstPoint) {
  // Down, across, down: the across edge leaves the direction "down", so the start of the second
  // down edge (14, 6) is a crossing and row 6 is filled from 2 to 14.
  Contour({{10, 2}, {10, 6}, {14, 6}, {14, 10}, {2, 10}, {2, 2}});
  s().FillPolygon();
  for (int y = 2; y <= 5; ++y) EXPECT_EQ(Span(y), "2..10") << y;
  for (int y = 6; y <= 10; ++y) EXPECT_EQ(Span(y), "2..14") << y;

  // A contour that starts with a horizontal edge closes back to that edge's start: a
  // rectangle, not a triangle to the first sloping edge's start.
  Paint(0);
  s().BeginPolygon();
  s().AddPolygonEdge(30, 2, 40, 2);
  s().AddPolygonEdge(40, 2, 40, 8);
  s().AddPolygonEdge(40, 8, 30, 8);
  s().ClosePolygon();
  s().FillPolygon();
  for (int y = 2; y <= 8; ++y) EXPECT_EQ(Span(y), "30..40") << y;
}

TEST_F(PolygonTest, InnerContourCutsAHole) {
  Square(0, 0, 30, 30);
  Square(10, 10, 20, 20);
  s().FillPolygon();
  EXPECT_EQ(Row(15, 0, 30), "###########.........###########");
  EXPECT_EQ(Span(5), "0..30");
  EXPECT_EQ(Row(10, 0, 30), std::string(31, '#'));
}

TEST_F(PolygonTest, MoreThanEightCrossingsKeepTheEightLeftmost) {
  // Five squares as one shape cross rows 11-19 ten times; the two rightmost crossings are
  // dropped, so the fifth square keeps only its outline there, in whatever order the squares
  // come.
  for (bool rightToLeft : {false, true}) {
    Paint(0);
    for (int i = 0; i < 5; ++i) {
      const int k = rightToLeft ? 4 - i : i;
      Square(static_cast<int16_t>(10 + 20 * k), 10, static_cast<int16_t>(20 + 20 * k), 20);
    }
    s().FillPolygon();
    SCOPED_TRACE(rightToLeft);
    EXPECT_EQ(Row(15, 10, 100),
              "###########.........###########.........###########.........###########.........#.........#");
    EXPECT_EQ(Row(20, 90, 100), "###########");
  }
}

TEST_F(PolygonTest, FillEmptiesTheTable) {
  Square(10, 10, 20, 20);
  s().FillPolygon();
  Paint(0);
  s().FillPolygon();  // nothing left to fill
  EXPECT_EQ(CountNonZero(), 0);
  Square(50, 50, 52, 52);  // a new shape after a fill starts afresh
  s().FillPolygon();
  EXPECT_EQ(CountNonZero(), 9);
}

TEST_F(PolygonTest, ShapesBeyondTheScreenAreClipped) {
  Square(-20, 470, 10, 500);
  s().FillPolygon();
  EXPECT_EQ(Span(475), "0..10");
  EXPECT_EQ(Span(479), "0..10");
  EXPECT_EQ(Span(469), "none");
}

TEST_F(PolygonTest, BezierOfFourEqualPointsIsOnePixel) {
  s().CurrentColour = 15;
  s().DrawBezier({100, 100}, {100, 100}, {100, 100}, {100, 100});
  EXPECT_EQ(CountNonZero(), 1);
  EXPECT_EQ(At(100, 100), 15);
}

TEST_F(PolygonTest, BezierPointsRoundHalvesUpwards) {
  // Point 16 lies at x = 99.5, y = 104: halves upwards put it at (100, 104); truncation would
  // put it at (99, 104).
  s().CurrentColour = 15;
  s().DrawBezier({100, 100}, {100, 100}, {100, 100}, {96, 132});
  EXPECT_EQ(At(100, 104), 15);
  EXPECT_EQ(At(99, 104), 0);
  EXPECT_EQ(At(96, 132), 15);   // the last point
  EXPECT_EQ(At(100, 100), 15);  // the first point
}

TEST_F(PolygonTest, BezierInXorSetsEachStartingPixelOnceMore) {
  Paint(9);
  const auto before = Pixels();
  s().CurrentColour = 7;
  s().WriteMode = kXor;
  s().DrawBezier({100, 100}, {200, 50}, {250, 300}, {300, 200});
  // The first point is toggled by the first step's line and its extra pixel, then by the second
  // step's line and extra pixel: it ends as it was.
  EXPECT_EQ(At(100, 100), 9);
  EXPECT_NE(Pixels(), before);
  s().DrawBezier({100, 100}, {200, 50}, {250, 300}, {300, 200});
  EXPECT_EQ(Pixels(), before);
  s().WriteMode = kReplace;
  s().DrawBezier({100, 100}, {200, 50}, {250, 300}, {300, 200});
  EXPECT_EQ(At(100, 100), 7);
  EXPECT_EQ(At(300, 200), 7);
}

TEST_F(PolygonTest, BezierEdgesBoundAFilledShape) {
  s().BeginPolygon();
  s().AddBezierEdges({100, 100}, {160, 100}, {160, 160}, {100, 160});
  s().ClosePolygon();  // the straight edge back from (100, 160) to (100, 100)
  s().FillPolygon();
  EXPECT_EQ(Span(130), "100..145");
  EXPECT_EQ(At(100, 130), 15);
  EXPECT_EQ(At(120, 110), 15);
  EXPECT_EQ(At(99, 130), 0);
}

}  // namespace
}  // namespace tvx::testing
