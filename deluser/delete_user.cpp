#include "deluser/delete_user.h"

#include <exception>

namespace tvx::deluser {

DeletionPass DeleteUserByCode(platform::FileSystem& fs, std::string_view code,
                              const ConfirmDeletionFn& confirm) {
  DeletionPass pass;
  platform::File f = fs.Open(kUserListFileName, true);
  if (!f.ok()) return pass;

  UserListHeader old;
  ReadHeader(f, old);
  // A damaged count above 25 reads as 25, so the loop is bounded whatever the header says.
  const uint16_t count = old.Count();
  const int64_t size = f.Size();
  UserListHeader fresh;  // all zeros: reserved bytes and range words included
  uint16_t j = 1;
  std::exception_ptr ending;
  for (uint16_t i = 1; i <= count; ++i) {
    // A record the file does not hold at all (a list cut short) is no user: writing it back would
    // make a nameless user with no code, which nobody could select or delete.
    if (size >= 0 && size <= static_cast<int64_t>(i) * static_cast<int64_t>(kUserRecordSize)) break;
    UserEntry entry;
    ReadEntry(f, i, entry);
    entry.SetLink(0);
    const std::string stored = entry.Code();
    if (CodesMatch(code, stored)) {
      pass.found = true;
      bool yes = false;
      if (!ending) {
        try {
          yes = confirm(entry);
        } catch (...) {
          ending = std::current_exception();
        }
      }
      if (yes) {
        pass.deleted = true;
        continue;
      }
    }
    const uint8_t bucket = CodeBucket(stored);
    if (fresh.Head(bucket) == 0) {
      fresh.SetHead(bucket, j);
    } else {
      // The chain's records already stand at their new numbers 1 to j - 1.
      ChainWalk walk = FollowChain(f, fresh.Head(bucket), static_cast<uint16_t>(j - 1), "");
      if (walk.last != 0) {
        walk.lastEntry.SetLink(j);
        WriteEntry(f, walk.last, walk.lastEntry);
      }
    }
    fresh.SetLastSelected(j);
    fresh.SetCount(j);
    WriteEntry(f, j, entry);
    ++j;
  }
  WriteHeader(f, fresh);
  f.Close();
  if (ending) std::rethrow_exception(ending);
  return pass;
}

}  // namespace tvx::deluser
