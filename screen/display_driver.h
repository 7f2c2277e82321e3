#pragma once
#include <cstdint>

namespace tvx {

// The raster side of one adapter, bound once by SetDisplayMode.
class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;
};

}  // namespace tvx
