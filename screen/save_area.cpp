// Saving and restoring screen rectangles in the saved-area layout: rows of bytes aligned to
// the area (bit 7 of a row's first byte is its left pixel), one plane on the two-colour
// adapters, four planes one after another on EGA and VGA. The printing reads this layout too.
#include <algorithm>

#include "screen/display_driver.h"
#include "screen/screen.h"

namespace tvx {

namespace {

struct SavedArea {
  int32_t x0, x1, y0, y1;
  size_t bytesPerRow;
  size_t rows;
  size_t size(int planes) const { return bytesPerRow * rows * static_cast<size_t>(planes); }
};

// The area x .. x + width, y .. y + height (one pixel wider and higher than passed), clipped.
bool AreaOf(const ClipRect& c, int16_t x, int16_t y, int16_t width, int16_t height, SavedArea* a) {
  a->x0 = std::max<int32_t>(x, c.left);
  a->x1 = std::min<int32_t>(int32_t{x} + width, c.right);
  a->y0 = std::max<int32_t>(y, c.top);
  a->y1 = std::min<int32_t>(int32_t{y} + height, c.bottom);
  if (a->x0 > a->x1 || a->y0 > a->y1) return false;
  a->bytesPerRow = static_cast<size_t>((a->x1 - a->x0) / 8) + 1;
  a->rows = static_cast<size_t>(a->y1 - a->y0) + 1;
  return true;
}

}  // namespace

size_t Screen::SaveScreenArea(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* buffer,
                              size_t capacity) {
  const ClipRect c = Clip();
  SavedArea a;
  if (buffer == nullptr || !AreaOf(c, x, y, width, height, &a)) return 0;
  const int planes = driver_->info().planes;
  const size_t size = a.size(planes);
  if (size > capacity) return 0;
  const platform::Framebuffer& fb = fb_;
  uint8_t* out = buffer;
  for (int plane = 0; plane < planes; ++plane) {
    for (int32_t row = a.y0; row <= a.y1; ++row) {
      const uint8_t* pixels = fb.pixels() + static_cast<size_t>(row) * static_cast<size_t>(fb.width());
      for (size_t b = 0; b < a.bytesPerRow; ++b) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          // Bits past the area's right edge keep the pixels that follow it on the screen.
          const int32_t px = a.x0 + static_cast<int32_t>(b) * 8 + bit;
          if (px < fb.width() && driver_->PlaneBit(pixels[px], plane))
            byte |= static_cast<uint8_t>(0x80 >> bit);
        }
        *out++ = byte;
      }
    }
  }
  return size;
}

void Screen::RestoreScreenArea(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
  const ClipRect c = Clip();
  SavedArea a;
  if (buffer == nullptr || !AreaOf(c, x, y, width, height, &a)) return;
  const int planes = driver_->info().planes;
  const size_t planeSize = a.bytesPerRow * a.rows;
  platform::Framebuffer& fb = fb_;
  // Only the pixels x0 .. x1 are written, so the pixels beside the area survive.
  for (int32_t row = a.y0; row <= a.y1; ++row) {
    const size_t rowOffset = static_cast<size_t>(row - a.y0) * a.bytesPerRow;
    uint8_t* pixels = fb.pixels() + static_cast<size_t>(row) * static_cast<size_t>(fb.width());
    for (int32_t px = a.x0; px <= a.x1; ++px) {
      const size_t byte = rowOffset + static_cast<size_t>((px - a.x0) >> 3);
      const auto mask = static_cast<uint8_t>(0x80 >> ((px - a.x0) & 7));
      uint8_t planeBits = 0;
      for (int plane = 0; plane < planes; ++plane) {
        if ((buffer[static_cast<size_t>(plane) * planeSize + byte] & mask) != 0) {
          planeBits |= static_cast<uint8_t>(1 << plane);
        }
      }
      pixels[px] = driver_->PixelFromPlanes(planeBits);
    }
  }
  Touch();
}

}  // namespace tvx
