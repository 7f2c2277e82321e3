#include "frame/startup.h"
#include "screen/widgets.h"

namespace tvx {

// Until the main menu lands: the title frame and a key to leave.
void RunMainMenu(Program& p) {
  Screen& s = p.screen;
  s.CurrentColour = 15;
  const Rect16 r = s.Layout.MainFrameRect;
  s.DrawFrame(r.x, r.y, r.width, r.height);
  s.DrawFrame(static_cast<int16_t>(r.x + 2), static_cast<int16_t>(r.y + 2),
              static_cast<int16_t>(r.width - 4), static_cast<int16_t>(r.height - 4));
  p.host.WaitKey();
}

}  // namespace tvx
