#pragma once
// Fuzz inputs through the trend screen: a user's trend index, paged through and then saved into,
// and a measurement file, recalled from the trend and shown as results.
#include <span>
#include <string>
#include <vector>

#include "formats/trend_index.h"
#include "results/results_screen.h"
#include "tests/fuzz.h"
#include "tests/test_user.h"
#include "trend/trend_screen.h"
#include "users/storage.h"
#include "users/users.h"

namespace tvx::testing {

// The DOS name of one of the current user's files: the stem, the dot and `extension`.
inline std::string UserFileName(Program& p, const std::string& extension) {
  BuildUserPath(p);
  AppendStem(p);
  return p.CurrentPath + extension;
}

// The trend screen over the index, the cursor and the pages moved both ways, the entry under the
// cursor recalled (its file is not there); then a save of a fresh measurement into the index.
inline std::string RunTrendIndexOnBytes(std::span<const uint8_t> bytes) {
  FuzzProgram m;
  Program& p = m.p();
  AddSelectedUser(p, "Mario Rossi", "ROSSI");
  const std::string index = UserFileName(p, "&D");
  if (!m.Write(index, bytes)) return "the index cannot be written";

  m.Keys({keys::kLeft, keys::kLeft, keys::kPgUp, keys::kRight, keys::kPgDn, keys::kPgDn, keys::kLeft,
          keys::kEnter, keys::kSpace, keys::kEsc, keys::kEsc, keys::kEsc});
  m.Run([](Program& q) { RunTrend(q); });
  if (p.trend.TrendCursor >= kTrendWindowEntries) return "the cursor left the page";
  if (p.users.trend.currentWindow > MaxMeasurements / kTrendWindowEntries) return "a page beyond the last";
  const std::optional<std::vector<uint8_t>> shown = m.Read(index);
  if (!shown || !std::equal(shown->begin(), shown->end(), bytes.begin(), bytes.end()))
    return "the trend screen changed the index";

  // A measurement as a finished acquisition leaves it.
  p.record = MeasurementRecord{};
  p.record.SampleCount = 3;
  p.record.Systolic = 128;
  p.record.Diastolic = 84;
  p.record.MeanPressure = 99;
  p.record.PulseRate = 72;
  p.record.MeasuredAt = TimeStamp{91, 3, 5, 10, 30};
  p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
  m.Keys({platform::KeyFromChar('S'), keys::kSpace, keys::kSpace, keys::kSpace});
  m.Run([](Program& q) { RunSave(q); });
  if (!(p.StatusFlags & status::MeasurementUnsaved)) {
    // A save reported done names, in the index's newest entry, a measurement file that is there.
    const std::optional<std::vector<uint8_t>> after = m.Read(index);
    TrendIndexHeader header;
    std::vector<TrendEntry> entries;
    if (!after || !ParseTrendIndex(*after, header, entries) || entries.empty())
      return "a save reported done left no readable index";
    const TrendEntry& newest = entries.back();
    if (newest.Systolic != 128 || newest.PulseRate != 72)
      return "the newest entry is not the measurement saved";
    if (!m.Read(UserFileName(p, Base36Extension(newest.MeasurementNumber))))
      return "the newest entry names a measurement file that is not there";
  }
  return {};
}

// The measurement file of the only entry of an index, recalled from the trend screen; when it
// is accepted, the results screen with its beats stepped through.
inline std::string RunMeasurementRecallOnBytes(std::span<const uint8_t> bytes) {
  FuzzProgram m;
  Program& p = m.p();
  AddSelectedUser(p, "Mario Rossi", "ROSSI");
  TrendIndexHeader header;
  header.count = 1;
  header.highestSystolic = 128;
  header.lowestDiastolic = 84;
  header.highestPulseRate = header.lowestPulseRate = 72;
  TrendEntry entry;
  entry.Systolic = 128;
  entry.Diastolic = 84;
  entry.MeanPressure = 99;
  entry.PulseRate = 72;
  entry.MeasuredAt = TimeStamp{91, 3, 5, 10, 30};
  entry.MeasurementNumber = 1;
  std::vector<uint8_t> index(2 * kTrendRecordSize);
  header.Encode(std::span<uint8_t, kTrendRecordSize>(index.data(), kTrendRecordSize));
  entry.Encode(std::span<uint8_t, kTrendRecordSize>(index.data() + kTrendRecordSize, kTrendRecordSize));
  const std::string file = UserFileName(p, Base36Extension(1));
  if (!m.Write(UserFileName(p, "&D"), index) || !m.Write(file, bytes)) return "the files cannot be written";

  m.Keys({keys::kEnter, keys::kSpace, keys::kEsc, keys::kEsc});
  m.Run([](Program& q) { RunTrend(q); });
  if (p.StatusFlags & status::MeasurementValid) {
    if (p.StatusFlags & status::MeasurementUnsaved) return "a recalled measurement is offered for saving";
    m.Run([](Program& q) { ShowResults(q); });
    for (int k = 0; k < 3; ++k) m.Run([](Program& q) { NextBeat(q); });
    for (int k = 0; k < 5; ++k) m.Run([](Program& q) { PreviousBeat(q); });
  }
  const std::optional<std::vector<uint8_t>> after = m.Read(file);
  if (!after || !std::equal(after->begin(), after->end(), bytes.begin(), bytes.end()))
    return "the recall changed the measurement file";
  return {};
}

}  // namespace tvx::testing
