#pragma once
// The message sequence the user and storage screens share.
#include "frame/program.h"
#include "screen/widgets.h"

namespace tvx {

// PanelOrigin at `origin`, the screen saved under a box of `lines` lines and `width` columns,
// the box shown, any key waited for, the screen restored.
inline void ShowBoxAndWait(Program& p, Point origin, const TextBlock& block, uint16_t lines, uint16_t width) {
  p.screen.PanelOrigin = origin;
  SaveMessageBoxArea(p.screen, lines, width);
  ShowMessageBox(p.screen, block, lines, width);
  p.host.WaitKey();
  RestoreMessageBoxArea(p.screen, lines, width);
}

inline constexpr Point kMessageOrigin{190, 100};

// The work area of the main screen that the save clears: the inside of MainFrameRect less 50
// pixels on the left, 10 at the top, 10 on the right and 2 at the bottom.
inline void ClearWorkArea(Program& p) {
  const Rect16& r = p.screen.Layout.MainFrameRect;
  ClearArea(p.screen, static_cast<int16_t>(r.x + 50), static_cast<int16_t>(r.y + 10),
            static_cast<int16_t>(r.width - 60), static_cast<int16_t>(r.height - 12));
}

}  // namespace tvx
