#pragma once
#include <cstdint>

namespace tvx {

// Program-wide state of this subsystem, owned by the Program object.
struct TrendState {};

}  // namespace tvx
