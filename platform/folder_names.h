#pragma once
// Finding a name in a host folder whatever its case, as DOS did, without reading the whole folder
// at every lookup: a clinic folder holds tens of thousands of measurement files, and every name
// that is missing (a file about to be made) would otherwise cost a listing of all of them.
#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tvx::platform {

class FolderNames {
 public:
  FolderNames() = default;
  ~FolderNames();
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  // The entry of `folder` whose name equals `name` ignoring case, or `name` itself when there is
  // none. The name as given wins, then its all-capitals form, then its all-small form (the two
  // forms DOS disks and copies from them use); among other spellings, the first in byte order.
  std::string Match(const std::string& folder, const std::string& name);

 private:
  // A folder's names by their folded form. It is kept only while the kernel reports every change
  // of the folder to this process (a watch on a local file system), so that another workstation's
  // new, renamed or deleted file, and this process's own, are seen at the next lookup.
  struct Listing {
    int watch = -1;
    long mtimeSec = 0;
    long mtimeNsec = 0;
    bool changed = false;  // reported changes applied since the folder's time was taken
    std::unordered_map<std::string, std::vector<std::string>> names;
  };
  using Identity = std::pair<dev_t, ino_t>;

  bool Watching();
  void TakeReports();
  Listing* Fresh(const std::string& folder);
  void Drop(std::map<Identity, Listing>::iterator it);

  std::mutex mutex_;
  int notify_ = -1;
  pid_t owner_ = -1;  // the process the watches belong to
  bool notifyFailed_ = false;
  std::map<Identity, Listing> listings_;
  std::unordered_map<int, Identity> byWatch_;
};

}  // namespace tvx::platform
