#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <vector>

#include "platform/folder_names.h"
#include "platform/posix_io.h"

namespace tvx::platform {
namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A file or folder whose permission bits allow nobody to write is read-only in the DOS sense
// (the read-only attribute, a write-protected disk) even for a super-user, who would otherwise
// write it regardless.
bool ReadOnlyByMode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The folder part and the name part of a host path.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// One non-blocking attempt at the lock: open-file-description locks first, since they work on
// NFS and SMB and belong to the descriptor (two opens in one process exclude each other, as two
// workstations do); flock where the file system refuses them. 1 taken, 0 held elsewhere, -1 no
// lock to be had.
int TryLock(int fd, bool exclusive) {
  struct flock fl {};
  fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 1;
  if (errno == EAGAIN || errno == EACCES) return 0;
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 1;
  return errno == EWOULDBLOCK ? 0 : -1;
}

}  // namespace

namespace posix {

bool WriteAll(int fd, const uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some network file systems refuse it
  ::close(fd);
  return ok;
}

mode_t NewFileMode() {
  // Read once: asking for the umask sets it, which must not race with files being made later.
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace posix

using posix::SyncFolder;
using posix::WriteAll;

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), busy_(other.busy_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    busy_ = other.busy_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor of the description lets both kinds go
  fd_ = -1;
}

File::File(File&& other) noexcept : fd_(other.fd_), fs_(other.fs_), failReads_(other.failReads_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    fs_ = other.fs_;
    failReads_ = other.failReads_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { Close(); }

int32_t File::Read(void* buffer, uint32_t count) {
  if (fd_ < 0 || failReads_) return -1;
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}

int32_t File::Write(const void* buffer, uint32_t count) {
  if (fd_ < 0) return -1;
  if (fs_ != nullptr) {
    const FileSystem::Step step = fs_->NextChange();
    if (step == FileSystem::Step::Kill) {
      WriteAll(fd_, static_cast<const uint8_t*>(buffer), count / 2);
      FileSystem::Die();
    }
    if (step == FileSystem::Step::Fail) return 0;
  }
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<int32_t>(done) : (errno == ENOSPC ? 0 : -1);
    }
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}

bool File::Seek(uint32_t offset) { return fd_ >= 0 && ::lseek(fd_, offset, SEEK_SET) >= 0; }

int64_t File::Size() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool File::Sync() {
  if (fd_ < 0) return false;
  if (fs_ != nullptr && !fs_->AllowChange()) return false;
  return ::fsync(fd_) == 0;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileSystem::FileSystem(std::string workingFolder) : names_(std::make_unique<FolderNames>()) {
  (void)posix::NewFileMode();  // the umask read before any thread can make a file
  MapDrive('A', std::move(workingFolder));
}

FileSystem::~FileSystem() = default;

void FileSystem::MapDrive(char letter, std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  drives_[Upper(letter)] = std::move(folder);
}

void FileSystem::SetWriteProtected(char letter, bool on) {
  if (on) {
    protected_.insert(Upper(letter));
  } else {
    protected_.erase(Upper(letter));
  }
}

std::optional<std::string> FileSystem::DriveFolder(char letter) const {
  auto it = drives_.find(Upper(letter));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> FileSystem::HostPath(std::string_view dosPath) const {
  char letter = currentDrive();
  if (dosPath.size() >= 2 && dosPath[1] == ':' && std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
    letter = dosPath[0];
    dosPath.remove_prefix(2);
  }
  std::optional<std::string> root = DriveFolder(letter);
  if (!root) return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : dosPath) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  std::string path = *root;
  for (const std::string& p : parts) {
    const std::string name = names_->Match(path, p);
    path += '/';
    path += name;
  }
  return path;
}

FileSystem::Step FileSystem::NextChange() {
  const int64_t n = changes_++;
  if (killAt_ >= 0 && n == killAt_) return Step::Kill;
  const bool fails = failFrom_ >= 0 && n >= failFrom_ && (failUntil_ < 0 || n < failUntil_);
  return fails ? Step::Fail : Step::Go;
}

bool FileSystem::AllowChange() {
  const Step step = NextChange();
  if (step == Step::Kill) Die();
  return step == Step::Go;
}

void FileSystem::Die() {
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

void FileSystem::FailOpening(std::string_view dosPath) {
  if (auto path = HostPath(dosPath)) failOpening_.insert(*path);
}

void FileSystem::FailReading(std::string_view dosPath) {
  if (auto path = HostPath(dosPath)) failReading_.insert(*path);
}

File FileSystem::Open(std::string_view dosPath, bool forWriting) {
  lastOpenFailure_ = OpenFailure::DiskError;
  auto path = HostPath(dosPath);
  if (!path || IsDirectory(dosPath)) return File();
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    lastOpenFailure_ = OpenFailure::Missing;
    return File();
  }
  if (failOpening_.count(*path) > 0) return File();
  if (forWriting && ReadOnlyByMode(*path)) {
    lastOpenFailure_ = OpenFailure::ReadOnly;
    return File();
  }
  const int fd = ::open(path->c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    lastOpenFailure_ = errno == ENOENT                                         ? OpenFailure::Missing
                       : (errno == EACCES || errno == EROFS || errno == EPERM) ? OpenFailure::ReadOnly
                                                                               : OpenFailure::DiskError;
    return File();
  }
  lastOpenFailure_ = OpenFailure::None;
  File opened(fd, this);
  opened.failReads_ = failReading_.count(*path) > 0;
  return opened;
}

std::optional<std::vector<uint8_t>> FileSystem::ReadWhole(std::string_view dosPath, std::size_t limit) {
  File f = Open(dosPath, false);
  if (!f.ok()) return std::nullopt;
  const int64_t size = f.Size();
  std::vector<uint8_t> bytes(
      static_cast<std::size_t>(size < 0 ? 0 : std::min<int64_t>(size, static_cast<int64_t>(limit))));
  const int32_t n = f.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (n < 0) {
    lastOpenFailure_ = OpenFailure::DiskError;
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

bool FileSystem::ReplaceWhole(std::string_view dosPath, std::span<const uint8_t> bytes) {
  auto path = HostPath(dosPath);
  if (!path || IsDirectory(dosPath)) return false;
  mode_t mode = posix::NewFileMode();
  struct stat st {};
  if (::stat(path->c_str(), &st) == 0) {
    // The check an in-place writer would meet: a write-protected or unreadable file stays.
    File probe = Open(dosPath, true);
    if (!probe.ok()) return false;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    // Only a file that is not there is made anew; one that cannot even be looked at stays.
    lastOpenFailure_ = OpenFailure::DiskError;
    return false;
  }
  lastOpenFailure_ = OpenFailure::None;
  const auto [folder, name] = SplitPath(*path);
  std::string temp = folder + "/." + name + ".XXXXXX";
  if (!AllowChange()) return false;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
  const Step write = NextChange();
  if (write == Step::Kill) {
    WriteAll(fd, bytes.data(), bytes.size() / 2);
    Die();
  }
  ok = ok && write == Step::Go && WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && AllowChange() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && AllowChange() && ::rename(temp.c_str(), path->c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Renamed: the new content is there; only its durability across a power cut is still open.
  return AllowChange() && SyncFolder(folder);
}

FileLock FileSystem::Lock(std::string_view dosPath, LockMode mode) {
  FileLock lock;
  auto path = HostPath(dosPath);
  if (!path) return lock;
  const auto [folder, name] = SplitPath(*path);
  std::string upper;
  for (char c : name) upper += Upper(c);
  const std::string lockPath = folder + "/." + upper + ".lck";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return lock;
  const bool exclusive = mode == LockMode::Exclusive;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(lockWait_);
  // The pauses grow from well under a millisecond, so that a lock let go after a short save is
  // taken almost at once, to a few milliseconds, so that a long hold costs little; the jitter
  // keeps workstations that began waiting together from asking together again.
  std::minstd_rand jitter(static_cast<uint32_t>(deadline.time_since_epoch().count()) ^
                          static_cast<uint32_t>(::getpid()));
  std::chrono::microseconds pause(50);
  for (;;) {
    const int got = TryLock(fd, exclusive);
    if (got != 0) {
      if (got < 0) {
        ::close(fd);  // no lock service: go on as a single workstation would
        return lock;
      }
      lock.fd_ = fd;
      return lock;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      ::close(fd);
      lock.busy_ = true;
      return lock;
    }
    const auto half = pause.count() / 2;
    const std::chrono::microseconds wait(half +
                                         static_cast<int64_t>(jitter() % static_cast<uint32_t>(half + 1)));
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(wait, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

File FileSystem::Create(std::string_view dosPath) {
  auto path = HostPath(dosPath);
  if (!path || !AllowChange()) return File();
  const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd < 0 ? File() : File(fd, this);
}

bool FileSystem::Delete(std::string_view dosPath) {
  auto path = HostPath(dosPath);
  return path && AllowChange() && ::unlink(path->c_str()) == 0;
}

bool FileSystem::MakeDirectory(std::string_view dosPath) {
  auto path = HostPath(dosPath);
  return path && AllowChange() && ::mkdir(path->c_str(), 0755) == 0;
}

bool FileSystem::IsDirectory(std::string_view dosPath) const {
  auto path = HostPath(dosPath);
  struct stat st {};
  return path && ::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystem::Exists(std::string_view dosPath) const {
  auto path = HostPath(dosPath);
  struct stat st {};
  return path && ::stat(path->c_str(), &st) == 0;
}

FileSystem::DriveState FileSystem::ProbeDrive(char letter) const {
  DriveState state;
  auto folder = DriveFolder(letter);
  if (!folder) return state;
  DIR* dir = ::opendir(folder->c_str());
  if (dir == nullptr) return state;
  ::closedir(dir);
  state.ready = true;
  struct statvfs vfs {};
  const bool readOnlyMount = ::statvfs(folder->c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
  state.writeProtected = protected_.count(Upper(letter)) > 0 || readOnlyMount ||
                         ::access(folder->c_str(), W_OK) != 0 || ReadOnlyByMode(*folder);
  return state;
}

}  // namespace tvx::platform
