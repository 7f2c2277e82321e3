// Names, locks and readers of the patients' files.
#include "store/patient_files.h"

#include <array>

#include "formats/measurement_file.h"

namespace tvx::store {

using platform::FileSystem;

std::string UserFiles::Name(std::string_view rest) const {
  std::string path = directory;
  AppendStemTo(path, stem);
  path += rest;
  return path;
}

std::string UserFiles::Measurement(uint16_t number) const { return Name(Base36Extension(number)); }

UserFiles FilesOf(const UserEntry& entry) { return UserFiles{UserDirectoryPart(entry), MakeFileStem(entry.Code())}; }

void MakeDirectoriesFor(FileSystem& fs, const std::string& dosPath) {
  std::size_t end = dosPath.find('\\');
  if (end == std::string::npos) return;
  // Each component followed by a separator is a directory; the last component is the file.
  for (std::size_t next = dosPath.find('\\', end + 1); next != std::string::npos;
       next = dosPath.find('\\', next + 1)) {
    const std::string directory = dosPath.substr(0, next);
    if (!fs.IsDirectory(directory) && !fs.MakeDirectory(directory)) {
      if (!fs.IsDirectory(directory)) return;
    }
  }
}

platform::FileLock LockUserList(FileSystem& fs, FileSystem::LockMode mode) { return fs.Lock(kUserListFileName, mode); }

platform::File OpenUserListFile(FileSystem& fs, uint16_t rangeUpper, uint16_t rangeLower) {
  platform::File f = fs.Open(kUserListFileName, true);
  if (f.ok() && f.Size() >= static_cast<int64_t>(kUserRecordSize)) return f;
  // There but not writable: never overwrite it.
  if (!f.ok() && fs.lastOpenFailure() != FileSystem::OpenFailure::Missing) return f;
  f.Close();
  platform::FileLock lock = LockUserList(fs, FileSystem::LockMode::Exclusive);
  if (!lock.held()) return {};
  return OpenUserListLocked(fs, rangeUpper, rangeLower);
}

platform::File OpenUserListLocked(FileSystem& fs, uint16_t rangeUpper, uint16_t rangeLower) {
  platform::File f = fs.Open(kUserListFileName, true);
  if (f.ok() && f.Size() >= static_cast<int64_t>(kUserRecordSize)) return f;
  if (!f.ok() && fs.lastOpenFailure() != FileSystem::OpenFailure::Missing) return f;
  f.Close();
  // Missing, or shorter than its header (a creation that was cut off): no user can be in it, so
  // it is made anew in one step.
  UserListHeader header;
  header.SetRange(rangeUpper, rangeLower);
  // Made but not flushed is made: every later open finds it.
  if (!platform::Written(fs.ReplaceWhole(kUserListFileName, header.bytes))) return {};
  return fs.Open(kUserListFileName, true);
}

Result<std::vector<uint8_t>> ReadBytes(FileSystem& fs, const std::string& dosPath, std::size_t limit) {
  std::optional<std::vector<uint8_t>> bytes = fs.ReadWhole(dosPath, limit);
  if (!bytes) {
    return fs.lastOpenFailure() == FileSystem::OpenFailure::Missing ? Failure::Missing : Failure::Refused;
  }
  return std::move(*bytes);
}

Result<std::vector<uint8_t>> ReadUserListBytes(FileSystem& fs, std::size_t limit) {
  return ReadBytes(fs, kUserListFileName, limit);
}

FileSystem::Replaced ReplaceUserList(FileSystem& fs, std::span<const uint8_t> bytes) {
  return fs.ReplaceWhole(kUserListFileName, bytes);
}

platform::FileLock LockTrendIndex(FileSystem& fs, const UserFiles& files, FileSystem::LockMode mode) {
  return fs.Lock(files.TrendIndex(), mode);
}

platform::FileLock LockClinicalTable(FileSystem& fs, const UserFiles& files, FileSystem::LockMode mode) {
  return fs.Lock(files.ClinicalTable(), mode);
}

Result<std::vector<uint8_t>> ReadWhole(FileSystem& fs, const std::string& dosPath) {
  platform::FileLock lock;
  if (dosPath.ends_with(kTrendIndexSuffix) || dosPath.ends_with(kClinicalTableSuffix)) {
    lock = fs.Lock(dosPath, FileSystem::LockMode::Shared);
    if (lock.busy()) return Failure::Busy;
  }
  platform::File f = fs.Open(dosPath, false);
  if (!f.ok()) {
    return fs.lastOpenFailure() == FileSystem::OpenFailure::Missing ? Failure::Missing : Failure::Refused;
  }
  const int64_t size = f.Size();
  if (size < 0) return Failure::Unreadable;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  if (f.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != static_cast<int32_t>(bytes.size())) {
    return Failure::Unreadable;
  }
  return bytes;
}

Result<UserListContents> ReadUserList(FileSystem& fs, const std::string& listName) {
  const platform::FileLock lock = fs.Lock(listName, FileSystem::LockMode::Shared);
  if (lock.busy()) return Failure::Busy;
  platform::File f = fs.Open(listName, false);
  if (!f.ok()) {
    return fs.lastOpenFailure() == FileSystem::OpenFailure::Missing ? Failure::Missing : Failure::Refused;
  }
  UserListContents list;
  if (!ReadHeader(f, list.header)) return {Failure::Damaged, "no header"};
  for (uint16_t n = 1; n <= list.header.Count(); ++n) {
    UserRow row{n, {}};
    if (!ReadEntry(f, n, row.entry)) return {Failure::Damaged, "user " + std::to_string(n) + " is cut short"};
    list.users.push_back(row);
  }
  return list;
}

Result<TrendContents> ReadTrendIndex(FileSystem& fs, const UserFiles& files) {
  const std::string dos = files.TrendIndex();
  if (!fs.Exists(dos)) return Failure::Missing;
  Result<std::vector<uint8_t>> bytes = ReadWhole(fs, dos);
  if (!bytes) return {bytes.failure(), bytes.detail()};
  TrendContents trend;
  if (!ParseTrendIndex(*bytes, trend.header, trend.entries)) return Failure::Damaged;
  return trend;
}

namespace {

bool HoldsHeader(platform::File& index) { return index.Size() >= static_cast<int64_t>(kNewTrendIndexSize); }

Result<OpenTrendIndexFile> WithHeader(platform::File index) {
  OpenTrendIndexFile got{std::move(index), {}};
  if (!ReadTrendIndexHeader(got.file, got.header)) return Failure::Unreadable;
  return got;
}

}  // namespace

Result<OpenTrendIndexFile> OpenTrendIndex(FileSystem& fs, const std::string& dosPath) {
  platform::File index = fs.Open(dosPath, false);
  if (!index.ok()) {
    return fs.lastOpenFailure() == FileSystem::OpenFailure::Missing ? Failure::Missing : Failure::Refused;
  }
  if (!HoldsHeader(index)) return Failure::Missing;
  return WithHeader(std::move(index));
}

Result<OpenTrendIndexFile> OpenOrCreateTrendIndex(FileSystem& fs, const std::string& dosPath,
                                                  const MeasurementRecord& first) {
  platform::File index = fs.Open(dosPath, true);
  if (index.ok() && HoldsHeader(index)) return WithHeader(std::move(index));
  if (!index.ok() && fs.lastOpenFailure() != FileSystem::OpenFailure::Missing) return Failure::Refused;
  index.Close();
  OpenTrendIndexFile got;
  got.header = TrendIndexHeader::ForFirstMeasurement(first);
  got.made = true;
  got.creation = fs.ReplaceWhole(dosPath, got.header.NewFileBytes());
  if (!platform::Written(got.creation) || !(got.file = fs.Open(dosPath, true)).ok()) return Failure::NotWritten;
  return got;
}

bool ReadTrendWindow(platform::File& index, uint8_t window, int16_t highest, TrendWindow& into) {
  return ReadTrendWindowBytes(index, window, highest, into);
}

Outcome ReadMeasurement(FileSystem& fs, const std::string& dosPath, MeasurementRecord& into) {
  platform::File f = fs.Open(dosPath, false);
  if (!f.ok()) {
    return fs.lastOpenFailure() == FileSystem::OpenFailure::Missing ? Failure::Missing : Failure::Refused;
  }
  // Bytes after the phono block mean nothing, so no more than the largest file is read; a block
  // longer than its curve is refused, never read past the record.
  std::vector<uint8_t> bytes(kMaxMeasurementFileSize);
  const int32_t n = f.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  f.Close();
  if (n < 0) return Failure::Unreadable;
  bytes.resize(static_cast<std::size_t>(n));
  const MeasurementFileStatus status = ParseMeasurementFile(bytes, into);
  if (status != MeasurementFileStatus::Ok) return {Failure::Damaged, std::string(MeasurementFileStatusText(status))};
  return Done{};
}

FileSystem::Replaced WriteMeasurement(FileSystem& fs, const std::string& dosPath, const MeasurementRecord& record) {
  return fs.ReplaceWhole(dosPath, SerialiseMeasurementFile(record));
}

bool MeasurementExists(FileSystem& fs, const std::string& dosPath) { return fs.Exists(dosPath); }

bool RemoveUnlistedMeasurement(FileSystem& fs, const std::string& dosPath) { return fs.Delete(dosPath); }

Result<TrendIndexHeader> AppendTrendEntry(platform::File& index, const MeasurementRecord& record,
                                          uint16_t number) {
  // One read short would count the new entry as the first and put it over entry 1.
  TrendIndexHeader header;
  if (!ReadTrendIndexHeader(index, header)) return Failure::Unreadable;
  const uint16_t oldCount = header.count;
  if (number != 0 && static_cast<uint32_t>(oldCount) + 1u != number) return Failure::NotWritten;
  // The extremes come from stored entries only: a header that counts none (a first save stopped
  // between its header and its entry) holds the values of a measurement that was never stored.
  if (oldCount == 0) {
    const TrendIndexHeader first = TrendIndexHeader::ForFirstMeasurement(record);
    header.highestSystolic = first.highestSystolic;
    header.lowestDiastolic = first.lowestDiastolic;
    header.highestPulseRate = first.highestPulseRate;
    header.lowestPulseRate = first.lowestPulseRate;
  }
  header.count = static_cast<uint16_t>(oldCount + 1);
  header.Include(record);

  // Entry k lies at 15 k; when the last window was full, that is just past the 85 slots the
  // trend screen reads, the first entry of the next window. The bytes before it stay as they
  // are (the window the program reads and writes back holds them unchanged).
  std::array<uint8_t, kTrendRecordSize> entryBytes{};
  TrendEntry::FromRecord(record, header.count).Encode(entryBytes);
  const auto entryAt = static_cast<uint32_t>(kTrendRecordSize * header.count);

  // A stop between the entry and the header leaves bytes past the count, which are no entry, and
  // never a count that names a missing entry. What ends up on disk is the same as writing the
  // header first. The old header bytes are written back should the new header fail: read short,
  // they would put zeros over the count of every entry.
  std::array<uint8_t, kTrendRecordSize> oldHeaderBytes{};
  const int32_t oldHeaderRead = index.Seek(0) ? index.Read(oldHeaderBytes.data(), kTrendRecordSize) : -1;
  if (oldHeaderRead < static_cast<int32_t>(kNewTrendIndexSize)) return Failure::Unreadable;
  std::array<uint8_t, kTrendRecordSize> headerBytes{};
  header.Encode(headerBytes);
  constexpr auto kRecord = static_cast<int32_t>(kTrendRecordSize);
  const bool entryStored =
      index.Seek(entryAt) && index.Write(entryBytes.data(), kTrendRecordSize) == kRecord && index.Sync();
  if (!entryStored) return Failure::NotWritten;
  const bool headerWritten = index.Seek(0) && index.Write(headerBytes.data(), kTrendRecordSize) == kRecord;
  if (!headerWritten || !index.Sync()) {
    if (headerWritten && index.Seek(0) && index.Write(oldHeaderBytes.data(), kTrendRecordSize) == kRecord) {
      // The append is reported as failed whatever this flush does; there is nothing left to try.
      (void)index.Sync();
    }
    return Failure::NotWritten;
  }
  return header;
}

}  // namespace tvx::store
