#pragma once
// One fuzz input as a patient's clinical table: a save posts its results into it, then Registra
// shows its four pages, edits a cell and prints it.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "formats/clinical_cells.h"
#include "program/handlers.h"
#include "tests/fuzz.h"
#include "tests/test_user.h"
#include "users/clinical_table.h"
#include "users/users.h"

namespace tvx::testing {

inline std::string RunClinicalTableOnBytes(std::span<const uint8_t> bytes) {
  FuzzProgram m;
  Program& p = m.p();
  AddSelectedUser(p, "Mario Rossi", "ROSSI");
  BuildUserPath(p);
  AppendStem(p);
  const std::string table = p.CurrentPath + "&B";
  if (!m.Write(table, bytes)) return "the table cannot be written";
  const bool whole = bytes.size() == kClinicalTableSize;

  p.record.Systolic = 128;
  p.record.Diastolic = 84;
  p.record.MeanPressure = 99;
  p.record.PulseRate = 72;
  p.record.MeasuredAt = TimeStamp{91, 3, 5, 10, 30};
  m.Keys({keys::kSpace});  // the box of a table of the wrong length
  m.Run([](Program& q) { PostResultsToTable(q); });
  std::optional<std::vector<uint8_t>> after = m.Read(table);
  if (!after) return "the table is gone after the posting";
  if (whole) {
    // The table holds exactly what the posting makes of the bytes read.
    ClinicalBytes expected;
    std::copy(bytes.begin(), bytes.end(), expected.begin());
    PostResults(expected, p.record);
    if (!std::equal(after->begin(), after->end(), expected.begin(), expected.end()))
      return "the posted table is not the table read with the results posted";
  } else if (!std::equal(after->begin(), after->end(), bytes.begin(), bytes.end())) {
    return "a table of the wrong length was changed by the posting";
  }

  const std::vector<uint8_t> posted = *after;
  m.Keys({keys::kSpace, keys::kEnter, platform::KeyFromChar('x'), keys::kEnter, keys::kDown, keys::kCtrlP,
          keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kPgUp, keys::kEsc});
  m.Run([](Program& q) { RunRegistra(q); });
  after = m.Read(table);
  if (!after) return "the table is gone after Registra";
  if (after->size() != posted.size()) return "Registra changed the length of the table";
  if (!whole && *after != posted) return "Registra changed a table of the wrong length";
  return {};
}

}  // namespace tvx::testing
