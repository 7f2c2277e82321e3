#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvx::platform {

class FileSystem;
class FolderNames;

// An advisory lock on one data file, shared by every process that opens the same folder, on this
// machine or another (NFS, SMB). It lies on a lock file beside the data file (".NAME.lck"), never
// on the data file itself, because a data file written whole is replaced by a new file under the
// same name: a lock on the old file would protect nothing. Released when it goes out of scope.
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Another process held the lock for the whole wait: nothing may be changed.
  bool busy() const { return busy_; }
  void Release();

 private:
  friend class FileSystem;
class FolderNames;
  int fd_ = -1;
  bool busy_ = false;
};

// An open file of the DOS file services. Closing happens at the latest when it goes out of scope.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool ok() const { return fd_ >= 0; }
  // Bytes read (0 at the end), or -1 on a read error.
  [[nodiscard]] int32_t Read(void* buffer, uint32_t count);
  // Bytes written; fewer than asked means the disk is full; -1 on a write error.
  [[nodiscard]] int32_t Write(const void* buffer, uint32_t count);
  [[nodiscard]] bool Seek(uint32_t offset);  // from the start
  [[nodiscard]] int64_t Size();
  // Flushes what was written to the disk itself (fsync): a write counts as stored only then.
  [[nodiscard]] bool Sync();
  void Close();

 private:
  friend class FileSystem;
class FolderNames;
  File(int fd, FileSystem* fs) : fd_(fd), fs_(fs) {}
  int fd_ = -1;
  FileSystem* fs_ = nullptr;
  bool failReads_ = false;  // a test hook: FileSystem::FailReading
};

// DOS file services over a map of drive letters to host folders. The working folder is drive A:,
// the current drive. Both "\" and "/" separate names; an existing name is found whatever its
// case; ".." never leaves a drive's folder; a letter without a folder is a drive that is not
// ready. Every drive's current directory is its root, since the program never changes it.
class FileSystem {
 public:
  explicit FileSystem(std::string workingFolder);
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  void MapDrive(char letter, std::string folder);
  char currentDrive() const { return 'A'; }
  // The host path of a DOS path, or nothing when its drive is not mapped.
  std::optional<std::string> HostPath(std::string_view dosPath) const;

  File Open(std::string_view dosPath, bool forWriting);
  File Create(std::string_view dosPath);  // creates or truncates, opened for reading and writing

  // Why the last Open found nothing to open.
  enum class OpenFailure : uint8_t {
    None,
    Missing,    // no such file: the only case in which a writer may create one
    ReadOnly,   // there, but write-protected (permission bits, a read-only mount)
    DiskError,  // there, but the disk refused it (an I/O error, no descriptors left)
  };
  OpenFailure lastOpenFailure() const { return lastOpenFailure_; }

  // The whole of a file, at most `limit` bytes; nothing when it cannot be opened
  // (lastOpenFailure says why).
  [[nodiscard]] std::optional<std::vector<uint8_t>> ReadWhole(std::string_view dosPath, std::size_t limit);
  // Makes `bytes` the whole content of the file in one step that a crash cannot cut in half: a
  // temporary file in the same folder is written, flushed, renamed over the old name, and the
  // folder is flushed. On any failure the old file (or its absence) is left exactly as it was.
  // An existing file that cannot be opened for writing is never replaced (lastOpenFailure says
  // why).
  [[nodiscard]] bool ReplaceWhole(std::string_view dosPath, std::span<const uint8_t> bytes);

  enum class LockMode : uint8_t { Shared, Exclusive };
  // Takes the lock of a data file, waiting up to the lock wait for another process to let go
  // (busy() when it never did). Where no lock can be had at all (a folder that cannot be written,
  // a network mount without a lock service) the caller goes on without one: readers are served,
  // and writers fail at their writes as they would anyway.
  FileLock Lock(std::string_view dosPath, LockMode mode);
  void SetLockWait(uint64_t micros) { lockWait_ = micros; }
  [[nodiscard]] bool Delete(std::string_view dosPath);
  [[nodiscard]] bool MakeDirectory(std::string_view dosPath);
  bool IsDirectory(std::string_view dosPath) const;
  bool Exists(std::string_view dosPath) const;

  struct DriveState {
    bool ready = false;
    bool writeProtected = false;
  };
  // Ready: the drive's folder exists and can be read. Write-protected: it cannot be written.
  // The probe creates nothing.
  DriveState ProbeDrive(char letter) const;

  // Test hooks: the n-th change of the disk (0-based: a create, a write, a flush, a rename, a
  // delete, a directory made) and every later one fails; a drive can be made to look
  // write-protected.
  void FailChangesFrom(int64_t n) {
    failFrom_ = n;
    failUntil_ = -1;
  }
  // Only the n-th change fails (a write refused once, a bad sector); the others succeed.
  void FailOneChange(int64_t n) {
    failFrom_ = n;
    failUntil_ = n + 1;
  }
  // The process ends with SIGKILL at the n-th change, before making it; a write is cut in half
  // first, as a process killed in the middle of a long write leaves it.
  void KillAtChange(int64_t n) { killAt_ = n; }
  int64_t changeCount() const { return changes_; }
  void SetWriteProtected(char letter, bool on);
  // Every later Open of this file fails as a disk error would.
  void FailOpening(std::string_view dosPath);
  // Every read of this file opened later fails as an unreadable sector would; it still opens and
  // has its size.
  void FailReading(std::string_view dosPath);

 private:
  friend class File;
  enum class Step : uint8_t { Go, Fail, Kill };
  Step NextChange();
  bool AllowChange();
  [[noreturn]] static void Die();
  std::optional<std::string> DriveFolder(char letter) const;
  std::map<char, std::string> drives_;
  std::set<char> protected_;
  int64_t failFrom_ = -1;
  int64_t failUntil_ = -1;  // first change that succeeds again; -1: none
  int64_t changes_ = 0;
  int64_t killAt_ = -1;
  uint64_t lockWait_ = 5'000'000;  // microseconds
  std::set<std::string> failOpening_;
  std::set<std::string> failReading_;
  OpenFailure lastOpenFailure_ = OpenFailure::None;
  // The names of the folders looked into, so that a name in another case is found without
  // reading a whole folder at every lookup.
  std::unique_ptr<FolderNames> names_;
};

}  // namespace tvx::platform
