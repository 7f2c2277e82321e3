#pragma once
#include <cstdint>

#include "measure/link_state.h"

namespace tvx {

// Program-wide state of this subsystem, owned by the Program object.
struct MeasureState {
  // The pressure range of the recording in mmHg. It comes from the selected user's entry and
  // goes back to it when the Range panel is left; a new user starts at 160 / 50.
  uint16_t RangeUpper = 160;
  uint16_t RangeLower = 50;

  // The manometer scale now on the screen: the pressure at its top (mmHg) and its height in
  // pixels. Set by DrawManometerScale, read by the live pressure column of the acquisition.
  uint16_t ScaleTop = 250;
  uint16_t ScaleHeight = 0;

  // The serial link to the unit and the acquisition (measure/link.h).
  LinkState link;
};

}  // namespace tvx
