#include "formats/clinical_cells.h"

#include <algorithm>
#include <cstdlib>

namespace tvx {
namespace {

constexpr uint16_t kPage1Rows[] = {2, 4, 6, 8, 10, 12, 14, 16, 18};
// The date the table was filled in ("Compilata il") has a cell of its own, first on the page
// as it stands first on it; the other cells are where they always were.
constexpr TableCell kPage1Cells[] = {{20, 6, 10}, {60, 8, 9},   {12, 12, 11}, {31, 12, 4},
                                     {43, 12, 7}, {58, 12, 11}, {22, 16, 47}, {22, 18, 47}};

constexpr uint16_t kPage2Rows[] = {22, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr auto kPage2Cells = [] {
  std::array<TableCell, 45> cells{};
  size_t k = 0;
  for (uint16_t row = 24; row <= 32; ++row) {
    for (const auto& [column, width] :
         {std::pair<uint16_t, uint16_t>{13, 10}, {25, 13}, {41, 13}, {55, 8}, {64, 8}}) {
      cells[k++] = TableCell{column, row, width};
    }
  }
  return cells;
}();

constexpr uint16_t kPage3Rows[] = {37, 39, 40, 41, 42};
constexpr TableCell kPage3Cells[] = {{21, 39, 50}, {21, 40, 50}, {21, 41, 50}, {21, 42, 50}};

constexpr uint16_t kPage4Rows[] = {44, 46, 47, 48, 50, 52, 54, 56, 58};
constexpr TableCell kPage4Cells[] = {{20, 50, 8}, {47, 50, 9}, {62, 50, 9}, {30, 52, 25}, {62, 52, 9},
                                     {46, 54, 5}, {53, 54, 5}, {62, 54, 9}, {46, 56, 5},  {53, 56, 5},
                                     {62, 56, 9}, {46, 58, 5}, {53, 58, 5}, {62, 58, 9}};

const ClinicalPage kPages[kClinicalPageCount] = {
    {kPage1Rows, kPage1Cells},
    {kPage2Rows, kPage2Cells},
    {kPage3Rows, kPage3Cells},
    {kPage4Rows, kPage4Cells},
};

struct PostedValue {
  TableCell value;
  TableCell change;
};

// Systolic, mean, diastolic and pulse rate, in the order they are posted.
constexpr PostedValue kPosted[] = {
    {{25, 47, 3}, {31, 47, 4}},
    {{47, 47, 3}, {53, 47, 4}},
    {{25, 48, 3}, {31, 48, 4}},
    {{47, 48, 3}, {53, 48, 4}},
};
constexpr TableCell kDateCell{62, 46, 9};
constexpr TableCell kTimeCell{62, 47, 9};

// Digits of the cell's first three characters accumulate as a decimal number; anything else is
// skipped.
int ReadPrevious(const ClinicalBytes& table, const TableCell& cell) {
  int value = 0;
  for (size_t k = 0; k < 3; ++k) {
    const uint8_t c = table[cell.offset() + k];
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return value;
}

void WriteDigits(ClinicalBytes& table, size_t at, int value, int digits) {
  for (int k = digits - 1; k >= 0; --k) {
    table[at + static_cast<size_t>(k)] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

const ClinicalPage& ClinicalPageAt(int index) { return kPages[index]; }

void WriteCell(ClinicalBytes& table, const TableCell& cell, std::string_view text) {
  for (size_t k = 0; k < cell.width; ++k) table[cell.offset() + k] = ' ';
  for (size_t k = 0; k < cell.width && k < text.size() && text[k] != '&'; ++k) {
    table[cell.offset() + k] = static_cast<uint8_t>(text[k]);
  }
}

void TakeEditedCells(ClinicalBytes& into, const ClinicalBytes& edited) {
  const auto take = [&](const TableCell& c) {
    std::copy_n(edited.begin() + static_cast<std::ptrdiff_t>(c.offset()), c.width,
                into.begin() + static_cast<std::ptrdiff_t>(c.offset()));
  };
  take(kNameCell);
  for (int page = 0; page < kClinicalPageCount; ++page) {
    for (const TableCell& c : ClinicalPageAt(page).cells) take(c);
  }
}

void PostResults(ClinicalBytes& table, const MeasurementRecord& record) {
  const uint16_t values[] = {record.Systolic, record.MeanPressure, record.Diastolic, record.PulseRate};
  for (size_t i = 0; i < 4; ++i) {
    const int previous = ReadPrevious(table, kPosted[i].value);
    // The cells hold three digits: a result is at most 511 by its own limits, kept as written.
    const int now = values[i] % 1000;
    WriteDigits(table, kPosted[i].value.offset(), now, 3);
    if (previous != 0) {
      const int change = now - previous;
      table[kPosted[i].change.offset()] = change < 0 ? '-' : '+';
      WriteDigits(table, kPosted[i].change.offset() + 1, std::abs(change), 3);
    }
  }
  const TimeStamp& t = record.MeasuredAt;
  WriteDigits(table, kDateCell.offset(), t.month, 2);
  WriteDigits(table, kDateCell.offset() + 3, t.day, 2);
  WriteDigits(table, kDateCell.offset() + 6, t.year % 100, 2);
  WriteDigits(table, kTimeCell.offset(), t.hour, 2);
  WriteDigits(table, kTimeCell.offset() + 3, t.minute, 2);
}

}  // namespace tvx
