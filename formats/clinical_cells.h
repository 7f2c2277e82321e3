#pragma once
// The clinical table's cells and the pure edits of its 5,000 bytes: where each cell lies, which
// cells each page shows and lets the user edit, and the values a save posts.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/measurement_record.h"

namespace tvx {

inline constexpr size_t kClinicalTableSize = 5000;
inline constexpr size_t kClinicalRowBytes = 74;
using ClinicalBytes = std::array<uint8_t, kClinicalTableSize>;

struct TableCell {
  uint16_t column;  // from 1
  uint16_t row;     // from 1
  uint16_t width;
  size_t offset() const { return kClinicalRowBytes * (row - 1u) + (column - 1u); }
};

inline constexpr TableCell kNameCell{20, 8, 36};

struct ClinicalPage {
  std::span<const uint16_t> rowsShown;
  std::span<const TableCell> cells;  // in the order of field movement
};

// The four pages.
const ClinicalPage& ClinicalPageAt(int index);  // 0-3
inline constexpr int kClinicalPageCount = 4;

// Fills a cell with blanks and copies the text (up to its "&" or the cell's width) into it.
void WriteCell(ClinicalBytes& table, const TableCell& cell, std::string_view text);

// Takes from `edited` into `into` the cells the pages let the user change, and the name: what a
// user typed, over a table that other saves may have posted to meanwhile.
void TakeEditedCells(ClinicalBytes& into, const ClinicalBytes& edited);

// Posts the results of a measurement: each value as three digits, its change since the value
// found in the cell (when that was not 0) as a sign and three digits, and the date and time of
// the measurement.
void PostResults(ClinicalBytes& table, const MeasurementRecord& record);

}  // namespace tvx
