#pragma once
// The check of a data folder and its repair: USER.NME, and for every user the trend index, the
// measurement files and what a cut-off write left behind. Folders written by earlier programs,
// which wrote the list and the index in place, come with counts that name records never written,
// chains that miss users, and measurement files the index never got.
//
// The verdicts on the list and on one user's index are pure functions of the stored bytes (what
// is wrong, and the bytes that mend it); CheckFolder reads the folder through the host layer
// under the writers' locks, asks for the verdicts and, to repair, copies every file it changes
// into a backup folder before it writes the mended file in one crash-safe step.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/measurement_file.h"
#include "formats/trend_index.h"
#include "platform/files.h"

namespace tvx::check {

// One thing found: a code (LIST_CHAIN, INDEX_COUNT ...) and what, in words, naming the file.
struct Finding {
  std::string code;
  std::string what;
};

// What the list holds, and the bytes that mend it.
struct ListVerdict {
  std::vector<Finding> findings;
  std::vector<std::string> changes;            // what `mended` changes, one line each
  std::optional<std::vector<uint8_t>> mended;  // nothing when nothing can be mended
};
ListVerdict CheckUserList(std::span<const uint8_t> list);

// A measurement file found in the user's folder.
struct StoredMeasurement {
  std::string name;  // as the folder holds it
  MeasurementFileStatus status = MeasurementFileStatus::Ok;
};

// The trend entry of a measurement file the index does not name, made again from what is stored:
// the results of the file's analysis and the time it was written. Nothing when its analysis fails.
using RebuildEntryFn = std::function<std::optional<TrendEntry>(uint16_t number)>;

struct IndexVerdict {
  std::vector<Finding> findings;
  std::vector<std::string> changes;
  std::optional<std::vector<uint8_t>> mended;
  bool remove = false;  // shorter than its header and nothing to put in it
};
// `index` is nothing when the user has no index; `files` are the measurement files by number;
// `indexName` names the index in the messages. `rebuild` is asked only to mend.
IndexVerdict CheckTrendIndex(const std::optional<std::vector<uint8_t>>& index,
                             const std::map<uint16_t, StoredMeasurement>& files, const std::string& indexName,
                             const RebuildEntryFn& rebuild);

struct Options {
  bool repair = false;
  // The backup folder's name in the working folder (tensiovex-check-backup-YYYYMMDD-HHMMSS); a
  // folder of that name already there is never written into: "-2", "-3" ... are added.
  std::string backupName;
};

struct Report {
  std::vector<Finding> findings;  // in the order of the users
  std::vector<std::string> changes;
  // What could not be read or written (a drive not mapped, a folder that cannot be listed, a lock
  // held elsewhere): the check is incomplete.
  std::vector<std::string> failures;
  std::string backupFolder;  // host path; empty when nothing was changed
  uint16_t users = 0;
  uint32_t measurements = 0;  // measurement files looked at
  bool noList = false;        // the working folder holds no USER.NME (nor Measure.cfg: no data folder)
};

// Checks the folder of drive A: and the users' data folders, and mends what it can with
// options.repair.
Report CheckFolder(platform::FileSystem& fs, const Options& options);

// DOS text (code page 437) as UTF-8.
std::string Utf8(std::string_view cp437);

}  // namespace tvx::check
