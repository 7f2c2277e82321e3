#pragma once
// The screen layer: display modes, the drawing state and the drawing operations every screen
// of the program is built from. Text and widgets: screen/widgets.h; input fields:
// screen/edit_field.h.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/host.h"
#include "screen/console.h"

namespace tvx {

struct Point {
  int16_t x = 0;
  int16_t y = 0;
};

struct Rect16 {  // x, y, width, height
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
};

struct ClipRect {
  int16_t left = 0;
  int16_t right = 0;
  int16_t top = 0;
  int16_t bottom = 0;
};

struct ScreenLayout {
  Rect16 MainFrameRect;
  Rect16 DialogFrameRect;
  Rect16 TrendFrameRect;
};

enum DisplayModeIndex : uint8_t { kHercules = 0, kCga = 1, kEga = 2, kVga = 3 };

enum WriteModeValue : uint8_t { kReplace = 0, kAnd = 1, kOr = 2, kXor = 3 };

// State of the most recently drawn menu.
struct MenuGeometry {
  int16_t left = 0;
  int16_t top = 0;
  int16_t itemWidth = 0;  // pixels
  int16_t itemChars = 0;  // itemWidth div 8
};

class DisplayDriver;  // one per adapter, chosen by SetDisplayMode (screen/display_driver.h)
struct DisplayModeInfo;

class Screen {
 public:
  explicit Screen(platform::Host& host);
  ~Screen();
  // The keyboard, clock, bell and printer the widgets use (screen/console.h).
  Console& console() { return console_; }

  // ---- Display mode and drawing state ----
  void SetDisplayMode(uint8_t mode);
  uint8_t DisplayMode = kVga;
  uint8_t CurrentColour = 15;
  uint8_t BackgroundColour = 9;
  uint8_t WriteMode = kReplace;
  uint8_t LineStyle = 0xFF;
  uint8_t RowUnit = 12;
  ClipRect ScreenRect{0, 639, 0, 479};
  Point PanelOrigin;
  ScreenLayout Layout;
  bool twoColour() const;
  // The sizes and kind of the adapter in use (screen/display_driver.h).
  const DisplayModeInfo& modeInfo() const;

  // ---- Drawing operations ----
  void DrawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
  void DrawFrame(int16_t x, int16_t y, int16_t width, int16_t height);
  void FillBox(int16_t x, int16_t y, int16_t width, int16_t height);
  void SetPixel(int16_t x, int16_t y);  // one pixel in CurrentColour and WriteMode
  void BeginPolygon();
  void AddPolygonEdge(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
  void ClosePolygon();
  void FillPolygon();
  void DrawBezier(Point p1, Point p2, Point p3, Point p4);
  void AddBezierEdges(Point p1, Point p2, Point p3, Point p4);
  // Saves x..x+width, y..y+height (clipped) in the saved-area layout; returns the bytes used
  // (0 when nothing of the area is on the screen or the buffer is too small).
  size_t SaveScreenArea(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* buffer,
                        size_t capacity);
  void RestoreScreenArea(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer);
  void DrawBitmap(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* bitmap);

  // ---- Text and widgets that keep state here (the rest: screen/widgets.h) ----
  std::array<uint8_t, 32768> SaveUnderBuffer{};
  MenuGeometry Menu;
  int16_t TitleBoxWidth = 0;
  // The field cursor of the line editor: the x of the cell where the next character goes.
  int16_t FieldCursorX = 0;

  // The picture itself (for tests and printing).
  platform::Framebuffer& framebuffer() { return fb_; }

  // Every drawing operation folds CurrentColour first (two-colour adapters: odd lit, even dark)
  // and calls this when it has drawn, so the window repaints.
  void FoldColour();
  void Touch() { fb_.Touch(); }

 private:
  friend class PolygonFiller;
  // ScreenRect within the framebuffer actually present (nothing when no graphics mode is set).
  ClipRect Clip() const;
  uint8_t Ink() const;
  // A line with its own colour, write mode and style (the polygon outline uses the fill
  // pattern's colour 15, replace, solid, whatever the drawing state is).
  void PaintLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t ink, uint8_t writeMode,
                 uint8_t style);
  void PaintPixel(int32_t x, int32_t y, uint8_t ink, uint8_t writeMode);
  void RecordCrossing(int32_t x, int32_t y);

  platform::Framebuffer& fb_;
  Console console_;
  std::unique_ptr<DisplayDriver> driver_;
  struct EdgeTable;
  std::unique_ptr<EdgeTable> edges_;
};

}  // namespace tvx
