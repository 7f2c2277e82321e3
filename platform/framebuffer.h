#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvx::platform {

// The picture of a graphics mode: one byte per pixel holding its colour number (0-15 on the
// 16-colour modes; 0 dark or 15 lit on the two-colour modes). The screen layer writes it, the
// front end shows it, snapshots save it.
class Framebuffer {
 public:
  void SetMode(int width, int height, bool twoColour);
  void Clear();
  int width() const { return width_; }
  int height() const { return height_; }
  bool twoColour() const { return twoColour_; }
  bool active() const { return width_ > 0; }
  uint8_t* pixels() { return pixels_.data(); }
  const uint8_t* pixels() const { return pixels_.data(); }
  uint8_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  uint8_t& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Counts changes so a front end presents only when something was drawn.
  void Touch() { ++generation_; }
  uint64_t generation() const { return generation_; }

 private:
  int width_ = 0;
  int height_ = 0;
  bool twoColour_ = false;
  uint64_t generation_ = 0;
  std::vector<uint8_t> pixels_;
};

// The default EGA/VGA palette as 0xRRGGBB.
inline constexpr uint32_t kDefaultPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace tvx::platform
