#include "platform/folder_names.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tvx::platform {
namespace {

// DOS folds only the ASCII letters; other bytes are the same in every case.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool Present(const std::string& folder, const std::string& name) {
  struct stat st {};
  return ::stat((folder + "/" + name).c_str(), &st) == 0;
}

// File systems kept on this machine's own disks (or in its memory), whose every change, whoever
// makes it (a program here, a file server here serving other workstations), passes through this
// kernel and so reaches a watch. A network or cluster file system is changed by other machines
// behind the kernel's back, and its folder times come from a client's cache: its names are read
// anew at every lookup that needs them.
bool LocalFileSystem(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0xF2F52010UL:  // f2fs
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
    case 0x4D44UL:      // vfat, msdos
    case 0x2011BAB0UL:  // exfat
    case 0x7366746EUL:  // ntfs3
    case 0x794C7630UL:  // overlay (its layers may not change while it is mounted)
      return true;
    default:
      return false;
  }
}

template <typename F>
bool ReadNames(const std::string& folder, F&& each) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n(e->d_name);
    if (n != "." && n != "..") each(std::string(n));
  }
  ::closedir(dir);
  return true;
}

constexpr uint32_t kWatched =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderNames::~FolderNames() {
  if (notify_ >= 0) ::close(notify_);
}

std::string FolderNames::Match(const std::string& folder, const std::string& name) {
  if (Present(folder, name)) return name;
  std::string upper = Upper(name);
  if (upper != name && Present(folder, upper)) return upper;
  std::string lower = Lower(name);
  if (lower != name && Present(folder, lower)) return lower;
  // Only a name missing in all three forms needs the folder's names.
  const std::lock_guard<std::mutex> hold(mutex_);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<std::string> spellings;
    Listing* listing = Fresh(folder);
    if (listing != nullptr) {
      auto it = listing->names.find(upper);
      if (it != listing->names.end()) spellings = it->second;
    } else {
      ReadNames(folder, [&](std::string n) {
        if (Upper(n) == upper) spellings.push_back(std::move(n));
      });
    }
    if (spellings.empty()) return name;
    std::sort(spellings.begin(), spellings.end());
    for (const std::string& s : spellings)
      if (Present(folder, s)) return s;
    // Gone since the names were read (a report still on its way): read them again.
    if (listing != nullptr) {
      for (auto it = listings_.begin(); it != listings_.end(); ++it) {
        if (&it->second == listing) {
          Drop(it);
          break;
        }
      }
    }
  }
  return name;
}

bool FolderNames::Watching() {
  if (notify_ >= 0 && owner_ != ::getpid()) {
    // A child process shares the parent's reports: it reads none of them (the parent would miss
    // them) and watches on its own.
    ::close(notify_);
    notify_ = -1;
    listings_.clear();
    byWatch_.clear();
  }
  if (notify_ < 0 && !notifyFailed_) {
    owner_ = ::getpid();
    notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    notifyFailed_ = notify_ < 0;  // no watches left for this user: every lookup reads the folder
  }
  return notify_ >= 0;
}

void FolderNames::Drop(std::map<Identity, Listing>::iterator it) {
  if (it == listings_.end()) return;
  ::inotify_rm_watch(notify_, it->second.watch);
  byWatch_.erase(it->second.watch);
  listings_.erase(it);
}

// Applies every change reported so far. The kernel queues a report before the call that made the
// change returns, so a change finished anywhere on this machine is known here from now on.
void FolderNames::TakeReports() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(notify_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if ((e->mask & IN_Q_OVERFLOW) != 0) {
        // Reports were lost: nothing kept can be trusted.
        while (!listings_.empty()) Drop(listings_.begin());
        continue;
      }
      auto w = byWatch_.find(e->wd);
      if (w == byWatch_.end()) continue;
      auto it = listings_.find(w->second);
      if ((e->mask & IN_IGNORED) != 0) {
        byWatch_.erase(w);
        if (it != listings_.end()) listings_.erase(it);
        continue;
      }
      if ((e->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
        Drop(it);
        continue;
      }
      if (it == listings_.end() || e->len == 0) continue;
      const std::string entry(e->name);
      Listing& l = it->second;
      l.changed = true;
      // Reports replayed in order onto names read at any moment after the watch was set give
      // the folder as it is now: each one sets whether its name is there.
      const std::string key = Upper(entry);
      std::vector<std::string>& spellings = l.names[key];
      const auto pos = std::find(spellings.begin(), spellings.end(), entry);
      if ((e->mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        if (pos == spellings.end()) spellings.push_back(entry);
      } else if (pos != spellings.end()) {
        spellings.erase(pos);
      }
      if (spellings.empty()) l.names.erase(key);
    }
  }
}

FolderNames::Listing* FolderNames::Fresh(const std::string& folder) {
  if (!Watching()) return nullptr;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  TakeReports();
  const Identity id{st.st_dev, st.st_ino};
  auto it = listings_.find(id);
  if (it != listings_.end()) {
    Listing& l = it->second;
    const bool sameTime = l.mtimeSec == st.st_mtim.tv_sec && l.mtimeNsec == st.st_mtim.tv_nsec;
    if (sameTime || l.changed) {
      l.mtimeSec = st.st_mtim.tv_sec;
      l.mtimeNsec = st.st_mtim.tv_nsec;
      l.changed = false;
      return &l;
    }
    // The folder changed and nothing reported it: its names are read anew.
    Drop(it);
  }
  if (!LocalFileSystem(folder)) return nullptr;
  const int watch = ::inotify_add_watch(notify_, folder.c_str(), kWatched);
  if (watch < 0) return nullptr;
  struct stat watched {};
  if (::stat(folder.c_str(), &watched) != 0 || watched.st_dev != st.st_dev || watched.st_ino != st.st_ino) {
    // Another folder took the name meanwhile.
    if (byWatch_.count(watch) == 0) ::inotify_rm_watch(notify_, watch);
    return nullptr;
  }
  // The same folder under another identity before (its inode number reused): that one is gone.
  if (auto old = byWatch_.find(watch); old != byWatch_.end()) {
    listings_.erase(old->second);
    byWatch_.erase(old);
  }
  // Set before the names are read: a change from now on is reported, one before is among them.
  Listing& l = listings_[id];
  l.watch = watch;
  l.mtimeSec = st.st_mtim.tv_sec;
  l.mtimeNsec = st.st_mtim.tv_nsec;
  byWatch_[watch] = id;
  if (!ReadNames(folder, [&](std::string n) { l.names[Upper(n)].push_back(std::move(n)); })) {
    // A folder that cannot be read now may be readable later, with no report of it.
    Drop(listings_.find(id));
    return nullptr;
  }
  return &l;
}

}  // namespace tvx::platform
