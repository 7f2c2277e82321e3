#pragma once
// Graphics printing of a screen rectangle: Epson FX/LQ bit-image passes and HP LaserJet raster
// rows, sent a byte at a time through the printer port.
#include <cstdint>

#include "platform/printer.h"
#include "screen/screen.h"

namespace tvx {

// One record per Epson model, at the position of the printer value (0 FX, 2 LQ).
struct EpsonProfile {
  uint8_t bandRows;
  uint8_t graphicsMode;
  char spacingCommand;
  uint8_t spacingValue;
  char resetCommand;
  uint8_t unused[3];
};
static_assert(sizeof(EpsonProfile) == 8);

inline constexpr EpsonProfile kEpsonProfiles[3] = {
    {8, 6, 'A', 8, '0', {0, 0, 0}},   // Epson FX: ESC "A" 8 = 8/72 inch, reset ESC "0"
    {8, 6, 'A', 8, '0', {0, 0, 0}},   // no printer value 1; the FX record stands in
    {8, 6, '3', 24, '2', {0, 0, 0}},  // Epson LQ: ESC "3" 24 = 24/180 inch, reset ESC "2"
};

// The state of one print job.
struct PrintJob {
  PrintJob(Screen& s, platform::Printer& port) : screen(s), printer(port) {}
  Screen& screen;  // the picture, and through it the host's clock and bell
  platform::Printer& printer;
  bool PrintError = false;
};

// Delivers one byte; on failure sets PrintError and returns false.
bool SendPrinterByte(PrintJob& job, uint8_t byte);

// Print x0..x1, y0..y1 (edges included); false when a byte could not be delivered. `model` is
// the configured printer value, which tells the Epson FX from the LQ.
bool PrintEpson(Screen& s, platform::Printer& printer, uint8_t model, int16_t x0, int16_t y0, int16_t x1,
                int16_t y1);
bool PrintLaserJet(Screen& s, platform::Printer& printer, int16_t x0, int16_t y0, int16_t x1, int16_t y1);

}  // namespace tvx
