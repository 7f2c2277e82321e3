#pragma once
// The pictures of the measurement screen: the small cuff and pump that always stand on it, and
// the large ones shown in turn during Start, each with its instruction and a wait for a key.
// All are drawn in design units at PanelOrigin.
#include "program/program.h"

namespace tvx {

void DrawSmallCuff(Program& p);
void DrawSmallPump(Program& p);
// Clears the frame of a small picture at PanelOrigin.
void ClearSmallPicture(Program& p);
// The large cuff with "Involucro sul "; after a key the caption becomes the label.
void ShowCuffStep(Program& p);
// The large pump with "Chiudi la valvola"; after a key the caption becomes the label.
void ShowPumpStep(Program& p);

}  // namespace tvx
