// Stand-ins until this subsystem's work lands.
#include "frame/handlers.h"
#include "frame/startup.h"

namespace tvx {

void RunMainMenu(Program& p) { p.host.WaitKey(); }

}  // namespace tvx
