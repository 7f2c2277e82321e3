/*
 * Checks the clinical table as raw bytes: first the template from the data folder, whose cells
 * must be blank and set apart from their labels, then what PostResults and WriteCell put into a
 * copy of it. Cells are addressed by column, row and width. The table itself carries the previous
 * values, so it takes two posts to the same bytes to see changes.
 */
#include "formats/clinical_cells.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tvx {
namespace {

// A file of another size fails the test, but the copy is bounded by the smaller of the two sizes,
// so it stays within both buffers and any remainder of the table is zero.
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

// The mean comes before the diastolic: Results(120, 95, 80, 72) is 120 over 80 with a mean of 95.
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

TEST(ClinicalTemplate, NoValueIsGluedToItsLabelAndTheDateAndTimeHaveTheirSeparators) {
  const ClinicalBytes t = Template();
  // Every cell the user edits, the name and the posted values: a blank on either side, or the
  // stroke between the two readings of a home measurement.
  std::vector<TableCell> cells{kNameCell,   {25, 47, 3}, {31, 47, 4}, {47, 47, 3}, {53, 47, 4}, {25, 48, 3},
                               {31, 48, 4}, {47, 48, 3}, {53, 48, 4}, {62, 46, 9}, {62, 47, 9}};
  for (int p = 0; p < kClinicalPageCount; ++p) {
    for (const TableCell& c : ClinicalPageAt(p).cells) cells.push_back(c);
  }
  for (const TableCell& c : cells) {
    // Needs a cell that does not begin at the table's first byte.
    const char before = static_cast<char>(t[c.offset() - 1]);
    const char after = static_cast<char>(t[c.offset() + c.width]);
    EXPECT_TRUE(before == ' ' || before == '/') << c.column << "," << c.row << " after '" << before << "'";
    EXPECT_TRUE(after == ' ' || after == '/') << c.column << "," << c.row << " before '" << after << "'";
  }
  // "Compilata il" (row 6) has a cell, the first of page 1.
  EXPECT_EQ(Cell(t, 6, 6, 12), "Compilata il");
  const TableCell first = ClinicalPageAt(0).cells[0];
  EXPECT_EQ(first.row, 6);
  // The label fills columns 6 to 17, so a start beyond 18 leaves at least one column between them.
  EXPECT_GT(first.column, 6 + 12);
  // The posted date and time read as a date and a time; the digits' places stay blank.
  EXPECT_EQ(Cell(t, 62, 46, 9), "  /  /   ");
  EXPECT_EQ(Cell(t, 62, 47, 9), "  :      ");
  // Rows of 74 bytes, each ended by CR LF, the last cut short.
  for (size_t end = kClinicalRowBytes; end <= kClinicalTableSize; end += kClinicalRowBytes) {
    EXPECT_EQ(t[end - 2], '\r') << end;
    EXPECT_EQ(t[end - 1], '\n') << end;
  }
  EXPECT_EQ(t[kClinicalTableSize - 2], '\r');
  EXPECT_EQ(t[kClinicalTableSize - 1], '\n');
}

TEST(ClinicalTable, FirstSaveWritesValuesAndTheSecondTheirChanges) {
  ClinicalBytes t = Template();
  PostResults(t, Results(120, 95, 80, 72));
  EXPECT_EQ(Cell(t, 25, 47, 3), "120");
  EXPECT_EQ(Cell(t, 31, 47, 4), "    ");  // no previous value, no change entry
  EXPECT_EQ(Cell(t, 62, 46, 9), "03/05/91 ");
  EXPECT_EQ(Cell(t, 62, 47, 9), "09:07    ");

  // Each change is the new value minus the one still in the table: 125 - 120 gives +005, 68 - 80
  // gives -012 and 7 - 72 gives -065. The unchanged mean gives +000, unlike the blank of a first
  // post.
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
  // The cell holds text, but its value counts as zero, so the change stays blank instead of
  // reading +130.
  WriteCell(t, TableCell{25, 47, 3}, "x0y");
  PostResults(t, Results(130, 0, 0, 0));
  EXPECT_EQ(Cell(t, 31, 47, 4), "    ");

  // The text ends at '&' and blanks fill the cell: 11 characters and 25 blanks make 36. The
  // shorter name written next must also wipe out what this one leaves.
  WriteCell(t, kNameCell, "Mario Rossi&rest");
  EXPECT_EQ(Cell(t, 20, 8, 36), "Mario Rossi" + std::string(25, ' '));
  WriteCell(t, kNameCell, "Bo&");
  EXPECT_EQ(Cell(t, 20, 8, 36), "Bo" + std::string(34, ' '));
}

}  // namespace
}  // namespace tvx
