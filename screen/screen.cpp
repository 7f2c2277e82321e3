// The display mode, the drawing state and the drawing operations of lines, frames, boxes,
// pixels and bitmaps.
#include "screen/screen.h"

#include <algorithm>

#include "screen/display_driver.h"
#include "screen/edge_table.h"
#include "screen/line_walk.h"

namespace tvx {

// Binding the VGA driver here means driver_ is never null: SetDisplayMode replaces it only with a
// driver that was really made, so the other methods use it unchecked.
Screen::Screen(platform::Host& host)
    : fb_(host.screen()), console_(host), driver_(MakeDisplayDriver(kVga)), edges_(std::make_unique<EdgeTable>()) {
  // Until start-up sets the mode, the state and layout are those of VGA; nothing is drawn
  // while no graphics mode is on the screen.
  Layout = driver_->info().layout;
}

Screen::~Screen() = default;

const DisplayModeInfo& Screen::modeInfo() const { return driver_->info(); }

bool Screen::twoColour() const { return driver_->info().palette == PaletteKind::TwoColour; }

// An index no adapter has leaves driver, mode and drawing state as they were.
void Screen::SetDisplayMode(uint8_t mode) {
  auto driver = MakeDisplayDriver(mode);
  if (!driver) return;  // start-up accepts only the digits of the adapters' catalogue
  driver_ = std::move(driver);
  const DisplayModeInfo& info = driver_->info();
  DisplayMode = mode;
  driver_->EnterGraphicsMode(fb_);
  // Clip edges are inclusive, hence the - 1: VGA gives 0 .. 639 and 0 .. 479.
  ScreenRect = ClipRect{0, static_cast<int16_t>(info.width - 1), 0, static_cast<int16_t>(info.height - 1)};
  RowUnit = info.rowUnit;
  BackgroundColour = info.background;
  Layout = info.layout;
  Touch();
}

// ScreenRect cut down to the framebuffer, since pixel writes check no bounds themselves. A
// framebuffer of width 0 gives right = -1, left of any left edge, so nothing is painted.
ClipRect Screen::Clip() const {
  const platform::Framebuffer& fb = fb_;
  ClipRect c = ScreenRect;
  c.left = std::max<int16_t>(c.left, 0);
  c.top = std::max<int16_t>(c.top, 0);
  c.right = static_cast<int16_t>(std::min<int>(c.right, fb.width() - 1));
  c.bottom = static_cast<int16_t>(std::min<int>(c.bottom, fb.height() - 1));
  return c;
}

// Overwrites the caller's colour: on a two-colour adapter 7 becomes 0xFF and stays so after the
// drawing. Folding again changes nothing.
void Screen::FoldColour() { CurrentColour = driver_->FoldColour(CurrentColour); }

uint8_t Screen::Ink() const { return driver_->Ink(CurrentColour); }

// Like PaintLine, leaves folding and Touch() to the caller, so DrawBezier can paint all its steps
// and touch once.
void Screen::PaintPixel(int32_t x, int32_t y, uint8_t ink, uint8_t writeMode) {
  const ClipRect c = Clip();
  if (x < c.left || x > c.right || y < c.top || y > c.bottom) return;
  DisplayDriver::SetPixel(fb_, x, y, ink, writeMode);
}

void Screen::PaintLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t ink, uint8_t writeMode,
                       uint8_t style) {
  // Ordering before clipping makes the pixels and the style's phase independent of the direction
  // the caller passes.
  OrderForWalk(x0, y0, x1, y1);
  const ClipRect c = Clip();
  if (!ClipSegment(c, x0, y0, x1, y1)) return;
  // The style counts from the first pixel that is on the screen.
  platform::Framebuffer& fb = fb_;
  WalkLine(x0, y0, x1, y1, [&](int32_t x, int32_t y, int32_t k) {
    // Bit 7 of the style belongs to pixel 0 and the pattern repeats every 8 pixels: 0xF0 paints
    // four and skips four.
    if ((style & (0x80u >> (k & 7))) != 0) DisplayDriver::SetPixel(fb, x, y, ink, writeMode);
  });
}

void Screen::DrawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  FoldColour();
  PaintLine(x0, y0, x1, y1, Ink(), WriteMode, LineStyle);
  Touch();
}

// Width and height count the border: x = 10 with width 5 ends at 14. Each corner lies on two
// lines, so XOR with a solid style paints it twice and restores it.
void Screen::DrawFrame(int16_t x, int16_t y, int16_t width, int16_t height) {
  const auto right = static_cast<int16_t>(x + width - 1);
  const auto bottom = static_cast<int16_t>(y + height - 1);
  DrawLine(x, y, x, bottom);
  DrawLine(x, bottom, right, bottom);
  DrawLine(right, y, right, bottom);
  DrawLine(x, y, right, y);
}

void Screen::FillBox(int16_t x, int16_t y, int16_t width, int16_t height) {
  FoldColour();
  const ClipRect c = Clip();
  const int32_t x0 = std::max<int32_t>(x, c.left);
  // Summed in 32 bits so that a box near 32767 cannot wrap; a width of 0 gives x1 < x0 and paints
  // nothing.
  const int32_t x1 = std::min<int32_t>(int32_t{x} + width - 1, c.right);
  const int32_t y0 = std::max<int32_t>(y, c.top);
  const int32_t y1 = std::min<int32_t>(int32_t{y} + height - 1, c.bottom);
  if (x0 > x1 || y0 > y1) return;
  const uint8_t ink = Ink();
  for (int32_t row = y0; row <= y1; ++row)
    DisplayDriver::FillSpan(fb_, row, x0, x1, ink, WriteMode);
  Touch();
}

void Screen::SetPixel(int16_t x, int16_t y) {
  FoldColour();
  PaintPixel(x, y, Ink(), WriteMode);
  Touch();
}

void Screen::DrawBitmap(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* bitmap) {
  FoldColour();
  if (bitmap == nullptr || width <= 0 || height <= 0) return;
  const ClipRect c = Clip();
  const uint8_t ink = Ink();
  // Rows are padded to whole bytes: width 10 takes 2 bytes, and column 9 is bit 0x40 of the
  // second.
  const int bytesPerRow = (width + 7) / 8;
  platform::Framebuffer& fb = fb_;
  for (int row = 0; row < height; ++row) {
    const int32_t py = int32_t{y} + row;
    if (py < c.top || py > c.bottom) continue;
    const uint8_t* bits = bitmap + static_cast<ptrdiff_t>(row) * bytesPerRow;
    for (int col = 0; col < width; ++col) {
      // Clear bits leave the screen as it is, even in replace mode.
      if ((bits[col >> 3] & (0x80u >> (col & 7))) == 0) continue;
      const int32_t px = int32_t{x} + col;
      if (px < c.left || px > c.right) continue;
      DisplayDriver::SetPixel(fb, px, py, ink, WriteMode);
    }
  }
  Touch();
}

}  // namespace tvx
