#pragma once
// The Registra handler of the main menu, and the calls of the storage code into the clinical table.
#include "program/program.h"

namespace tvx {

void RunRegistra(Program& p);

// Posts the current measurement's results into the user's clinical table, once the measurement
// file and its trend entry are on the disk, under the table's lock, writing the table whole in
// one crash-safe step. False when the table was not updated although it should have been (it is
// there but refused, could not be made or written, or another workstation held it): the caller
// tells the user. A missing template, or a damaged table or template (their boxes are shown
// here), leave the table alone and count as true.
bool PostResultsToTable(Program& p);

}  // namespace tvx
