/*
 * Both lookups turn the DOS path into a host path through the FileSystem, then ask the host
 * directly, keeping no state between calls.
 */
#include "platform/folder_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace tvx::platform {

std::optional<std::vector<FolderEntry>> ListFolder(const FileSystem& fs, std::string_view dosFolder) {
  const std::optional<std::string> path = fs.HostPath(dosFolder);
  if (!path) return std::nullopt;
  DIR* dir = ::opendir(path->c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<FolderEntry> entries;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool regular = e->d_type == DT_REG;
    // Some file systems leave the type unknown, and a link says nothing of its target. Flag 0
    // follows links, so a link to a regular file counts as regular; a dangling one stays listed
    // with false.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      regular = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    // Copied, because the next readdir may overwrite the name.
    entries.push_back(FolderEntry{std::string(name), regular});
  }
  ::closedir(dir);
  return entries;
}

std::optional<DateTime> ModifiedAt(const FileSystem& fs, std::string_view dosPath) {
  const std::optional<std::string> path = fs.HostPath(dosPath);
  struct stat st {};
  if (!path || ::stat(path->c_str(), &st) != 0) return std::nullopt;
  std::tm local{};
  const std::time_t when = st.st_mtime;
  if (::localtime_r(&when, &local) == nullptr) return std::nullopt;
  // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace tvx::platform
