// Names, locks and readers of the patients' files.
#include "store/patient_files.h"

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

}  // namespace tvx::store
