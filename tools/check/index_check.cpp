// The verdict on one user's trend index and measurement files. Entry k of the index names
// measurement file k, and a save writes the file, then the entry, then the header that counts it:
// what an interrupted save (or an older program writing in place) leaves is a count behind or
// ahead of the entries, and files past the count. The extremes in the header are the highest and
// lowest values of the counted entries.
#include <algorithm>

#include "formats/user_list.h"
#include "tools/check/folder_check.h"

namespace tvx::check {
namespace {

struct Extremes {
  uint16_t highestSystolic = 0;
  uint16_t lowestDiastolic = 0;
  uint16_t highestPulseRate = 0;
  uint16_t lowestPulseRate = 0;
  bool operator==(const Extremes&) const = default;
};

Extremes Of(const TrendIndexHeader& h) {
  return {h.highestSystolic, h.lowestDiastolic, h.highestPulseRate, h.lowestPulseRate};
}

Extremes Of(const std::vector<TrendEntry>& entries) {
  Extremes x{entries.front().Systolic, entries.front().Diastolic, entries.front().PulseRate,
             entries.front().PulseRate};
  for (const TrendEntry& e : entries) {
    x.highestSystolic = std::max(x.highestSystolic, e.Systolic);
    x.lowestDiastolic = std::min(x.lowestDiastolic, e.Diastolic);
    x.highestPulseRate = std::max(x.highestPulseRate, e.PulseRate);
    x.lowestPulseRate = std::min(x.lowestPulseRate, e.PulseRate);
  }
  return x;
}

std::string Text(const Extremes& x) {
  return "highest systolic " + std::to_string(x.highestSystolic) + ", lowest diastolic " +
         std::to_string(x.lowestDiastolic) + ", pulse rate " + std::to_string(x.lowestPulseRate) + "-" +
         std::to_string(x.highestPulseRate);
}

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string Text(const TimeStamp& t) {
  return std::to_string(1900 + t.year) + "-" + Two(t.month) + "-" + Two(t.day) + " " + Two(t.hour) + ":" +
         Two(t.minute);
}

// The name of measurement file k beside the index (STEM.&D): as the folder holds it, or as a save
// would name it when it is missing.
std::string FileName(const std::map<uint16_t, StoredMeasurement>& files, const std::string& indexName,
                     uint16_t k) {
  const auto it = files.find(k);
  if (it != files.end()) return indexName.substr(0, indexName.rfind('\\') + 1) + Utf8(it->second.name);
  return indexName.substr(0, indexName.size() - 2) + Base36Extension(k);
}

}  // namespace

IndexVerdict CheckTrendIndex(const std::optional<std::vector<uint8_t>>& index,
                             const std::map<uint16_t, StoredMeasurement>& files, const std::string& indexName,
                             const RebuildEntryFn& rebuild) {
  IndexVerdict v;
  const auto add = [&](std::string code, std::string what) {
    v.findings.push_back({std::move(code), std::move(what)});
  };
  if (!index && files.empty()) return v;  // a user without measurements
  const bool shortIndex = index && index->size() < kNewTrendIndexSize;
  const bool usable = index && !shortIndex;

  TrendIndexHeader header;
  std::vector<TrendEntry> held;
  if (usable) {
    TrendRecordBytes first{};
    std::copy_n(index->begin(), std::min(index->size(), kTrendRecordSize), first.begin());
    header = TrendIndexHeader::Decode(first);
    const std::size_t slots = std::min<std::size_t>(index->size() / kTrendRecordSize, MaxMeasurements + 1u);
    for (std::size_t k = 1; k < slots; ++k) {
      held.push_back(TrendEntry::Decode(std::span<const uint8_t, kTrendRecordSize>(
          index->data() + kTrendRecordSize * k, kTrendRecordSize)));
    }
  }
  const uint16_t raw = header.count;
  const auto counted = static_cast<uint16_t>(std::min<std::size_t>(raw, held.size()));

  if (!index) {
    add("INDEX_MISSING", indexName + " is missing; " + std::to_string(files.size()) +
                             " measurement files are stored, the first " +
                             FileName(files, indexName, files.begin()->first));
  } else if (shortIndex) {
    add("FILE_SHORT", indexName + " is " + std::to_string(index->size()) +
                          " bytes, shorter than its 10-byte header: it counts no measurement");
  } else if (raw > MaxMeasurements) {
    add("INDEX_COUNT", indexName + " counts " + std::to_string(raw) + " measurements, more than 1,280");
  } else if (raw > held.size()) {
    add("INDEX_COUNT", indexName + " counts " + std::to_string(raw) + " measurements, but holds " +
                           std::to_string(held.size()) + " entries");
  }

  bool mend = !index || shortIndex || raw > counted;
  std::vector<TrendEntry> entries(held.begin(), held.begin() + counted);
  const auto status = [&](uint16_t k) {
    const auto it = files.find(k);
    return it == files.end() ? std::optional<MeasurementFileStatus>{} : it->second.status;
  };
  const auto reportDamage = [&](uint16_t k) {
    const MeasurementFileStatus s = *status(k);
    add(s == MeasurementFileStatus::Truncated ? "FILE_SHORT" : "MEASUREMENT_DAMAGED",
        FileName(files, indexName, k) + ": " + std::string(MeasurementFileStatusText(s)) +
            " (left as it is: the curves cannot be made again)");
  };
  for (uint16_t k = 1; k <= counted; ++k) {
    TrendEntry& e = entries[k - 1u];
    if (e.MeasurementNumber != k) {
      add("INDEX_ENTRY", indexName + ": entry " + std::to_string(k) + " names measurement " +
                             std::to_string(e.MeasurementNumber) + ", but entry " + std::to_string(k) +
                             " is the one of " + FileName(files, indexName, k));
      e.MeasurementNumber = k;
      mend = true;
    }
    if (!status(k)) {
      add("MEASUREMENT_MISSING", indexName + ": entry " + std::to_string(k) + " (" + Text(e.MeasuredAt) +
                                     ") names " + FileName(files, indexName, k) +
                                     ", which is missing (left as it is: its results stay in the index)");
    } else if (*status(k) != MeasurementFileStatus::Ok) {
      reportDamage(k);
    }
  }

  // Entries written past the count for files that are there: a save stopped before its header.
  uint16_t recovered = counted;
  while (recovered < held.size() && held[recovered].MeasurementNumber == recovered + 1u &&
         status(static_cast<uint16_t>(recovered + 1u)) == MeasurementFileStatus::Ok) {
    entries.push_back(held[recovered]);
    ++recovered;
  }
  if (recovered > counted) {
    add("INDEX_COUNT", indexName + " counts " + std::to_string(raw) + " measurements, but entries " +
                           std::to_string(counted + 1u) + " to " + std::to_string(recovered) +
                           " follow for files that are stored");
    mend = true;
  }
  for (const auto& [k, file] : files) {
    if (k <= recovered) continue;
    add("MEASUREMENT_ORPHAN", FileName(files, indexName, k) + " is measurement " + std::to_string(k) +
                                  ", which " + (index ? indexName : std::string("no index")) +
                                  " does not count");
    if (file.status != MeasurementFileStatus::Ok) reportDamage(k);
  }
  if (counted > 0 && usable &&
      Of(header) != Of(std::vector<TrendEntry>(entries.begin(), entries.begin() + counted))) {
    add("INDEX_EXTREMES", indexName + ": the header holds " + Text(Of(header)) + "; the entries give " +
                              Text(Of(std::vector<TrendEntry>(entries.begin(), entries.begin() + counted))));
    mend = true;
  }
  if (!rebuild) return v;

  // Files past the entries go back in number order, as long as each is the next number.
  std::vector<std::string> appended;
  for (auto k = static_cast<uint16_t>(recovered + 1u); k <= MaxMeasurements; ++k) {
    const auto s = status(k);
    if (!s) break;
    std::optional<TrendEntry> e;
    if (*s == MeasurementFileStatus::Ok) e = rebuild(k);
    if (!e) {
      v.changes.push_back(
          "not mended: " + FileName(files, indexName, k) + " stays out of the index: " +
          (*s == MeasurementFileStatus::Ok ? "its curves cannot be analysed" : "it is damaged") +
          (files.rbegin()->first > k ? ", and so do the files after it" : ""));
      break;
    }
    e->MeasurementNumber = k;
    entries.push_back(*e);
    appended.push_back(FileName(files, indexName, k) + " put back as entry " + std::to_string(k) + " (" +
                       std::to_string(e->Systolic) + "/" + std::to_string(e->Diastolic) + " mmHg, pulse " +
                       std::to_string(e->PulseRate) + ", analysed again; time " + Text(e->MeasuredAt) +
                       " from the file)");
  }
  if (!mend && appended.empty()) return v;
  if (entries.empty()) {
    // Nothing to count: an index cut off at its creation goes, and the next save makes it anew.
    if (shortIndex) {
      v.remove = true;
      v.changes.push_back(indexName + ": removed (shorter than its header, no measurement to put in it)");
    }
    return v;
  }

  std::vector<uint8_t> out = usable ? *index : std::vector<uint8_t>{};
  out.resize(std::max(out.size(), kTrendRecordSize * (entries.size() + 1u)), 0);
  const Extremes was = Of(header);
  header.count = static_cast<uint16_t>(entries.size());
  const Extremes now = Of(entries);
  header.highestSystolic = now.highestSystolic;
  header.lowestDiastolic = now.lowestDiastolic;
  header.highestPulseRate = now.highestPulseRate;
  header.lowestPulseRate = now.lowestPulseRate;
  header.Encode(std::span<uint8_t, kTrendRecordSize>(out.data(), kTrendRecordSize));
  for (std::size_t k = 1; k <= entries.size(); ++k) {
    entries[k - 1].Encode(
        std::span<uint8_t, kTrendRecordSize>(out.data() + kTrendRecordSize * k, kTrendRecordSize));
  }
  if (!usable) {
    v.changes.push_back(indexName + ": made again with " + std::to_string(entries.size()) + " entries");
  } else if (raw != header.count) {
    v.changes.push_back(indexName + ": count " + std::to_string(raw) + " -> " + std::to_string(header.count));
  }
  for (std::size_t k = 1; k <= counted; ++k) {
    if (held[k - 1].MeasurementNumber != k) {
      v.changes.push_back(indexName + ": entry " + std::to_string(k) + " names measurement " +
                          std::to_string(k) + " again (was " + std::to_string(held[k - 1].MeasurementNumber) +
                          ")");
    }
  }
  const std::string lead = indexName + ": ";
  for (std::string& line : appended) v.changes.push_back(lead + line);
  if (usable && was != now) v.changes.push_back(indexName + ": extremes " + Text(was) + " -> " + Text(now));
  v.mended = std::move(out);
  return v;
}

}  // namespace tvx::check
