/*
 * Resizing and clearing both zero the pixels and raise the generation count, so a blanked picture
 * counts as a change.
 */
#include "platform/framebuffer.h"

#include <algorithm>

namespace tvx::platform {

void Framebuffer::SetMode(int width, int height, bool twoColour) {
  width_ = width;
  height_ = height;
  twoColour_ = twoColour;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  Touch();
}

void Framebuffer::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  Touch();
}

}  // namespace tvx::platform
