#include "deluser/delete_user.h"

#include <algorithm>
#include <array>

#include "store/patient_files.h"

namespace tvx::deluser {
namespace {

// The list a pass reads: beyond this it is no list of this program, and nothing is rewritten.
constexpr std::size_t kLargestList = std::size_t{1} << 20;

RecordBytes RecordAt(std::span<const uint8_t> bytes, std::size_t n) {
  RecordBytes r{};
  const std::size_t start = n * kUserRecordSize;
  if (start < bytes.size()) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                std::min(kUserRecordSize, bytes.size() - start), r.begin());
  }
  return r;
}

void PutRecord(std::vector<uint8_t>& bytes, std::size_t n, const RecordBytes& r) {
  const std::size_t start = n * kUserRecordSize;
  if (bytes.size() < start + kUserRecordSize) bytes.resize(start + kUserRecordSize, 0);
  std::copy(r.begin(), r.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
}

// The users a pass goes over: the count as the header gives it, bounded like Count(), and no
// record the file does not hold at all.
uint16_t UsersHeld(std::span<const uint8_t> list) {
  UserListHeader header;
  header.bytes = RecordAt(list, 0);
  const std::size_t size = list.size();
  header.heldRecords = static_cast<uint16_t>(
      std::min<std::size_t>(size > kUserRecordSize ? (size - 1) / kUserRecordSize : 0, MaxUsers));
  return header.Count();
}

UserEntry EntryAt(std::span<const uint8_t> list, uint16_t n) {
  UserEntry e;
  e.bytes = RecordAt(list, n);
  e.SetLink(0);
  return e;
}

}  // namespace

std::vector<uint8_t> RebuildUserList(std::span<const uint8_t> list,
                                     const std::function<bool(const UserEntry&)>& drop) {
  std::vector<uint8_t> out(list.begin(), list.end());
  const uint16_t count = UsersHeld(list);
  UserListHeader fresh;  // all zeros: reserved bytes and range words included
  std::array<uint16_t, kBucketCount> tail{};
  uint16_t j = 1;
  for (uint16_t i = 1; i <= count; ++i) {
    // Record i still stands unchanged: only records before it have been rewritten.
    const UserEntry entry = EntryAt(list, i);
    if (drop(entry)) continue;
    const uint8_t bucket = CodeBucket(entry.Code());
    if (fresh.Head(bucket) == 0) {
      fresh.SetHead(bucket, j);
    } else {
      UserEntry last;
      last.bytes = RecordAt(out, tail[bucket]);
      last.SetLink(j);
      PutRecord(out, tail[bucket], last.bytes);
    }
    tail[bucket] = j;
    fresh.SetLastSelected(j);
    fresh.SetCount(j);
    PutRecord(out, j, entry.bytes);
    ++j;
  }
  PutRecord(out, 0, fresh.bytes);
  return out;
}

DeletionPass DeleteUserByCode(platform::FileSystem& fs, std::string_view code,
                              const ConfirmDeletionFn& confirm) {
  DeletionPass pass;
  const auto asked = store::ReadUserListBytes(fs, kLargestList + 1);
  if (!asked || asked->size() > kLargestList) return pass;

  // Every question first, on the list as it was read; nothing is written while one waits.
  std::vector<RecordBytes> confirmed;
  const uint16_t count = UsersHeld(*asked);
  for (uint16_t i = 1; i <= count; ++i) {
    const UserEntry entry = EntryAt(*asked, i);
    if (!CodesMatch(code, entry.Code())) continue;
    pass.found = true;
    if (confirm(entry)) confirmed.push_back(entry.bytes);
  }

  // Then the list as it is now, under its lock: a user another workstation added or changed
  // meanwhile is kept, and a confirmed record is dropped only where it still stands as it was
  // shown (each confirmation drops one record).
  platform::FileLock lock = store::LockUserList(fs, platform::FileSystem::LockMode::Exclusive);
  if (lock.busy()) {
    pass.busy = true;
    return pass;
  }
  if (!lock.held()) {
    // No lock that excludes the other workstations (or a write-protected folder): nothing is
    // written.
    pass.writeFailed = true;
    return pass;
  }
  const auto now = store::ReadUserListBytes(fs, kLargestList + 1);
  if (!now || now->size() > kLargestList) {
    pass.writeFailed = true;
    return pass;
  }
  bool dropped = false;
  const std::vector<uint8_t> rebuilt = RebuildUserList(*now, [&](const UserEntry& e) {
    if (!CodesMatch(code, e.Code())) return false;
    const auto it = std::find(confirmed.begin(), confirmed.end(), e.bytes);
    if (it == confirmed.end()) return false;
    confirmed.erase(it);
    dropped = true;
    return true;
  });
  const platform::FileSystem::Replaced written = store::ReplaceUserList(fs, rebuilt);
  if (!platform::Written(written)) {
    pass.writeFailed = true;
    return pass;
  }
  pass.deleted = dropped;
  pass.notFlushed = written == platform::FileSystem::Replaced::NotFlushed;
  return pass;
}

}  // namespace tvx::deluser
