#pragma once
// The pictures of the measurement screen: the small cuff and pump that always stand on it, and
// the large ones shown in turn during Start, each with its instruction and a wait for a key.
// All are drawn in design units at PanelOrigin.
#include "screen/screen.h"

namespace tvx {

void DrawSmallCuff(Screen& s);
void DrawSmallPump(Screen& s);
// Clears the frame of a small picture at PanelOrigin.
void ClearSmallPicture(Screen& s);
// The large cuff with "Involucro sul "; after a key the caption becomes the label.
void ShowCuffStep(Screen& s);
// The large pump with "Chiudi la valvola"; after a key the caption becomes the label.
void ShowPumpStep(Screen& s);

}  // namespace tvx
