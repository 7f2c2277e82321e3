// Stand-ins until the drawing operations land.
#include "screen/display_driver.h"
#include "screen/edit_field.h"
#include "screen/screen.h"
#include "screen/widgets.h"

namespace tvx {

// Setting the display mode fixes the framebuffer size, clip rectangle, row unit and background
// colour that drawing code reads. The drawing operations leave the pixels as they are, and
// SaveScreenArea returns 0.
struct Screen::EdgeTable {};

Screen::Screen(platform::Host& host) : host_(host) {}
Screen::~Screen() = default;

// Depends on the order of the mode numbers: Hercules and CGA come below kEga.
bool Screen::twoColour() const { return DisplayMode < kEga; }

// The mode indexes all three tables directly, so it must be 0 to 3.
void Screen::SetDisplayMode(uint8_t mode) {
  static constexpr int kW[] = {720, 640, 640, 640};
  static constexpr int kH[] = {348, 200, 350, 480};
  static constexpr uint8_t kRow[] = {8, 5, 8, 12};
  DisplayMode = mode;
  host_.screen().SetMode(kW[mode], kH[mode], mode < kEga);
  // The edges are inclusive: 720 by 348 gives a right edge of 719 and a bottom of 347.
  ScreenRect = ClipRect{0, static_cast<int16_t>(kW[mode] - 1), 0, static_cast<int16_t>(kH[mode] - 1)};
  RowUnit = kRow[mode];
  BackgroundColour = mode < kEga ? 0 : 9;
}

void Screen::DrawLine(int16_t, int16_t, int16_t, int16_t) {}
void Screen::DrawFrame(int16_t, int16_t, int16_t, int16_t) {}
void Screen::FillBox(int16_t, int16_t, int16_t, int16_t) {}
void Screen::SetPixel(int16_t, int16_t) {}
void Screen::BeginPolygon() {}
void Screen::AddPolygonEdge(int16_t, int16_t, int16_t, int16_t) {}
void Screen::ClosePolygon() {}
void Screen::FillPolygon() {}
void Screen::DrawBezier(Point, Point, Point, Point) {}
void Screen::AddBezierEdges(Point, Point, Point, Point) {}
size_t Screen::SaveScreenArea(int16_t, int16_t, int16_t, int16_t, uint8_t*, size_t) { return 0; }
void Screen::RestoreScreenArea(int16_t, int16_t, int16_t, int16_t, const uint8_t*) {}
void Screen::DrawBitmap(int16_t, int16_t, int16_t, int16_t, const uint8_t*) {}

}  // namespace tvx
