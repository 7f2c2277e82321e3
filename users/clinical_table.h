#pragma once
// The calls of the storage code into the clinical table (the Registra handler, RunRegistra, is
// declared in frame/handlers.h).
#include "frame/program.h"

namespace tvx {

// Posts the current measurement's results into the user's clinical table before the
// measurement file is written; probes the user's drive on the way, so DriveNotReady and
// WriteProtected describe it afterwards. A table that cannot be prepared is left alone and the
// save goes on; false only when the save must stop.
bool PostResultsToTable(Program& p);

}  // namespace tvx
