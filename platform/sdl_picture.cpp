/*
 * Turns a framebuffer or a text screen into 32-bit pixels, and works out where a picture goes in
 * an output of a given size. Both renderers size the caller's vector themselves and colour pixels
 * through Argb, so one vector can be passed again for each frame. No state is kept between calls.
 */
#include "platform/sdl_picture.h"

namespace tvx::platform {
namespace {

// The mask keeps the index within sixteen colours whatever the byte holds: 0x1F gives colour 15.
constexpr uint32_t Argb(uint8_t colour) { return 0xFF000000u | kDefaultPalette[colour & 0x0F]; }

// The cursor lines of a 14-line character cell as the BIOS sets them at a mode set.
constexpr int kCursorFirstLine = 11;
constexpr int kCursorLastLine = 12;

}  // namespace

PictureRect FitFourByThree(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  // Integer arithmetic on the products keeps the shape exact; the narrower side rules.
  if (static_cast<int64_t>(outputWidth) * 3 >= static_cast<int64_t>(outputHeight) * 4) {
    // 1920 x 1080 comes here (5760 >= 4320): w is 1440 and x is 240, leaving bars left and right.
    const int w = static_cast<int>(static_cast<int64_t>(outputHeight) * 4 / 3);
    return {(outputWidth - w) / 2, 0, w, outputHeight};
  }
  const int h = static_cast<int>(static_cast<int64_t>(outputWidth) * 3 / 4);
  return {0, (outputHeight - h) / 2, outputWidth, h};
}

void RenderFramebuffer(const Framebuffer& fb, std::vector<uint32_t>& out) {
  const size_t n = static_cast<size_t>(fb.width()) * static_cast<size_t>(fb.height());
  out.resize(n);
  const uint8_t* p = fb.pixels();
  for (size_t i = 0; i < n; ++i) out[i] = Argb(p[i]);
}

void RenderTextScreen(const TextScreen& text, const TextModeFont* font, std::vector<uint32_t>& out) {
  out.assign(static_cast<size_t>(kTextPictureWidth) * kTextPictureHeight, Argb(0));
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int col = 0; col < TextScreen::kColumns; ++col) {
      const TextScreen::Cell& cell = text.at(row, col);
      const uint32_t fg = Argb(cell.attr & 0x0F);
      const uint32_t bg = Argb((cell.attr >> 4) & 0x07);
      const bool cursorHere = row == text.cursorRow && col == text.cursorCol;
      for (int line = 0; line < TextModeFont::kHeight; ++line) {
        uint8_t bits = font != nullptr ? font->glyphs[cell.ch][static_cast<size_t>(line)] : 0;
        // The cursor replaces the glyph's row with solid foreground, so it shows without a font
        // too. A cursor position outside the grid matches no cell.
        if (cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0xFF;
        uint32_t* dst = out.data() +
                        static_cast<size_t>(row * TextModeFont::kHeight + line) * kTextPictureWidth +
                        static_cast<size_t>(col) * TextModeFont::kWidth;
        for (int x = 0; x < TextModeFont::kWidth; ++x) dst[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace tvx::platform
