#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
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

// The cast matters for bytes above 127: toupper is undefined for a negative char.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A file or folder whose permission bits allow nobody to write is read-only in the DOS sense
// (the read-only attribute, a write-protected disk) even for a super-user, who would otherwise
// write it regardless.
bool ReadOnlyByMode(const std::string& path) {
  struct stat st {};
  // A path that cannot be examined counts as not read-only. Mode 0444 has none of the 0222 bits
  // and gives true; 0644 keeps 0200 and gives false.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The folder part and the name part of a host path.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // "/X" splits into "/" and "X"; without the special case the folder would be empty.
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// One non-blocking attempt at the lock. Only open-file-description locks are taken: they work on
// NFS and SMB, belong to the descriptor (two opens in one process exclude each other, as two
// workstations do), and a write lock needs a descriptor open for writing. No other kind of lock
// is ever tried: one that a writer of the other kind would not see excludes nobody. 1 taken,
// 0 held elsewhere, -1 no lock to be had (a mount without a lock service).
int TryLock(int fd, bool exclusive) {
  struct flock fl {};
  fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 1;
  return errno == EAGAIN || errno == EACCES ? 0 : -1;
}

// Every account that may write the folder must be able to open a lock file for writing, or its
// write lock would be refused: a lock file is made readable and writable by all, whatever the
// umask of the account that happens to make it first. It holds no data, and read access, which
// every data file's reader has anyway, is already enough to hold a reader's lock.
constexpr mode_t kLockFileMode = 0666;

// The lock file opened for reading and writing, made if need be; -1 with errno set when it can
// be neither made nor opened so. Links are never followed: whoever may write a shared folder
// could otherwise plant a lock file that leads to another account's private file, whose mode the
// owner's next lock would open to everyone.
int OpenLockFile(const std::string& path) {
  // A lock file of this account with another mode (made by an older version with the umask's
  // mode, or as a super-user, who may open it regardless) gets the mode every account needs.
  const auto mendMode = [](int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid == ::geteuid() && (st.st_mode & 0777) != kLockFileMode) (void)::fchmod(fd, kLockFileMode);
    return true;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (fd >= 0) {
      // A file system that keeps no modes (SMB without the Unix extensions) may refuse this;
      // its server decides who may open the file, and an account it refuses is told so below.
      (void)::fchmod(fd, kLockFileMode);
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      if (mendMode(fd)) return fd;
      ::close(fd);
      errno = EINVAL;
      return -1;
    }
    if (errno == ENOENT) continue;  // taken away between the two opens
    if (errno != EACCES) return -1;
    // A lock file this account may not write: one of its own has its mode mended through a
    // descriptor for reading; one another account is making this very moment gets its mode a
    // moment later. Any other stays refused: the administrator mends it.
    const int look = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    const bool own = look >= 0 && ::fstat(look, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    const bool mended = own && ::fchmod(look, kLockFileMode) == 0;
    if (look >= 0) ::close(look);
    if (own && !mended) return -1;
    if (!own) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    errno = EACCES;
  }
  return -1;
}

bool PermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The temporary files of whole writes in `folder` ("." NAME "." and six letters or digits, as
// mkostemp makes them), by the upper-case NAME they were made for. Lock files ("." NAME ".lck")
// do not match.
std::map<std::string, std::vector<std::string>> ListTemporaries(const std::string& folder) {
  std::map<std::string, std::vector<std::string>> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (dirent* e = ::readdir(dir)) {
    const std::string_view entry(e->d_name);
    if (entry.size() < 9 || entry[0] != '.' || entry[entry.size() - 7] != '.') continue;
    bool suffix = true;
    for (char c : entry.substr(entry.size() - 6)) suffix = suffix && std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (!suffix) continue;
    std::string name(entry.substr(1, entry.size() - 8));
    for (char& c : name) c = Upper(c);
    found[name].emplace_back(entry);
  }
  ::closedir(dir);
  return found;
}

}  // namespace

namespace posix {

bool WriteAll(int fd, const uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // write may take fewer bytes than asked, so the loop continues from what is already stored.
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
    // With a umask of 022 this gives 0644. Files from mkstemp start at 0600, so their makers apply
    // this mode with fchmod.
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace posix

using posix::SyncFolder;
using posix::WriteAll;

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_), busy_(other.busy_), refused_(other.refused_), readOnly_(other.readOnly_) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    busy_ = other.busy_;
    refused_ = other.refused_;
    readOnly_ = other.readOnly_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor of the description lets the lock go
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
      // An error part-way discards the count of bytes already read, although the file position has
      // moved.
      return -1;
    }
    // End of file is not an error: asking for 100 bytes with 40 left returns 40.
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}

int32_t File::Write(const void* buffer, uint32_t count) {
  if (fd_ < 0) return -1;
  if (fs_ != nullptr) {
    // One call counts as one change, however many system writes the loop below needs.
    const FileSystem::Step step = fs_->NextChange();
    if (step == FileSystem::Step::Kill) {
      WriteAll(fd_, static_cast<const uint8_t*>(buffer), count / 2);
      FileSystem::Die();
    }
    // A refused write looks like a full disk (0), not like a write error (-1).
    if (step == FileSystem::Step::Fail) return 0;
  }
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Once some bytes are stored their count is returned whatever the error: 512 asked and 200
      // stored gives 200. With none stored, a full disk gives 0 and other errors -1.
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

bool FileSystem::AllowChange() {
  const Step step = NextChange();
  if (step == Step::Kill) Die();
  return step == Step::Go;
}

void FileSystem::Die() {
  ::kill(::getpid(), SIGKILL);
  // Keeps the promise not to return while the signal is being delivered.
  for (;;) ::pause();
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
  if (OpenFails(*path)) return File();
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
  opened.failReads_ = ReadsFail(*path);
  return opened;
}

std::optional<std::vector<uint8_t>> FileSystem::ReadWhole(std::string_view dosPath, std::size_t limit) {
  File f = Open(dosPath, false);
  if (!f.ok()) return std::nullopt;
  const int64_t size = f.Size();
  // The limit applies before memory is taken: a 1000-byte file with limit 256 gets a 256-byte
  // buffer.
  std::vector<uint8_t> bytes(
      static_cast<std::size_t>(size < 0 ? 0 : std::min<int64_t>(size, static_cast<int64_t>(limit))));
  const int32_t n = f.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (n < 0) {
    // Open has already set None, so a failed read must record its own reason.
    lastOpenFailure_ = OpenFailure::DiskError;
    return std::nullopt;
  }
  // A file cut shorter since its size was taken yields only the bytes really read.
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

void FileSystem::RemoveTemporaries(const std::string& folder, const std::string& name) {
  // The folder is listed once: a clinic folder holds tens of thousands of files, and a listing
  // at every write would cost more than the write. The temporaries it held then were left by
  // writers that were stopped (this process's own are always taken away); those of `name` are
  // removed now, under the lock of `name` that every writer of it holds.
  auto listed = leftovers_.find(folder);
  if (listed == leftovers_.end()) listed = leftovers_.emplace(folder, ListTemporaries(folder)).first;
  std::string key = name;
  for (char& c : key) c = Upper(c);
  const auto found = listed->second.find(key);
  if (found == listed->second.end()) return;
  for (const std::string& f : found->second) {
    std::string path = folder;
    path += '/';
    path += f;
    (void)::unlink(path.c_str());
  }
  listed->second.erase(found);
}

FileSystem::Replaced FileSystem::ReplaceWhole(std::string_view dosPath, std::span<const uint8_t> bytes) {
  auto path = HostPath(dosPath);
  if (!path || IsDirectory(dosPath)) return Replaced::NotWritten;
  const auto [folder, name] = SplitPath(*path);
  if (ReadOnlyByMode(folder)) {
    // A write-protected folder, as the drive probe sees it: also a super-user leaves it alone.
    lastOpenFailure_ = OpenFailure::ReadOnly;
    return Replaced::NotWritten;
  }
  mode_t mode = posix::NewFileMode();
  struct stat st {};
  if (::stat(path->c_str(), &st) == 0) {
    // The check an in-place writer would meet: a write-protected or unreadable file stays.
    File probe = Open(dosPath, true);
    if (!probe.ok()) return Replaced::NotWritten;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    // Only a file that is not there is made anew; one that cannot even be looked at stays.
    lastOpenFailure_ = OpenFailure::DiskError;
    return Replaced::NotWritten;
  }
  lastOpenFailure_ = OpenFailure::None;
  RemoveTemporaries(folder, name);
  const std::optional<std::string> temp = WriteTemporary(folder, name, mode, bytes);
  if (!temp) return Replaced::NotWritten;
  if (!AllowChange() || ::rename(temp->c_str(), path->c_str()) != 0) {
    ::unlink(temp->c_str());
    return Replaced::NotWritten;
  }
  // Renamed: the new content is there; only its durability across a power cut is still open.
  const bool flushed = AllowChange() && !FolderFlushFails() && SyncFolder(folder);
  return flushed ? Replaced::Flushed : Replaced::NotFlushed;
}

FileSystem::CreateResult FileSystem::CreateWhole(std::string_view dosPath, std::span<const uint8_t> bytes) {
  auto path = HostPath(dosPath);
  if (!path || IsDirectory(dosPath)) return CreateResult::Failed;
  if (Exists(dosPath)) return CreateResult::Exists;
  const auto [folder, name] = SplitPath(*path);
  if (ReadOnlyByMode(folder)) {
    lastOpenFailure_ = OpenFailure::ReadOnly;
    return CreateResult::Failed;
  }
  const std::optional<std::string> temp = WriteTemporary(folder, name, posix::NewFileMode(), bytes);
  if (!temp) return CreateResult::Failed;
  CreateResult result = CreateResult::Failed;
  if (AllowChange()) {
    const bool linked = ::link(temp->c_str(), path->c_str()) == 0;
    const int why = linked ? 0 : errno;
    const bool noLinks = why == EPERM || why == ENOTSUP || why == EOPNOTSUPP || why == EXDEV;
    if (linked || (noLinks && !Exists(dosPath) && ::rename(temp->c_str(), path->c_str()) == 0)) {
      result = CreateResult::Created;
    } else if (why == EEXIST) {
      result = CreateResult::Exists;
    }
  }
  ::unlink(temp->c_str());  // after a link, the name stays with the new file
  if (result != CreateResult::Created) return result;
  // Linked: the file is there for every later reader, so it counts as made even when the folder's
  // flush fails (a power cut may still take it away; it is then made anew).
  if (AllowChange() && !FolderFlushFails()) (void)SyncFolder(folder);
  return CreateResult::Created;
}

std::optional<std::string> FileSystem::WriteTemporary(const std::string& folder, const std::string& name,
                                                      unsigned mode, std::span<const uint8_t> bytes) {
  std::string temp = folder + "/." + name + ".XXXXXX";
  if (!AllowChange()) return std::nullopt;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  const Step write = NextChange();
  if (write == Step::Kill) {
    WriteAll(fd, bytes.data(), bytes.size() / 2);
    Die();
  }
  ok = ok && write == Step::Go && WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && AllowChange() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    return std::nullopt;
  }
  return temp;
}

FileLock FileSystem::Lock(std::string_view dosPath, LockMode mode) {
  FileLock lock;
  const bool exclusive = mode == LockMode::Exclusive;
  // Only a writer is refused; a reader goes on without a lock it cannot have.
  const auto refuse = [&](bool readOnly) {
    if (exclusive) {
      lock.refused_ = true;
      lock.readOnly_ = readOnly;
    }
    return std::move(lock);
  };
  auto path = HostPath(dosPath);
  if (!path) return refuse(false);
  const auto [folder, name] = SplitPath(*path);
  if (exclusive && ReadOnlyByMode(folder)) return refuse(true);
  std::string upper;
  for (char c : name) upper += Upper(c);
  const std::string lockPath = folder + "/." + upper + ".lck";
  // A reader makes no lock file in a folder nobody may write; a read lock needs only a
  // descriptor open for reading.
  int fd = exclusive || !ReadOnlyByMode(folder) ? OpenLockFile(lockPath) : -1;
  if (fd < 0 && !exclusive) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return refuse(PermissionError(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(false);
  }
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
        ::close(fd);
        return refuse(false);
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
  // The drive is checked first, so a path on an unmapped drive uses up no change number.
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
  state.writeProtected = LooksWriteProtected(Upper(letter)) || readOnlyMount ||
                         ::access(folder->c_str(), W_OK) != 0 || ReadOnlyByMode(*folder);
  return state;
}

}  // namespace tvx::platform
