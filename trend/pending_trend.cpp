// Stand-ins until this subsystem's work lands.
#include "frame/handlers.h"

namespace tvx {

void RunTrend(Program&) {}

}  // namespace tvx
