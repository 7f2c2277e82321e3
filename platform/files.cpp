#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace tvx::platform {
namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The entry of `folder` whose name equals `name` ignoring case, or `name` itself.
std::string MatchCase(const std::string& folder, const std::string& name) {
  struct stat st {};
  if (::stat((folder + "/" + name).c_str(), &st) == 0) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return name;
  std::string found = name;
  while (dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// A file or folder whose permission bits allow nobody to write is read-only in the DOS sense
// (the read-only attribute, a write-protected disk) even for a super-user, who would otherwise
// write it regardless.
bool ReadOnlyByMode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

File::File(File&& other) noexcept : fd_(other.fd_), fs_(other.fs_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    fs_ = other.fs_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { Close(); }

int32_t File::Read(void* buffer, uint32_t count) {
  if (fd_ < 0) return -1;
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
  if (fs_ != nullptr && !fs_->AllowChange()) return 0;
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

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileSystem::FileSystem(std::string workingFolder) { MapDrive('A', std::move(workingFolder)); }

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
    const std::string name = MatchCase(path, p);
    path += '/';
    path += name;
  }
  return path;
}

bool FileSystem::AllowChange() {
  const int64_t n = changes_++;
  return failFrom_ < 0 || n < failFrom_ || (failUntil_ >= 0 && n >= failUntil_);
}

File FileSystem::Open(std::string_view dosPath, bool forWriting) {
  auto path = HostPath(dosPath);
  if (!path || IsDirectory(dosPath)) return File();
  if (forWriting && ReadOnlyByMode(*path)) return File();
  const int fd = ::open(path->c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  return fd < 0 ? File() : File(fd, this);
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
