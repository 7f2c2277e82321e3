#pragma once
// Measurement storage: the Salva handler, the measurement files of a user (named from the stem
// with two base-36 digits of the measurement number as extension) and the user's trend index
// (formats/trend_index.h for its format). Every user file name is built in CurrentPath first.
//
// A save is all or nothing: when any write fails, no measurement file of this save is left
// behind (as far as the disk still lets it be removed), no trend entry is added, and the
// measurement stays unsaved, so the user can simply save again. The measurement file is written
// whole in one crash-safe step and flushed, then its entry, then the header that counts it, each
// flushed; the clinical table is posted only after that. A stop at any point leaves the saves
// before it whole and this one absent or whole. The numbering runs under the index's lock, so
// workstations that share the folder never take one number twice.
#include <cstdint>
#include <string_view>

#include "formats/trend_index.h"
#include "program/handlers.h"

namespace tvx {

// The Salva handler of the main menu.
void RunSave(Program& p);

// Sets the MeasurementNumber of the next save from the trend index and builds its file name in
// CurrentPath; sets or clears MeasurementLimitReached. False when no name can be built (no
// readable user entry, or an index that is there but cannot be opened) and when there is no
// index to count from while the first number's file is stored already (it is never replaced).
bool NextMeasurementName(Program& p);
// Writes the current record as the file named in CurrentPath. False on failure (reported).
[[nodiscard]] bool WriteMeasurementFile(Program& p);
// Adds the current measurement to the trend index. False on failure (reported).
[[nodiscard]] bool AppendTrendEntry(Program& p);

// What opening the trend index found.
enum class TrendIndexOpen : uint8_t {
  Opened,        // the file is open; NoTrendData tells whether it holds entries
  Missing,       // there is no index yet (NoTrendData set)
  DriveFailed,   // the drive is not ready (or write-protected, when creating): nothing opened
  Unavailable,   // the index is there but cannot be opened, or no name could be built
  CreateFailed,  // a new index could not be written (reported, StorageWriteFailed set)
};

// The lock of the current user's trend index (and of the numbering of new measurement files);
// sets storage::FileBusy when another workstation held it for the whole lock wait.
platform::FileLock LockTrendIndex(Program& p);

// Opens the index for reading and loads the header and the newest-entry position into
// p.users.trend, or sets NoTrendData. The file stays open for the caller.
platform::File OpenTrendIndex(Program& p, TrendIndexOpen* result = nullptr);
// An index shorter than its 10 header bytes (a creation that was cut off) counts as missing.
// The same for writing, creating an empty index (10 bytes) when there is none or it is such a
// short one; an existing index that cannot be opened is never made anew (Unavailable, with
// storage::FileRefused telling why).
platform::File OpenOrCreateTrendIndex(Program& p, TrendIndexOpen* result = nullptr);
// OpenTrendIndex, then makes the last window current and reads it (when it holds entries).
platform::File OpenLastTrendWindow(Program& p, TrendIndexOpen* result = nullptr);
// Reads window `window` up to entry `highest` (0 to 83) into p.users.trend.window.
[[nodiscard]] bool ReadTrendWindow(Program& p, platform::File& index, uint8_t window, int16_t highest);

// Loads the measurement file of a trend entry into `into` and gives it the entry's time stamp.
// False when the drive is not ready (DriveNotReady set) or the file is missing or unreadable
// (a beep; `into` is left as it was). The results of the entry are the caller's to show.
[[nodiscard]] bool LoadMeasurement(Program& p, const TrendEntry& entry, MeasurementRecord& into);

// Clears the 408 x 14 strip 100 pixels below PanelOrigin and writes the text there.
void ShowStatusLine(Screen& s, std::string_view text);
// Closes `current`, deletes the file named in CurrentPath (unless `deleteFile` is false: an
// existing trend index is never removed for a failed append), shows the disk error lines, waits
// for a key and clears them.
void ReportWriteFailure(Program& p, platform::File& current, bool deleteFile = true);

}  // namespace tvx
