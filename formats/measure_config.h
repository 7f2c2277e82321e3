#pragma once
// Measure.cfg: four bytes, the display digit, the printer digit (their meanings: the catalogues
// screen/display_driver.h and print/printer_models.h), the serial-port digit ('1' COM1, else COM2)
// and the unit's zero offset. Whatever follows them (whatever wrote it) is kept when the file is
// written.
//
// The pure byte format: the programs decide when to open, lock and write the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/app_config.h"

namespace tvx {

inline constexpr std::size_t kMeasureConfigSize = 4;
// What a program reads of the file at most: the four bytes and what follows them.
inline constexpr std::size_t kMeasureConfigReadLimit = 4096;
inline constexpr std::size_t kZeroOffsetPosition = 3;
using MeasureConfigBytes = std::array<uint8_t, kMeasureConfigSize>;

// The file setup makes when there is none: Hercules, Epson FX, COM1, zero offset 4.
inline constexpr MeasureConfigBytes kFirstSetupConfig = {'1', '1', '1', 4};
// The file of a data folder made for a new account: VGA, Epson FX, COM1 and a zero offset of 4,
// so that the first start shows the screens in colour on any monitor of today.
inline constexpr MeasureConfigBytes kNewDataFolderConfig = {'4', '1', '1', 4};

// The bytes as read, however many: those past the end of a short file read as 0, 0, 0, 4.
AppConfig DecodeMeasureConfig(std::span<const uint8_t> read);

// A file cut short (a creation cut off) completed from `defaults`, keeping what it holds.
void CompleteMeasureConfig(std::vector<uint8_t>& bytes, const MeasureConfigBytes& defaults);

// The three setting digits written over the file's first bytes; a short file is completed from
// the first-setup defaults first.
void EncodeMeasureSettings(std::vector<uint8_t>& bytes, const std::array<uint8_t, 3>& digits);

// The zero offset written alone; a short file keeps what it has and the settings it lacks are
// zero bytes, as measure reads them.
void EncodeZeroOffset(std::vector<uint8_t>& bytes, uint8_t offset);

}  // namespace tvx
