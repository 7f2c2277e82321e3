// Stand-ins until this subsystem's work lands.
#include "frame/handlers.h"
#include "frame/startup.h"

namespace tvx {

uint8_t PollMenuKey(Program& p) { (void)p; return 0; }
void ShowHelp(Program&) {}
void PrintScreen(Program& p) { p.host.Beep(); }
void RunMainMenu(Program& p) { p.host.WaitKey(); }

}  // namespace tvx
