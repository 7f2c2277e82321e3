#pragma once
#include <cstdint>

#include "core/measurement_record.h"

namespace tvx {

// The trend screen while it is shown. The window, its position and the header belong to the
// trend reader of the storage subsystem (UserState::trend).
struct TrendState {
  uint16_t TrendCursor = 0;
  // The results of the entry shown last.
  uint16_t Systolic = 0;
  uint16_t Diastolic = 0;
  uint16_t MeanPressure = 0;
  uint16_t PulseRate = 0;
  uint16_t PressureTop = 50;
  uint16_t PulseBase = 0;
};

}  // namespace tvx
