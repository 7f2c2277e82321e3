// Stand-ins until this subsystem's work lands.
#include "frame/handlers.h"

namespace tvx {

void ShowResults(Program&) {}
void NextBeat(Program&) {}
void PreviousBeat(Program&) {}

}  // namespace tvx
