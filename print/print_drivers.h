#pragma once
// Graphics printing of a screen rectangle: Epson FX/LQ bit-image passes and HP LaserJet raster
// rows, sent a byte at a time through the printer port.
#include <cstdint>

#include "platform/printer.h"
#include "screen/screen.h"

namespace tvx {

// The bit-image commands of one Epson model.
struct EpsonProfile {
  uint8_t bandRows;
  uint8_t graphicsMode;
  char spacingCommand;
  uint8_t spacingValue;
  char resetCommand;
};

// The state of one print job.
struct PrintJob {
  PrintJob(Screen& s, platform::Printer& port) : screen(s), printer(port) {}
  Screen& screen;  // the picture, and through its console the clock and the bell
  platform::Printer& printer;
  bool PrintError = false;
};

// Delivers one byte; on failure sets PrintError and returns false.
bool SendPrinterByte(PrintJob& job, uint8_t byte);

// Print x0..x1, y0..y1 (edges included); false when a byte could not be delivered.
bool PrintEpson(Screen& s, platform::Printer& printer, const EpsonProfile& profile, int16_t x0, int16_t y0,
                int16_t x1, int16_t y1);
bool PrintLaserJet(Screen& s, platform::Printer& printer, int16_t x0, int16_t y0, int16_t x1, int16_t y1);

}  // namespace tvx
