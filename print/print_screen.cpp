// Ctrl-P: the whole screen to the configured printer.
#include "print/print_screen.h"

#include "platform/timing.h"
#include "print/job_title.h"
#include "print/printer_models.h"
#include "program/handlers.h"
#include "screen/widgets.h"

namespace tvx {
namespace {

// The second beep alone leaves the user waiting at the printer.
constexpr TextBlock kPrintRefusedBox{29, 2, "ERRORE! La stampante non ha &accettato la stampa.        &"};

}  // namespace

void PrintScreen(Program& p) {
  const ClipRect& r = p.screen.ScreenRect;
  p.host.printer().SetJobTitle(PrintJobTitle(p, ScreenBeingPrinted(p)));
  const bool printed =
      PrinterModelOrFirst(p.config.printer).driver.Print(p.screen, p.host.printer(), 0, 0, r.right, r.bottom);
  if (printed) return;
  p.host.WriteChar(0x07);
  const OverlayBox box(p.screen, kMessageOrigin, kPrintRefusedBox);
  p.host.Delay(platform::timing::kPrintRefusedPause);
}

}  // namespace tvx
