// Measure.cfg as its readers and writers take it: short files, digits out of range, and the
// bytes after the four that every writer keeps.
#include "formats/measure_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/printer_models.h"
#include "screen/display_driver.h"

namespace tvx {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// `valid`: start-up finds both digits in the catalogues.
TEST(MeasureConfig, DecodesWhatWasReadAndTheCataloguesCheckTheDigitsThemselves) {
  struct Case {
    std::string read;
    uint8_t display, printer, portHigh, zero;
    bool valid;
  };
  const Case cases[] = {
      {"4114", 3, 0, 3, '4', true},
      {"1324", 0, 4, 2, '4', true},
      {std::string("231\x07", 4), 1, 4, 3, 7, true},
      {std::string("42", 2), 3, 2, 2, 4, true},  // a short file: the rest reads 0, 0, 4
      {"", static_cast<uint8_t>(0 - '1'), static_cast<uint8_t>((0 - '1') * 2), 2, 4, false},
      {"5114", 4, 0, 3, '4', false},
      {"0114", 0xFF, 0, 3, '4', false},
      {"1414", 0, 6, 3, '4', false},
      {std::string("1\xB2" "14", 4), 0, static_cast<uint8_t>((0xB2 - '1') * 2), 3, '4', false},
      {"4114 and what follows", 3, 0, 3, '4', true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> read = Bytes(c.read);
    const AppConfig a = DecodeMeasureConfig(read);
    EXPECT_EQ(a.display, c.display) << c.read;
    EXPECT_EQ(a.printer, c.printer) << c.read;
    EXPECT_EQ(a.serialPortHigh, c.portHigh) << c.read;
    EXPECT_EQ(a.zeroOffset, c.zero) << c.read;
    const bool known = DisplayAdapterForDigit(a.raw[0]) != nullptr && PrinterModelForDigit(a.raw[1]) != nullptr;
    EXPECT_EQ(known, c.valid) << c.read;
  }
}

TEST(MeasureConfig, WritersKeepWhatTheyDoNotOwn) {
  struct Case {
    std::string before;
    std::string settings;  // empty: the zero offset 9 is written instead
    std::string after;
  };
  const Case cases[] = {
      {"1114", "432", "4324"},
      {"", "432", std::string("432\x04", 4)},           // completed from setup's first file
      {"2", "432", std::string("432\x04", 4)},          // what the short file held is overwritten
      {"1114tail", "321", "3214tail"},
      {"4114tail", "", "411\ttail"},
      {"41", "", std::string("41\0\t", 4)},            // the missing port reads as measure reads it
      {"", "", std::string("\0\0\0\t", 4)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Bytes(c.before);
    if (c.settings.empty()) {
      EncodeZeroOffset(bytes, 9);
    } else {
      EncodeMeasureSettings(bytes, {static_cast<uint8_t>(c.settings[0]), static_cast<uint8_t>(c.settings[1]),
                                    static_cast<uint8_t>(c.settings[2])});
    }
    EXPECT_EQ(bytes, Bytes(c.after)) << c.before << " / " << c.settings;
  }
}

// A row's digit must decode to the index or value the program then looks the row up by.
TEST(MeasureConfig, EveryCatalogueRowIsReachedFromItsDigit) {
  for (const DisplayAdapter& a : DisplayAdapters()) {
    const MeasureConfigBytes bytes = {a.digit, '1', '1', 4};
    EXPECT_EQ(FindDisplayAdapter(DecodeMeasureConfig(bytes).display), &a) << a.name;
  }
  for (const PrinterModel& m : PrinterModels()) {
    const MeasureConfigBytes bytes = {'4', m.digit, '1', 4};
    EXPECT_EQ(FindPrinterModel(DecodeMeasureConfig(bytes).printer), &m) << m.name;
  }
}

TEST(MeasureConfig, FirstFilesDecodeToTheirSettings) {
  const AppConfig setup = DecodeMeasureConfig(kFirstSetupConfig);
  const AppConfig folder = DecodeMeasureConfig(kNewDataFolderConfig);
  EXPECT_EQ(setup.display, 0);   // Hercules: any monitor
  EXPECT_EQ(folder.display, 3);  // VGA: colour
  EXPECT_EQ(folder.printer, 0);
  EXPECT_EQ(folder.zeroOffset, 4);
}

}  // namespace
}  // namespace tvx
