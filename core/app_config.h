#pragma once
#include <cstdint>

namespace tvx {

// The decoded Measure.cfg (formats/measure_config.h).
struct AppConfig {
  uint8_t display = 3;         // a row of the adapters' catalogue (screen/display_driver.h)
  uint8_t printer = 0;         // a row of the printers' catalogue (print/printer_models.h)
  uint8_t serialPortHigh = 3;  // 3 COM1 (0x3F8), 2 COM2 (0x2F8)
  uint8_t zeroOffset = 4;
  // The four bytes as read (a short file leaves 0, 0, 0, 4).
  uint8_t raw[4] = {0, 0, 0, 4};
};

inline constexpr char kConfigFileName[] = "Measure.cfg";
inline constexpr uint8_t kPrinterLaserJet = 4;

// Bits of the program-wide StatusFlags byte.
namespace status {
inline constexpr uint8_t MeasurementValid = 0x01;
inline constexpr uint8_t NoTrendData = 0x02;
inline constexpr uint8_t AcquisitionFailed = 0x04;
inline constexpr uint8_t DriveNotReady = 0x08;
inline constexpr uint8_t WriteProtected = 0x10;
inline constexpr uint8_t NoUserSelected = 0x40;
inline constexpr uint8_t MeasurementUnsaved = 0x80;
inline constexpr uint8_t DiskUnusable = DriveNotReady | WriteProtected;
}  // namespace status

}  // namespace tvx
