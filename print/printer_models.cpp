/*
 * Maps a configured printer value or digit to a table row, whose driver forwards the rectangle to
 * PrintEpson or PrintLaserJet. The Epson models share one driver class and differ only in the
 * profile they hold.
 */
#include "print/printer_models.h"

#include <algorithm>
#include <iterator>

#include "core/app_config.h"
#include "print/print_drivers.h"

namespace tvx {
namespace {

// Epson ESC/P bit images in passes of the profile's rows.
class EpsonDriver final : public PrinterDriver {
 public:
  explicit constexpr EpsonDriver(EpsonProfile profile) : profile_(profile) {}
  bool Print(Screen& s, platform::Printer& port, int16_t x0, int16_t y0, int16_t x1,
             int16_t y1) const override {
    return PrintEpson(s, port, profile_, x0, y0, x1, y1);
  }

 private:
  EpsonProfile profile_;
};

// HP PCL raster rows.
class LaserJetDriver final : public PrinterDriver {
 public:
  bool Print(Screen& s, platform::Printer& port, int16_t x0, int16_t y0, int16_t x1,
             int16_t y1) const override {
    return PrintLaserJet(s, port, x0, y0, x1, y1);
  }
};

// ESC "A" 8 = 8/72 inch, reset ESC "0".
const EpsonDriver kEpsonFx{{8, 6, 'A', 8, '0'}};
// ESC "3" 24 = 24/180 inch, reset ESC "2".
const EpsonDriver kEpsonLq{{8, 6, '3', 24, '2'}};
const LaserJetDriver kLaserJet;

// Rows refer to the driver objects above instead of owning them, so a driver must have static
// lifetime. The first row is also the fallback of PrinterModelOrFirst, so reordering changes it.
const PrinterModel kModels[] = {
    {'1', 0, "Epson FX", kEpsonFx},
    {'2', 2, "Epson LQ", kEpsonLq},
    {'3', kPrinterLaserJet, "HP LaserJet", kLaserJet},
};

}  // namespace

std::span<const PrinterModel> PrinterModels() { return kModels; }

const PrinterModel& PrinterModelOrFirst(uint8_t value) {
  const PrinterModel* m = FindPrinterModel(value);
  return m ? *m : kModels[0];
}

const PrinterModel* FindPrinterModel(uint8_t value) {
  // The projection compares the value field alone, and the first match wins, so values must stay
  // distinct.
  const auto* m = std::ranges::find(kModels, value, &PrinterModel::value);
  return m == std::end(kModels) ? nullptr : m;
}

const PrinterModel* PrinterModelForDigit(uint8_t digit) {
  // The digit is matched as a character: '1' finds the row whose value is 0.
  const auto* m = std::ranges::find(kModels, digit, &PrinterModel::digit);
  return m == std::end(kModels) ? nullptr : m;
}

}  // namespace tvx
