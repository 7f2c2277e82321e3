#pragma once
// The results screen below the main menu: the values panel, the enlarged beat view and the
// overview of the whole recording.
#include "program/program.h"

namespace tvx {

// The main menu's calls: the results screen, and the enlarged beat moved on or back.
void ShowResults(Program& p);  // draws the results screen when MeasurementValid is set
void NextBeat(Program& p);
void PreviousBeat(Program& p);

// Clears the beat plot area and draws its axes and dotted reference lines.
void DrawBeatGrid(Screen& s);

}  // namespace tvx
