#include "measure/manometer.h"

#include "screen/design.h"
#include "screen/widgets.h"

namespace tvx {

void DrawManometer(Screen& s, MeasureState& m) {
  DrawGauge(s);
  DrawManometerScale(s, m);
}

void DrawManometerScale(Screen& s, MeasureState& m) {
  m.ScaleHeight = ManometerScaleHeight(s.RowUnit);
  m.ScaleTop = ManometerScaleTop(m.RangeUpper);
  const auto spacing = static_cast<int16_t>(m.ScaleHeight / 10);
  const auto step = static_cast<uint16_t>(m.ScaleTop / 10);
  // The top value has no label ("mmHG" stands beside the tube's top); the tenth label is 0.
  Point at = DesignPoint(s, 50, 7);
  for (uint16_t k = 1; k <= 10; ++k) {
    at.y = static_cast<int16_t>(at.y + spacing);
    DrawNumber3(s, static_cast<uint16_t>(m.ScaleTop - k * step), at.x, at.y);
  }
}

}  // namespace tvx
