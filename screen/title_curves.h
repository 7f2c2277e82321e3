#pragma once
// The title screen's curves: the heart and one beat of the pulse trace on its base line. The
// title animation draws them and the program's icon is drawn from them, so the two cannot part.
#include <cstdint>

#include "screen/screen.h"

namespace tvx {

// In logical coordinates: x in pixels, y in quarters of the animation's vertical unit, both from
// PanelOrigin.
struct LogicalCurve {
  Point p1, p2, p3, p4;
};
inline constexpr LogicalCurve kTitleHeart[4] = {
    {{90, 3}, {150, 0}, {180, 1}, {130, 8}},
    {{130, 8}, {110, 10}, {110, 10}, {90, 11}},
    {{90, 3}, {30, 0}, {0, 1}, {50, 8}},
    {{50, 8}, {70, 10}, {70, 10}, {90, 11}},
};
inline constexpr LogicalCurve kTitlePulse[3] = {
    {{50, 8}, {70, 8}, {70, 9}, {75, 5}},
    {{75, 5}, {80, 9}, {90, 8}, {95, 10}},
    {{95, 10}, {100, 8}, {100, 8}, {130, 8}},
};

}  // namespace tvx
