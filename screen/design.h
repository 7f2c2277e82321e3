#pragma once
// Design units: layout points whose x is in pixels and whose y is in quarters of RowUnit, both
// relative to PanelOrigin, so that one picture or gauge fits every adapter.
#include <cstdint>

#include "screen/screen.h"

namespace tvx {

// (origin x + x, origin y + floor(y * RowUnit / 4)).
Point DesignPoint(const Screen& s, int16_t x, int16_t y);
// h * RowUnit / 4 to the nearest pixel, halves upwards.
int16_t DesignHeight(const Screen& s, int16_t h);
// DrawLine between two design points in the current colour, WriteMode and LineStyle.
void DrawDesignLine(Screen& s, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// XOR box in colour 7 at a design point, `width` pixels wide and `h` design rows high; leaves
// WriteMode at replace and CurrentColour at 7.
void InvertDesignBox(Screen& s, int16_t x, int16_t y, int16_t width, int16_t h);
// The manometer gauge of the measurement screens at PanelOrigin: tube, base, ticks, "mmHG".
void DrawGauge(Screen& s);

}  // namespace tvx
