#pragma once
// The Misura item of the main menu: the measurement screen, its sub-menu (Start, Range,
// Z-Azzeramento, Esc), the pressure range panel and the zeroing.
#include <cstdint>

#include "program/program.h"

namespace tvx {

// The Misura handler of the main menu.
void MeasureMenu(Program& p);

// Manometer, the small cuff and pump, and the range panel, on a cleared dialog frame. The
// manometer's scale sets the state's ScaleTop and ScaleHeight.
void DrawMeasureScreen(Screen& s, MeasureState& measure);
// A whole measurement: the cuff and pump prompts, the acquisition, the time stamp and the
// analysis; on success MeasurementValid and MeasurementUnsaved are set and the sub-menu ends
// (escape set), on failure the outcome's message (and the recorded curve) is shown.
void StartMeasurement(Program& p);
// The range panel as a three-row menu: the upper limit, the lower limit, ESC. Leaving it saves
// the range in the user's entry and redraws the manometer scale.
void RangeMenu(Program& p);
void PickUpperLimit(Program& p);
void PickLowerLimit(Program& p);
// Reads the unit's pressure with the cuff empty as the zero offset and stores it in the fourth
// byte of Measure.cfg.
void ZeroPressure(Program& p);
// The unit's zero in force: the fourth byte of Measure.cfg (kept in the configuration in memory
// too), or the configuration's zero when the file cannot be read or is short.
uint8_t ZeroOffsetInForce(Program& p);

// The values of the two pick lists, row by row.
uint16_t UpperLimitOfRow(uint16_t row);
uint16_t LowerLimitOfRow(uint16_t row);

}  // namespace tvx
