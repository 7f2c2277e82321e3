/*
 * Draws the cuff and pump pictures from constant tables of lines, Bezier curves and filled
 * contours. The table points are in design units and pass through DesignPoint, which places them
 * from s.PanelOrigin, so the caller sets that first. Contours are gathered as polygon edges in the
 * Screen and filled in a separate step. The two large pictures also show an instruction, block
 * until a key comes and then replace the instruction with a label.
 */
#include "measure/pictures.h"

#include <span>

#include "screen/design.h"
#include "screen/widgets.h"

namespace tvx {
namespace {

struct DesignPt {
  int16_t x, y;
};
struct DesignSegment {
  DesignPt a, b;
};
// A cubic Bezier from p1 to p4, with p2 and p3 as its control points. Many entries give both
// control points the same place, which draws the curve towards that one point.
struct DesignCurve {
  DesignPt p1, p2, p3, p4;
};
// An edge of a filled contour: a straight edge from p1 to p2, or a Bezier through all four.
struct DesignEdge {
  bool curve;
  DesignPt p1, p2, p3, p4;
};
// The last two points stay zero; AddContour does not read them when curve is false.
constexpr DesignEdge Straight(DesignPt a, DesignPt b) { return {false, a, b, {}, {}}; }
constexpr DesignEdge Curved(DesignPt a, DesignPt b, DesignPt c, DesignPt d) { return {true, a, b, c, d}; }

// A small picture's frame is 40 design rows high; the large cuff's too.
constexpr int16_t kPictureRows = 40;
// The widths go to DrawPanel and ClearArea as they stand, while the height is converted by
// PictureHeight. The largest x in the tables is 72 for the small pictures and 152 for the large
// ones.
constexpr int16_t kSmallWidth = 80;
constexpr int16_t kLargeWidth = 160;

// ---- The small cuff ----
constexpr DesignSegment kSmallCuffLines[] = {{{34, 5}, {40, 3}}, {{40, 3}, {70, 12}}, {{70, 12}, {64, 15}}};
// Each edge starts where the one before it ended, and the last returns to the start: (14,15),
// (34,5), (64,15), (50,27), (14,15). A moved corner has to change in both edges that meet there.
constexpr DesignEdge kSmallCuffShape[] = {
    Curved({14, 15}, {12, 9}, {12, 9}, {34, 5}),
    Straight({34, 5}, {64, 15}),
    Curved({64, 15}, {46, 17}, {46, 17}, {50, 27}),
    Straight({50, 27}, {14, 15}),
};
constexpr DesignCurve kSmallCuffCurves[] = {
    {{64, 15}, {64, 22}, {64, 22}, {50, 27}},
    {{50, 27}, {70, 25}, {60, 30}, {50, 30}},
    {{50, 30}, {40, 30}, {20, 25}, {10, 30}},
};

// ---- The small pump ----
constexpr DesignSegment kSmallPumpLines[] = {
    {{8, 5}, {17, 5}},   {{17, 5}, {17, 7}},  {{17, 7}, {8, 7}},    {{8, 7}, {8, 5}},    {{11, 7}, {11, 14}},
    {{14, 7}, {14, 14}}, {{3, 14}, {22, 14}}, {{22, 14}, {22, 16}}, {{22, 16}, {3, 16}}, {{3, 16}, {3, 14}},
};
// The bulb: both halves start at its left end, as drawn; the contour's closing edge joins them.
constexpr DesignEdge kSmallPumpShape[] = {
    Curved({22, 15}, {22, 5}, {72, 5}, {72, 15}),
    Curved({22, 15}, {22, 25}, {72, 25}, {72, 15}),
};

// ---- The large cuff ----
constexpr DesignSegment kCuffStepLines[] = {
    {{16, 22}, {34, 27}}, {{80, 22}, {112, 22}}, {{80, 32}, {118, 27}},
    {{44, 16}, {44, 14}}, {{44, 14}, {62, 20}},  {{62, 20}, {62, 22}},
};
// Some outlines run on between this table and kCuffStepLines: the first curve ends at (80,22), the
// line from there ends at (112,22), and the third curve starts at that point. Shared ends must be
// changed in both tables.
constexpr DesignCurve kCuffStepCurves[] = {
    {{60, 23}, {70, 23}, {70, 23}, {80, 22}},     {{52, 32}, {70, 34}, {70, 34}, {80, 32}},
    {{112, 22}, {114, 17}, {114, 17}, {126, 15}}, {{126, 15}, {124, 18}, {124, 18}, {120, 20}},
    {{120, 20}, {122, 22}, {122, 22}, {118, 23}}, {{134, 13}, {132, 18}, {132, 18}, {122, 18}},
    {{134, 13}, {152, 26}, {144, 27}, {118, 27}}, {{54, 30}, {80, 44}, {112, 27}, {136, 37}},
    {{16, 9}, {32, 12}, {32, 12}, {44, 17}},
};
constexpr DesignEdge kCuffStepShape[] = {
    Straight({44, 16}, {62, 22}),
    Curved({62, 22}, {62, 29}, {62, 29}, {56, 33}),
    Straight({56, 33}, {34, 28}),
    Curved({34, 28}, {44, 24}, {44, 24}, {44, 16}),
};

// ---- The large pump ----
constexpr DesignSegment kPumpStepLines[] = {
    {{13, 10}, {31, 10}}, {{31, 10}, {31, 12}}, {{31, 12}, {13, 12}}, {{13, 12}, {13, 10}},
    {{20, 12}, {20, 19}}, {{25, 12}, {25, 19}}, {{8, 19}, {46, 19}},  {{46, 19}, {46, 21}},
    {{46, 21}, {8, 21}},  {{8, 21}, {8, 19}},
};
// Both halves run from (46,20) to (145,20), one above and one below that row, so they enclose the
// bulb between them.
constexpr DesignEdge kPumpStepBulb[] = {
    Curved({46, 20}, {46, 10}, {145, 10}, {145, 20}),
    Curved({46, 20}, {46, 30}, {140, 30}, {145, 20}),
};
// A triangle that closes on its own first point, (33,8), where the curve of kPumpStepCurves also
// ends.
constexpr DesignEdge kPumpStepValve[] = {
    Straight({33, 8}, {31, 7}),
    Straight({31, 7}, {36, 7}),
    Straight({36, 7}, {33, 8}),
};
constexpr DesignCurve kPumpStepCurves[] = {{{11, 8}, {6, 3}, {38, 3}, {33, 8}}};

Point At(const Screen& s, DesignPt d) { return DesignPoint(s, d.x, d.y); }

void DrawLines(Screen& s, std::span<const DesignSegment> lines) {
  for (const DesignSegment& l : lines) DrawDesignLine(s, l.a.x, l.a.y, l.b.x, l.b.y);
}

void DrawCurves(Screen& s, std::span<const DesignCurve> curves) {
  // DrawBezier is given no colour, so the current one is set here; it remains 15 after the call.
  s.CurrentColour = 15;
  for (const DesignCurve& c : curves) s.DrawBezier(At(s, c.p1), At(s, c.p2), At(s, c.p3), At(s, c.p4));
}

// Adds one closed contour and leaves the filling to the caller, so that ShowPumpStep can gather
// two contours before a single fill.
void AddContour(Screen& s, std::span<const DesignEdge> edges) {
  s.BeginPolygon();
  for (const DesignEdge& e : edges) {
    if (e.curve) {
      s.AddBezierEdges(At(s, e.p1), At(s, e.p2), At(s, e.p3), At(s, e.p4));
    } else {
      const Point a = At(s, e.p1);
      const Point b = At(s, e.p2);
      s.AddPolygonEdge(a.x, a.y, b.x, b.y);
    }
  }
  s.ClosePolygon();
}

void FillShape(Screen& s, std::span<const DesignEdge> edges) {
  AddContour(s, edges);
  s.FillPolygon();
}

int16_t PictureHeight(const Screen& s) { return DesignHeight(s, kPictureRows); }

// The panel of a small picture, 10 pixels above PanelOrigin, with its caption on the top line.
void DrawSmallFrame(Screen& s, std::string_view caption) {
  // ClearSmallPicture uses the same offset of 10 and the same size. If only one of them changed,
  // part of the panel would stay on the screen after a clear.
  const auto top = static_cast<int16_t>(s.PanelOrigin.y - 10);
  DrawPanel(s, s.PanelOrigin.x, top, kSmallWidth, PictureHeight(s));
  DrawText(s, caption, s.PanelOrigin.x, top);
}

}  // namespace

void ClearSmallPicture(Screen& s) {
  ClearArea(s, s.PanelOrigin.x, static_cast<int16_t>(s.PanelOrigin.y - 10), kSmallWidth, PictureHeight(s));
}

void DrawSmallCuff(Screen& s) {
  DrawSmallFrame(s, "INVOLUCRO&");
  DrawLines(s, kSmallCuffLines);
  FillShape(s, kSmallCuffShape);
  DrawCurves(s, kSmallCuffCurves);
}

void DrawSmallPump(Screen& s) {
  DrawSmallFrame(s, "  POMPA  &");
  DrawLines(s, kSmallPumpLines);
  FillShape(s, kSmallPumpShape);
}

// The panel and the drawing follow PanelOrigin, but the caption's x is fixed at 321, which is 41
// pixels into a panel at x 280. StartMeasurement sets that x; with another one the caption would
// stand apart from its picture.
void ShowCuffStep(Screen& s) {
  const int16_t ox = s.PanelOrigin.x;
  const int16_t oy = s.PanelOrigin.y;
  DrawPanel(s, ox, oy, kLargeWidth, PictureHeight(s));
  DrawLines(s, kCuffStepLines);
  DrawCurves(s, kCuffStepCurves);
  FillShape(s, kCuffStepShape);
  const auto captionY = static_cast<int16_t>(oy + 1);
  DrawText(s, "Involucro sul &", 321, captionY);
  // The key is dropped, so Esc goes on like any other key. StartMeasurement looks for a closed
  // window only after both steps.
  s.console().WaitKey();
  // Clears x 321 to 434, short of the panel's last column at 439, so the right border stays whole.
  ClearArea(s, 321, captionY, 114, 14);
  DrawText(s, " INVOLUCRO    &", 321, captionY);
}

void ShowPumpStep(Screen& s) {
  const int16_t ox = s.PanelOrigin.x;
  const int16_t oy = s.PanelOrigin.y;
  // Unlike the large cuff, this panel starts 10 pixels above PanelOrigin, as the small ones do.
  // The caption at oy - 9 is therefore again one pixel below the panel's top.
  DrawPanel(s, ox, static_cast<int16_t>(oy - 10), kLargeWidth, PictureHeight(s));
  DrawLines(s, kPumpStepLines);
  // The bulb and the valve are filled together as one shape of two contours.
  AddContour(s, kPumpStepBulb);
  AddContour(s, kPumpStepValve);
  s.FillPolygon();
  DrawCurves(s, kPumpStepCurves);
  const auto captionY = static_cast<int16_t>(oy - 9);
  DrawText(s, "Chiudi la valvola&", 281, captionY);
  s.CurrentColour = 15;
  // The character's x is fixed as well, 43 pixels into a panel at x 280; only its row follows
  // PanelOrigin.
  DrawChar(s, 0x63, 323, static_cast<int16_t>(oy + 7));
  s.console().WaitKey();
  ClearArea(s, 281, captionY, 154, 14);
  // The picture and its label stay on the screen on return; the caller clears only its own prompt
  // lines.
  DrawText(s, "      POMPA        &", 281, captionY);
}

}  // namespace tvx
