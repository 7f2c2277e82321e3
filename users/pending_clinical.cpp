// Stand-in until the clinical table lands: posts nothing, but probes the user's drive as the
// table's preparation does, so the save sees the drive's state.
#include "frame/startup.h"
#include "users/clinical_table.h"
#include "users/users.h"

namespace tvx {

bool PostResultsToTable(Program& p) {
  if (BuildUserPath(p)) AppendStem(p);
  CheckDrive(p);
  if (p.StatusFlags & status::DiskUnusable) CheckDrive(p);
  return true;
}

}  // namespace tvx
