#pragma once
// The raster side of one display adapter, bound once by SetDisplayMode. The program's drawing
// operations (screen/screen.h) reach the adapter only through this interface: the mode's size,
// layout and colours, the colour fold of the two-colour adapters, pixel and span writes in a
// write mode, and the rows of a saved area in the adapter's own plane layout.
//
// The pixel store is the host's framebuffer, one byte per pixel holding the colour number; a
// lit pixel of the two-colour adapters is 15, a dark one 0.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/framebuffer.h"
#include "screen/screen.h"

namespace tvx {

enum class PaletteKind : uint8_t {
  TwoColour,  // an odd colour lit, an even one dark; one plane
  Sixteen,    // the default sixteen-colour palette; four planes
};

struct DisplayModeInfo {
  int16_t width;
  int16_t height;
  uint8_t rowUnit;
  uint8_t background;
  uint8_t planes;  // planes of a saved area: 1 on the two-colour adapters, 4 on EGA and VGA
  ScreenLayout layout;
  PaletteKind palette;
  // The step of the trend screen's pressure labels; 0: ten design units. Set where ten design
  // units are no whole number of pixels.
  int16_t trendLabelStep;
};

// One pixel combined with the screen by the write mode: 0 replace, 1 AND, 2 OR, 3 XOR.
inline uint8_t CombinePixel(uint8_t screen, uint8_t ink, uint8_t writeMode) {
  switch (writeMode & 3) {
    case kReplace:
      return ink;
    case kAnd:
      return static_cast<uint8_t>(screen & ink);
    case kOr:
      return static_cast<uint8_t>(screen | ink);
    default:
      return static_cast<uint8_t>(screen ^ ink);
  }
}

class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;
  virtual const DisplayModeInfo& info() const = 0;

  // Puts the adapter into its graphics mode; the screen is cleared.
  virtual void EnterGraphicsMode(platform::Framebuffer& fb) const = 0;

  // The value CurrentColour takes before a drawing operation paints with it.
  virtual uint8_t FoldColour(uint8_t colour) const = 0;
  // The pixel value a (folded) colour paints.
  virtual uint8_t Ink(uint8_t colour) const = 0;

  // One bit of a saved area's plane for a pixel value, and the pixel value of the bits of all
  // planes (bit p of `planeBits` from plane p).
  virtual bool PlaneBit(uint8_t pixel, int plane) const = 0;
  virtual uint8_t PixelFromPlanes(uint8_t planeBits) const = 0;

  // Raster writes on pixels already clipped to the screen.
  static void SetPixel(platform::Framebuffer& fb, int x, int y, uint8_t ink, uint8_t writeMode) {
    uint8_t& p = fb.at(x, y);
    p = CombinePixel(p, ink, writeMode);
  }
  static void FillSpan(platform::Framebuffer& fb, int y, int x0, int x1, uint8_t ink, uint8_t writeMode);
};

// The adapters the program drives, one row each: a new adapter is a row here and, when its
// pixels work in no way of the existing kinds, a DisplayDriver class of its own.
struct DisplayAdapter {
  uint8_t digit;  // its digit in Measure.cfg
  uint8_t index;  // the display index the digit decodes to (DisplayModeIndex)
  std::string_view name;
  DisplayModeInfo info;
  std::unique_ptr<DisplayDriver> (*makeDriver)(const DisplayModeInfo& info);
};

std::span<const DisplayAdapter> DisplayAdapters();
// Null when no adapter has that index or digit.
const DisplayAdapter* FindDisplayAdapter(uint8_t index);
const DisplayAdapter* DisplayAdapterForDigit(uint8_t digit);

// The driver of a display index; null for an index no adapter has.
std::unique_ptr<DisplayDriver> MakeDisplayDriver(uint8_t mode);

}  // namespace tvx
