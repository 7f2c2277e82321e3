#pragma once
// The results screen below the main menu: the values panel, the enlarged beat view and the
// overview of the whole recording. ShowResults, NextBeat and PreviousBeat are in
// frame/handlers.h.
#include "program/program.h"

namespace tvx {

// Clears the beat plot area and draws its axes and dotted reference lines.
void DrawBeatGrid(Program& p);

}  // namespace tvx
