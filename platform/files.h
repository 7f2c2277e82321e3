#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tvx::platform {

class FileSystem;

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
  int32_t Read(void* buffer, uint32_t count);
  // Bytes written; fewer than asked means the disk is full; -1 on a write error.
  int32_t Write(const void* buffer, uint32_t count);
  bool Seek(uint32_t offset);  // from the start
  int64_t Size();
  void Close();

 private:
  friend class FileSystem;
  File(int fd, FileSystem* fs) : fd_(fd), fs_(fs) {}
  int fd_ = -1;
  FileSystem* fs_ = nullptr;
};

// DOS file services over a map of drive letters to host folders. The working folder is drive A:,
// the current drive. Both "\" and "/" separate names; an existing name is found whatever its
// case; ".." never leaves a drive's folder; a letter without a folder is a drive that is not
// ready. Every drive's current directory is its root, since the program never changes it.
class FileSystem {
 public:
  explicit FileSystem(std::string workingFolder);

  void MapDrive(char letter, std::string folder);
  char currentDrive() const { return 'A'; }
  // The host path of a DOS path, or nothing when its drive is not mapped.
  std::optional<std::string> HostPath(std::string_view dosPath) const;

  File Open(std::string_view dosPath, bool forWriting);
  File Create(std::string_view dosPath);  // creates or truncates, opened for reading and writing
  bool Delete(std::string_view dosPath);
  bool MakeDirectory(std::string_view dosPath);
  bool IsDirectory(std::string_view dosPath) const;
  bool Exists(std::string_view dosPath) const;

  struct DriveState {
    bool ready = false;
    bool writeProtected = false;
  };
  // Ready: the drive's folder exists and can be read. Write-protected: it cannot be written.
  // The probe creates nothing.
  DriveState ProbeDrive(char letter) const;

  // Test hooks: the n-th change of the disk (0-based: a create, a write, a delete, a directory
  // made) and every later one fails; a drive can be made to look write-protected.
  void FailChangesFrom(int64_t n) {
    failFrom_ = n;
    failUntil_ = -1;
  }
  // Only the n-th change fails (a write refused once, a bad sector); the others succeed.
  void FailOneChange(int64_t n) {
    failFrom_ = n;
    failUntil_ = n + 1;
  }
  int64_t changeCount() const { return changes_; }
  void SetWriteProtected(char letter, bool on);

 private:
  friend class File;
  bool AllowChange();
  std::optional<std::string> DriveFolder(char letter) const;
  std::map<char, std::string> drives_;
  std::set<char> protected_;
  int64_t failFrom_ = -1;
  int64_t failUntil_ = -1;  // first change that succeeds again; -1: none
  int64_t changes_ = 0;
};

}  // namespace tvx::platform
