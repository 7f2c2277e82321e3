// Stand-in until the clinical table lands.
#include "frame/handlers.h"

namespace tvx {

void RunRegistra(Program&) {}

}  // namespace tvx
