#pragma once
// The printers the program prints the screen on, one row each: a new printer is a row here and,
// when it speaks no language of the existing kinds, a PrinterDriver class of its own.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/printer.h"
#include "screen/screen.h"

namespace tvx {

// One printer language: the screen rectangle x0..x1, y0..y1 (edges included) sent as graphics;
// false when the printer did not take the job.
class PrinterDriver {
 public:
  virtual ~PrinterDriver() = default;
  virtual bool Print(Screen& s, platform::Printer& port, int16_t x0, int16_t y0, int16_t x1,
                     int16_t y1) const = 0;
};

struct PrinterModel {
  uint8_t digit;  // its digit in Measure.cfg
  uint8_t value;  // the printer value the digit decodes to (AppConfig::printer)
  std::string_view name;
  const PrinterDriver& driver;
};

std::span<const PrinterModel> PrinterModels();
// Null when no printer has that value or digit.
const PrinterModel* FindPrinterModel(uint8_t value);
const PrinterModel* PrinterModelForDigit(uint8_t digit);
// The printer of a configured value. Start-up accepts only the catalogue's digits; a value from
// anywhere else prints as the first printer.
const PrinterModel& PrinterModelOrFirst(uint8_t value);

}  // namespace tvx
