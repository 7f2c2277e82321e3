#pragma once
// The patients' files as every program names, locks and reads them: the user list, a user's
// directory and file names (the stem from the access code, the directory from the entry, the
// drive through the file system's drive map), the trend index, the clinical table and the
// measurement files. The byte formats are formats/'s; this says which file holds what, how it is
// reached and under which lock, and gives typed results instead of boxes or messages.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/measurement_record.h"
#include "formats/trend_index.h"
#include "formats/user_list.h"
#include "platform/files.h"
#include "store/outcome.h"

namespace tvx::store {

inline constexpr char kTrendIndexSuffix[] = "&D";
inline constexpr char kClinicalTableSuffix[] = "&B";

// The DOS names of one user's files.
struct UserFiles {
  std::string directory;  // ends in ':' or '\', as UserDirectoryPart gives it
  std::string stem;       // MakeFileStem of the stored code; empty for a blank record

  // Directory, up to 8 stem characters, the dot (a ninth stem character after it) and `rest`.
  std::string Name(std::string_view rest) const;
  std::string Measurement(uint16_t number) const;  // two base-36 digits of the number
  std::string TrendIndex() const { return Name(kTrendIndexSuffix); }
  std::string ClinicalTable() const { return Name(kClinicalTableSuffix); }
};

UserFiles FilesOf(const UserEntry& entry);

// Creates, level by level, every directory that the DOS path names before its last component.
// What cannot be made is left to the open or create that follows to report.
void MakeDirectoriesFor(platform::FileSystem& fs, const std::string& dosPath);

// The lock of the user list, taken by every change of it (and, shared, by its readers).
platform::FileLock LockUserList(platform::FileSystem& fs, platform::FileSystem::LockMode mode);
// Opens USER.NME for reading and writing; when it does not exist (or is shorter than its header,
// a creation cut off), creates it with an 80-byte header of zeros whose limit words hold
// `rangeUpper` and `rangeLower`, in one crash-safe step under the list's lock. The returned file
// may not be ok (a drive that cannot be written, a list held by another workstation). A file
// opened here is for reading; every change goes through a ListChange (users/users.h), which
// opens the list again under its lock.
platform::File OpenUserListFile(platform::FileSystem& fs, uint16_t rangeUpper, uint16_t rangeLower);
// The same for a caller that holds the list's lock already.
platform::File OpenUserListLocked(platform::FileSystem& fs, uint16_t rangeUpper, uint16_t rangeLower);

// A file's bytes as they are, at most `limit` of them, for a caller that holds the lock the file's
// writers take (or needs none: a measurement file, a temporary).
Result<std::vector<uint8_t>> ReadBytes(platform::FileSystem& fs, const std::string& dosPath, std::size_t limit);

// The list's bytes as they are, at most `limit` of them, for a program that rebuilds it whole
// (deluser), and the rebuilt list written whole in one crash-safe step, under the list's lock.
Result<std::vector<uint8_t>> ReadUserListBytes(platform::FileSystem& fs, std::size_t limit);
[[nodiscard]] platform::FileSystem::Replaced ReplaceUserList(platform::FileSystem& fs, std::span<const uint8_t> bytes);

// The lock of a user's trend index, which also covers the numbering and the writing of the
// user's measurement files. The lock file lies beside the index: a writer makes its folder first
// (MakeDirectoriesFor).
platform::FileLock LockTrendIndex(platform::FileSystem& fs, const UserFiles& files, platform::FileSystem::LockMode mode);
// The lock of a user's clinical table, its own.
platform::FileLock LockClinicalTable(platform::FileSystem& fs, const UserFiles& files, platform::FileSystem::LockMode mode);

// The file whole: a trend index or a clinical table under the shared lock its writers take, a
// measurement file (only ever replaced whole) without one.
Result<std::vector<uint8_t>> ReadWhole(platform::FileSystem& fs, const std::string& dosPath);

// A user list as a reader meets it, under the list's shared lock.
struct UserRow {
  uint16_t number = 0;
  UserEntry entry;
};
struct UserListContents {
  UserListHeader header;
  std::vector<UserRow> users;  // 1 to header.Count()
};
// Damaged with detail "no header", or "user N is cut short".
Result<UserListContents> ReadUserList(platform::FileSystem& fs, const std::string& listName);

// A user's trend index, whole. Missing when there is none; Damaged when it is no index.
struct TrendContents {
  TrendIndexHeader header;
  std::vector<TrendEntry> entries;
};
Result<TrendContents> ReadTrendIndex(platform::FileSystem& fs, const UserFiles& files);

// A user's trend index held open, and the header read from it when it was opened.
struct OpenTrendIndexFile {
  platform::File file;
  TrendIndexHeader header;
  bool made = false;  // created just now, counting no entry
  // How a new index was made; NotFlushed is made all the same (every later open finds it).
  platform::FileSystem::Replaced creation = platform::FileSystem::Replaced::Flushed;
};
// Opens trend index `dosPath` for reading. Missing when there is none, or when it is shorter than
// its header (a creation cut off: never a header of zeros, whose extremes would hold the trend's
// scales at 0 for ever); Refused when it is there but cannot be opened (lastOpenFailure tells
// why); Unreadable when its header cannot be read (its zeros are no count: numbering from them
// would start again at 1, over the patient's first measurement).
Result<OpenTrendIndexFile> OpenTrendIndex(platform::FileSystem& fs, const std::string& dosPath);
// The same for writing. Only an index that is missing, or shorter than its header, is made: with
// the header a first measurement like `first` gives, in one crash-safe step (NotWritten when it
// could not be made, or not opened once made). An index that is there is never made anew.
Result<OpenTrendIndexFile> OpenOrCreateTrendIndex(platform::FileSystem& fs, const std::string& dosPath,
                                                  const MeasurementRecord& first);
// Reads window `window` of an open index up to entry `highest` into `into` (ReadTrendWindowBytes).
[[nodiscard]] bool ReadTrendWindow(platform::File& index, uint8_t window, int16_t highest, TrendWindow& into);

// Measurement file `dosPath` into `into` (its time stamp is the trend entry's, not the file's).
// Damaged with MeasurementFileStatusText as detail; `into` is then as the parse left it.
Outcome ReadMeasurement(platform::FileSystem& fs, const std::string& dosPath, MeasurementRecord& into);

// Writes measurement file `dosPath` whole, in one crash-safe step: a failure or a stop leaves no
// part of it, and a file already there keeps its old content until the new one is complete. The
// caller holds the user's trend index lock, which guards the measurement files.
[[nodiscard]] platform::FileSystem::Replaced WriteMeasurement(platform::FileSystem& fs, const std::string& dosPath,
                                                const MeasurementRecord& record);

// Whether a measurement file is there under `dosPath` (a number the index does not count may
// still name one: it is never written over).
bool MeasurementExists(platform::FileSystem& fs, const std::string& dosPath);
// Takes away a measurement file that a failed save made and no index lists, so that what the disk
// holds is what the index lists. False when the disk refuses: the file then stays, unlisted, and
// the next save with its number replaces it whole.
bool RemoveUnlistedMeasurement(platform::FileSystem& fs, const std::string& dosPath);

// Adds the entry of measurement `number` to an open trend index, in the order a stop at any point
// survives: the entry written and flushed past the count, then the header that counts it. The new
// header is made from the one on the disk, and an index that has moved on since `number` was taken
// gets no entry (NotWritten), so an entry always names its own file. When the header cannot be
// made durable the old one is put back; should even that fail, the index may count the entry
// after all (the caller looks). Gives the header now stored.
Result<TrendIndexHeader> AppendTrendEntry(platform::File& index, const MeasurementRecord& record, uint16_t number);

}  // namespace tvx::store
