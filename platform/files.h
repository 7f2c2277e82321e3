#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

  // The lock is held: the file may be changed.
  bool held() const { return fd_ >= 0; }
  // Another process held the lock for the whole wait: nothing may be changed.
  bool busy() const { return busy_; }
  // No lock that excludes the other workstations could be had (the lock file cannot be made or
  // opened for writing, the file system refuses locks): nothing may be changed, and
  // `readOnly` tells whether it was the permissions (or a write-protected folder) or the disk.
  bool refused() const { return refused_; }
  bool readOnly() const { return readOnly_; }
  void Release();

 private:
  friend class FileSystem;
  int fd_ = -1;
  bool busy_ = false;
  bool refused_ = false;
  bool readOnly_ = false;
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
  File(int fd, FileSystem* fs) : fd_(fd), fs_(fs) {}
  int fd_ = -1;
  FileSystem* fs_ = nullptr;
  bool failReads_ = false;  // FileSystem::ReadsFail said so at the opening
};

// DOS file services over a map of drive letters to host folders. The working folder is drive A:,
// the current drive. Both "\" and "/" separate names; an existing name is found whatever its
// case; ".." never leaves a drive's folder; a letter without a folder is a drive that is not
// ready. Every drive's current directory is its root, since the program never changes it.
class FileSystem {
 public:
  explicit FileSystem(std::string workingFolder);
  virtual ~FileSystem();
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
  // What a whole write did. Flushed: the new content is there and on the disk. NotFlushed: the
  // new content is there (every later read sees it), but the disk reported an error at the
  // folder's flush, so a power cut might still bring the old file back. NotWritten: the old file
  // (or its absence) is left exactly as it was.
  enum class Replaced : uint8_t { NotWritten, Flushed, NotFlushed };
  // Makes `bytes` the whole content of the file in one step that a crash cannot cut in half: a
  // temporary file in the same folder is written, flushed, renamed over the old name, and the
  // folder is flushed. An existing file that cannot be opened for writing, or one in a folder
  // that nobody may write, is never replaced (lastOpenFailure says why).
  // The caller holds the exclusive lock that guards every write of this file (its own, or for a
  // measurement file its user's trend index). So the temporary files of this name already in the
  // folder (".NAME.XXXXXX") belong to no writer still at work: they were left by writers stopped
  // in the middle, and are taken away first. The folder is looked through for them once, at the
  // first whole write into it (a later leftover goes at the next start, or with tensiovex-check).
  [[nodiscard]] Replaced ReplaceWhole(std::string_view dosPath, std::span<const uint8_t> bytes);
  // Makes a new file whose whole content is `bytes`, in the same crash-safe step, but never over
  // an existing file, even one that another workstation makes at the same moment: the flushed
  // temporary is linked to the name, which fails when the name is taken. (Where the file system
  // has no hard links, the temporary is renamed to the name unless it exists.)
  enum class CreateResult : uint8_t { Created, Exists, Failed };
  [[nodiscard]] CreateResult CreateWhole(std::string_view dosPath, std::span<const uint8_t> bytes);

  enum class LockMode : uint8_t { Shared, Exclusive };
  // Takes the lock of a data file, waiting up to the lock wait for another process to let go
  // (busy() when it never did). Every lock is an open-file-description lock on a lock file that
  // every account which may write the folder may open for writing, so all writers exclude one
  // another, whoever made the lock file. An exclusive lock that cannot be had that way is
  // refused(): the caller changes nothing. A shared lock is only for reading: where its lock
  // file cannot be made (a folder this account may not write) the reader goes on without one.
  FileLock Lock(std::string_view dosPath, LockMode mode);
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

  // The steps at which the disk may fail or the process stop, for a test double of the file
  // system to choose (it derives from this class); here, every step goes ahead.
  enum class Step : uint8_t { Go, Fail, Kill };

 protected:
  // Before each change of the disk (a create, a write, a flush, a rename, a delete, a directory
  // made): go on, fail it, or end the process there (a write cut in half first).
  virtual Step NextChange() { return Step::Go; }
  // Whether an Open of this host path fails as a disk error would.
  virtual bool OpenFails(const std::string& /*hostPath*/) const { return false; }
  // Whether every read of a file opened at this host path fails as an unreadable sector would.
  virtual bool ReadsFail(const std::string& /*hostPath*/) const { return false; }
  // Whether the folder's flush after a whole write fails.
  virtual bool FolderFlushFails() const { return false; }
  // Whether a drive looks write-protected whatever its folder allows.
  virtual bool LooksWriteProtected(char /*letter*/) const { return false; }
  uint64_t lockWait_ = 5'000'000;  // microseconds

 private:
  friend class File;
  bool AllowChange();
  [[noreturn]] static void Die();
  std::optional<std::string> DriveFolder(char letter) const;
  // A hidden temporary beside `name` in `folder` holding `bytes`, written and flushed; nothing is
  // left behind when a step fails.
  std::optional<std::string> WriteTemporary(const std::string& folder, const std::string& name, unsigned mode,
                                            std::span<const uint8_t> bytes);
  std::map<char, std::string> drives_;
  OpenFailure lastOpenFailure_ = OpenFailure::None;
  // The names of the folders looked into, so that a name in another case is found without
  // reading a whole folder at every lookup.
  std::unique_ptr<FolderNames> names_;
  // The leftover temporaries of each folder written into, by the upper-case name they belong to.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> leftovers_;
  void RemoveTemporaries(const std::string& folder, const std::string& name);
};

// The new content is in place (flushed to the disk or not).
inline bool Written(FileSystem::Replaced r) { return r != FileSystem::Replaced::NotWritten; }

}  // namespace tvx::platform
