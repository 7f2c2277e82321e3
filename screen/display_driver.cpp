// The adapters' catalogue and the two kinds of driver: two colours in one plane (Hercules, CGA)
// and sixteen colours of the default palette in four planes (EGA, VGA).
#include "screen/display_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tvx {

void DisplayDriver::FillSpan(platform::Framebuffer& fb, int y, int x0, int x1, uint8_t ink,
                             uint8_t writeMode) {
  uint8_t* p = fb.pixels() + static_cast<size_t>(y) * static_cast<size_t>(fb.width()) + x0;
  const size_t n = static_cast<size_t>(x1 - x0) + 1;
  switch (writeMode & 3) {
    case kReplace:
      std::memset(p, ink, n);
      break;
    case kAnd:
      for (size_t i = 0; i < n; ++i) p[i] &= ink;
      break;
    case kOr:
      for (size_t i = 0; i < n; ++i) p[i] |= ink;
      break;
    default:
      for (size_t i = 0; i < n; ++i) p[i] ^= ink;
      break;
  }
}

namespace {

// Hercules uses the EGA frame rectangles.
constexpr ScreenLayout kEgaLayout{{50, 10, 585, 330}, {100, 30, 530, 300}, {100, 40, 530, 280}};
constexpr ScreenLayout kCgaLayout{{50, 10, 585, 189}, {100, 20, 530, 175}, {100, 20, 530, 175}};
constexpr ScreenLayout kVgaLayout{{50, 10, 585, 467}, {100, 30, 530, 440}, {100, 60, 530, 380}};

// The two-colour adapters: an odd colour is lit, an even one dark. The fold stores 0xFF or 0x00
// back into CurrentColour, as the adapters' drivers always did.
class TwoColourDriver final : public DisplayDriver {
 public:
  explicit TwoColourDriver(const DisplayModeInfo& info) : info_(info) {}
  const DisplayModeInfo& info() const override { return info_; }
  void EnterGraphicsMode(platform::Framebuffer& fb) const override {
    fb.SetMode(info_.width, info_.height, true);
  }
  uint8_t FoldColour(uint8_t colour) const override { return (colour & 1) != 0 ? 0xFF : 0x00; }
  uint8_t Ink(uint8_t colour) const override { return (colour & 1) != 0 ? 15 : 0; }
  bool PlaneBit(uint8_t pixel, int) const override { return pixel != 0; }
  uint8_t PixelFromPlanes(uint8_t planeBits) const override { return (planeBits & 1) != 0 ? 15 : 0; }

 private:
  DisplayModeInfo info_;
};

// Four planes, plane 0 blue 1, plane 1 green 2, plane 2 red 4, plane 3 intensity 8; the palette
// stays the default one.
class PlanarDriver final : public DisplayDriver {
 public:
  explicit PlanarDriver(const DisplayModeInfo& info) : info_(info) {}
  const DisplayModeInfo& info() const override { return info_; }
  void EnterGraphicsMode(platform::Framebuffer& fb) const override {
    fb.SetMode(info_.width, info_.height, false);
  }
  uint8_t FoldColour(uint8_t colour) const override { return colour; }
  uint8_t Ink(uint8_t colour) const override { return colour & 0x0F; }
  bool PlaneBit(uint8_t pixel, int plane) const override { return ((pixel >> plane) & 1) != 0; }
  uint8_t PixelFromPlanes(uint8_t planeBits) const override { return planeBits & 0x0F; }

 private:
  DisplayModeInfo info_;
};

template <typename Driver>
std::unique_ptr<DisplayDriver> Make(const DisplayModeInfo& info) {
  return std::make_unique<Driver>(info);
}

constexpr auto kTwo = PaletteKind::TwoColour;
constexpr auto kSixteen = PaletteKind::Sixteen;

// Hercules, 720 x 348: the real adapter is programmed through its configuration, mode-control
// and CRT controller ports and its page cleared by hand; here the page is the framebuffer,
// cleared by setting its size. CGA 640 x 200, video mode 6; EGA 640 x 350, video mode 0x10; VGA
// 640 x 480, video mode 0x12. Ten design units are 12.5 pixels on CGA: its trend labels step by
// 12, which keeps every label above the level it names and inside the scale.
constexpr DisplayAdapter kAdapters[] = {
    {'1', kHercules, "Hercules", {720, 348, 8, 0, 1, kEgaLayout, kTwo, 0}, Make<TwoColourDriver>},
    {'2', kCga, "CGA", {640, 200, 5, 0, 1, kCgaLayout, kTwo, 12}, Make<TwoColourDriver>},
    {'3', kEga, "EGA", {640, 350, 8, 9, 4, kEgaLayout, kSixteen, 0}, Make<PlanarDriver>},
    {'4', kVga, "VGA", {640, 480, 12, 9, 4, kVgaLayout, kSixteen, 0}, Make<PlanarDriver>},
};

}  // namespace

std::span<const DisplayAdapter> DisplayAdapters() { return kAdapters; }

const DisplayAdapter* FindDisplayAdapter(uint8_t index) {
  const auto* a = std::ranges::find(kAdapters, index, &DisplayAdapter::index);
  return a == std::end(kAdapters) ? nullptr : a;
}

const DisplayAdapter* DisplayAdapterForDigit(uint8_t digit) {
  const auto* a = std::ranges::find(kAdapters, digit, &DisplayAdapter::digit);
  return a == std::end(kAdapters) ? nullptr : a;
}

std::unique_ptr<DisplayDriver> MakeDisplayDriver(uint8_t mode) {
  const DisplayAdapter* a = FindDisplayAdapter(mode);
  return a ? a->makeDriver(a->info) : nullptr;
}

}  // namespace tvx
