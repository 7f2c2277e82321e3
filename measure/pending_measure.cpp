// Stand-ins until this subsystem's work lands.
#include "frame/handlers.h"

namespace tvx {

void MeasureMenu(Program&) {}

}  // namespace tvx
