#pragma once
// The manometer of the measurement screen: the gauge outline with its scale labels, and the
// two scale values the live pressure column of the acquisition is drawn against.
#include <cstdint>

#include "measure/measure_state.h"
#include "screen/screen.h"

namespace tvx {

// The scale is 100 design rows high, whatever the adapter.
constexpr uint16_t ManometerScaleHeight(uint8_t rowUnit) {
  return static_cast<uint16_t>(100u * rowUnit / 4u);
}

// The top of the scale in mmHg: the next multiple of 50 at least 30 mmHg above the range top
// (270 -> 350, 230 -> 300, 200/180/160 -> 250, 140/120 -> 200).
constexpr uint16_t ManometerScaleTop(uint16_t rangeUpper) {
  const int16_t steps = static_cast<int16_t>((300 - static_cast<int16_t>(rangeUpper)) / 50);
  return static_cast<uint16_t>(300 - 50 * (steps - 1));
}

// Both at PanelOrigin. DrawManometer draws the gauge and then the scale; DrawManometerScale
// sets ScaleTop and ScaleHeight and writes the ten labels (also after the range changed).
void DrawManometer(Screen& s, MeasureState& m);
void DrawManometerScale(Screen& s, MeasureState& m);

}  // namespace tvx
