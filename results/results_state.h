#pragma once
#include <cstdint>

namespace tvx {

// The vertical mapping of the curve plotters: `reference` is drawn on the origin line
// (PanelOrigin y), a span of `range` sample values takes `height` pixels below it.
struct PlotScale {
  int16_t reference = 0;
  int16_t range = 0;
  int16_t height = 0;
};

// Program-wide state of this subsystem, owned by the Program object.
struct ResultsState {
  // The beat on view in the enlarged beat window.
  uint16_t SelectedBeat = 0;
  // Overwritten by each plotter.
  PlotScale Scale;
  // Seconds counted by the last time scale (one per 50 samples).
  uint8_t TimeScaleSeconds = 0;
};

}  // namespace tvx
