#include "users/clinical_cells.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tvx {
namespace {

ClinicalBytes Template() {
  std::ifstream in(TVX_SOURCE_DIR "/data/PATIENT.TAB", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ClinicalBytes table{};
  EXPECT_EQ(bytes.size(), kClinicalTableSize);
  std::copy_n(bytes.begin(), std::min(bytes.size(), table.size()), table.begin());
  return table;
}

std::string Cell(const ClinicalBytes& t, uint16_t column, uint16_t row, uint16_t width) {
  const TableCell c{column, row, width};
  return std::string(t.begin() + static_cast<long>(c.offset()),
                     t.begin() + static_cast<long>(c.offset() + width));
}

MeasurementRecord Results(uint16_t sys, uint16_t mean, uint16_t dia, uint16_t rate) {
  MeasurementRecord r;
  r.Systolic = sys;
  r.MeanPressure = mean;
  r.Diastolic = dia;
  r.PulseRate = rate;
  r.MeasuredAt = TimeStamp{91, 3, 5, 9, 7};
  return r;
}

TEST(ClinicalTemplate, LeavesEveryCellBlank) {
  const ClinicalBytes t = Template();
  std::vector<TableCell> cells{kNameCell};
  for (int p = 0; p < kClinicalPageCount; ++p) {
    for (const TableCell& c : ClinicalPageAt(p).cells) cells.push_back(c);
  }
  for (const TableCell& c : cells) EXPECT_EQ(Cell(t, c.column, c.row, c.width), std::string(c.width, ' '));
  EXPECT_EQ(ClinicalPageAt(1).cells.size(), 45u);
}

TEST(ClinicalTable, FirstSaveWritesValuesAndTheSecondTheirChanges) {
  ClinicalBytes t = Template();
  PostResults(t, Results(120, 95, 80, 72));
  EXPECT_EQ(Cell(t, 25, 47, 3), "120");
  EXPECT_EQ(Cell(t, 31, 47, 4), "    ");  // no previous value, no change entry
  EXPECT_EQ(Cell(t, 62, 46, 9), "03 05 91 ");
  EXPECT_EQ(Cell(t, 62, 47, 9), "09 07    ");

  PostResults(t, Results(125, 95, 68, 7));
  EXPECT_EQ(Cell(t, 25, 47, 3), "125");
  EXPECT_EQ(Cell(t, 31, 47, 4), "+005");
  EXPECT_EQ(Cell(t, 53, 47, 4), "+000");
  EXPECT_EQ(Cell(t, 25, 48, 3), "068");
  EXPECT_EQ(Cell(t, 31, 48, 4), "-012");
  EXPECT_EQ(Cell(t, 47, 48, 3), "007");
  EXPECT_EQ(Cell(t, 53, 48, 4), "-065");
}

TEST(ClinicalTable, APreviousValueOfZeroGivesNoChangeAndShortTextsBlankTheCell) {
  ClinicalBytes t = Template();
  WriteCell(t, TableCell{25, 47, 3}, "x0y");
  PostResults(t, Results(130, 0, 0, 0));
  EXPECT_EQ(Cell(t, 31, 47, 4), "    ");

  WriteCell(t, kNameCell, "Mario Rossi&rest");
  EXPECT_EQ(Cell(t, 20, 8, 36), "Mario Rossi" + std::string(25, ' '));
  WriteCell(t, kNameCell, "Bo&");
  EXPECT_EQ(Cell(t, 20, 8, 36), "Bo" + std::string(34, ' '));
}

}  // namespace
}  // namespace tvx
