#pragma once
#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/sdl_text_font.h"
#include "platform/text_screen.h"

namespace tvx::platform {

// The text mode in the window: 80 x 25 cells of 8 x 14 pixels.
inline constexpr int kTextPictureWidth = TextScreen::kColumns * TextModeFont::kWidth;
inline constexpr int kTextPictureHeight = TextScreen::kRows * TextModeFont::kHeight;

struct PictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// Where the picture goes in an output of the given size: the largest 4:3 rectangle, centred,
// with black bars on the remaining sides. Every mode filled the same 4:3 tube of the original
// monitors, so their pixels are stretched to that shape rather than shown square.
PictureRect FitFourByThree(int outputWidth, int outputHeight);

// The framebuffer as 0xAARRGGBB pixels through the default EGA/VGA palette (the two-colour modes
// hold 0 and 15, so they show black and white).
void RenderFramebuffer(const Framebuffer& fb, std::vector<uint32_t>& out);

// The text screen as 0xAARRGGBB pixels, kTextPictureWidth x kTextPictureHeight: each cell's
// attribute gives the foreground (low four bits) and background (next three) colours; the top
// bit, blinking on the PC, is shown steady. The cursor is the PC's underline in the cell's
// foreground colour. Without a font the cells show their colours only.
void RenderTextScreen(const TextScreen& text, const TextModeFont* font, std::vector<uint32_t>& out);

}  // namespace tvx::platform
