// The current user, the adding of users and the user's file names and directories.
#include <algorithm>

#include "store/patient_files.h"
#include "users/user_boxes.h"
#include "users/user_texts.h"
#include "users/users.h"

namespace tvx {
namespace {

using namespace user_texts;

// A stored range is taken when it lies within the extremes the Range panel offers, in tens.
constexpr uint16_t kLowestUpper = 120;
constexpr uint16_t kHighestUpper = 270;
constexpr uint16_t kLowestLower = 20;
constexpr uint16_t kHighestLower = 80;
constexpr uint16_t kRangeStep = 10;

platform::File OpenList(Program& p) {
  return store::OpenUserListFile(p.host.files(), p.measure.RangeUpper, p.measure.RangeLower);
}

// Asks for the name of a new user; nothing when the dialog was cancelled.
std::optional<std::string> AskName(Program& p) {
  return AskCode(p, kNameDialog, Point{150, 70}, static_cast<uint8_t>(kNameLength));
}

void ReportListNotWritten(Program& p) { ShowMessage(p.screen, kMessageOrigin, kListNotWrittenBox, 2, 33); }

// The list could not even be opened: a write-protected or unreadable file, or one that could not
// be made.
void ReportRefusedOrBusyList(Program& p) {
  NoteRefusedOpen(p);
  if (!ReportRefusedFile(p)) ReportListNotWritten(p);
}

// A write of the list that a power cut cannot reorder with the next one.
bool WriteDurably(platform::File& list, bool written) { return written && list.Sync(); }

}  // namespace

bool ListChange::Begin(Program& p) {
  platform::FileSystem& fs = p.host.files();
  lock = store::LockUserList(fs, platform::FileSystem::LockMode::Exclusive);
  if (lock.busy()) {
    ShowMessage(p.screen, kMessageOrigin, kBusyBox, 3, 29);
    return false;
  }
  if (NoteLockRefused(p, lock)) {
    // No lock that excludes the other workstations: the list is not changed.
    if (!ReportRefusedFile(p)) ReportListNotWritten(p);
    return false;
  }
  file = store::OpenUserListLocked(fs, p.measure.RangeUpper, p.measure.RangeLower);
  if (!file.ok()) {
    End();
    ReportRefusedOrBusyList(p);
    return false;
  }
  // Every change is made from this header: one that cannot be read whole must not be written
  // back, or the count and the chain heads of the list would become zeros.
  if (!ReadHeader(file, header)) {
    End();
    ReportListNotWritten(p);
    return false;
  }
  return true;
}

uint16_t LocateUser(platform::File& list, const UserListHeader& header, uint16_t n, std::string_view code) {
  const uint16_t count = header.Count();
  if (n != 0 && n <= count) {
    UserEntry entry;
    if (ReadEntry(list, n, entry) && CodesMatch(code, entry.Code())) return n;
  }
  uint16_t head = header.Head(CodeBucket(code));
  if (head > count) head = 0;
  return FollowChain(list, head, count, code).found;
}

void StoreLastSelected(Program& p, uint16_t n) {
  ListChange c;
  if (!c.Begin(p)) return;
  const bool ok = WriteDurably(c.file, WriteHeaderWords(c.file, n, c.header.RawCount()));
  c.End();
  if (!ok) ReportListNotWritten(p);
}

void OpenUserList(Program& p) {
  platform::File list = OpenList(p);
  UserListHeader h;
  // A header that cannot be read counts no users and names none; nothing is written from it, as
  // every change reads the header again under the list's lock.
  (void)ReadHeader(list, h);
  p.users.UserCount = h.Count();
  // A most recent user beyond the count can only come from a damaged list: none is current.
  p.users.CurrentUserNumber = h.LastSelected() <= p.users.UserCount ? h.LastSelected() : 0;
}

bool ReadUserEntry(Program& p, platform::File& list, uint16_t n, UserEntry& entry) {
  const bool ok = ReadEntry(list, n, entry);
  p.users.FileStem = store::FilesOf(entry).stem;
  return ok;
}

FindOrAddResult FindOrAddUser(Program& p, std::string_view code) {
  uint16_t count = 0;
  {
    platform::File list = OpenList(p);
    if (!list.ok()) {
      ReportRefusedOrBusyList(p);
      return {FindOrAddOutcome::Cancelled, 0};
    }
    UserListHeader header;
    // Only a look-up: an unreadable header finds nobody, and adding reads it again under the lock.
    (void)ReadHeader(list, header);
    count = header.Count();
    p.users.UserCount = count;
    uint16_t head = header.Head(CodeBucket(code));
    if (head > count) head = 0;  // a head past the count is a damaged, empty bucket
    const ChainWalk walk = FollowChain(list, head, count, code);
    if (walk.found != 0) {
      // The walk has just read the entry; this read only names the user's files.
      UserEntry entry = walk.foundEntry;
      if (!ReadUserEntry(p, list, walk.found, entry)) entry = walk.foundEntry;
      list.Close();
      SelectUser(p, walk.found, entry);
      return {FindOrAddOutcome::Selected, walk.found};
    }
  }
  if (count >= MaxUsers) {
    p.users.StorageFlags |= storage::UserLimitReached;
    return {FindOrAddOutcome::LimitReached, 0};
  }
  // Nothing is written while the name is asked for: a cancelled dialog, or a program stopped at
  // it, leaves the list as it was. The list is read again under its lock afterwards, since
  // another workstation may have added or removed users meanwhile.
  const std::optional<std::string> name = AskName(p);
  if (!name) return {FindOrAddOutcome::Cancelled, 0};

  ListChange c;
  if (!c.Begin(p)) return {FindOrAddOutcome::Cancelled, 0};
  count = c.header.Count();
  p.users.UserCount = count;
  const uint8_t bucket = CodeBucket(code);
  uint16_t head = c.header.Head(bucket);
  if (head > count) head = 0;
  const ChainWalk walk = FollowChain(c.file, head, count, code);
  if (walk.readFailed) {
    // A chain that cannot be read cannot take a new link without losing what it could not read.
    c.End();
    ReportListNotWritten(p);
    return {FindOrAddOutcome::Cancelled, 0};
  }
  if (walk.found != 0) {
    // Added by another workstation while the name was typed: that user is the one.
    UserEntry entry = walk.foundEntry;
    if (!ReadUserEntry(p, c.file, walk.found, entry)) entry = walk.foundEntry;
    c.End();
    SelectUser(p, walk.found, entry);
    return {FindOrAddOutcome::Selected, walk.found};
  }
  if (count >= MaxUsers) {
    p.users.StorageFlags |= storage::UserLimitReached;
    return {FindOrAddOutcome::LimitReached, 0};
  }

  // The record first, beyond the count where nobody reads it; then the link that leads to it
  // (past the count it is still the end of its chain); then the header that counts it and, for
  // a new bucket, heads it. Each is flushed before the next, so a stop anywhere leaves the list
  // as it was or with the whole new user.
  const auto number = static_cast<uint16_t>(count + 1);
  UserEntry entry = MakeNewUserEntry(*name, code);
  bool ok = WriteDurably(c.file, WriteEntry(c.file, number, entry));
  if (ok && head != 0 && walk.last != 0) {
    UserEntry predecessor = walk.lastEntry;
    predecessor.SetLink(number);
    ok = WriteDurably(c.file, WriteEntry(c.file, walk.last, predecessor));
  }
  if (ok) {
    if (head == 0) c.header.SetHead(bucket, number);
    c.header.SetLastSelected(number);
    c.header.SetCount(number);
    ok = WriteDurably(c.file, WriteHeader(c.file, c.header));
  }
  c.End();
  if (!ok) {
    ReportListNotWritten(p);
    return {FindOrAddOutcome::Cancelled, 0};
  }
  p.users.UserCount = number;
  p.users.FileStem = store::FilesOf(entry).stem;
  SelectUser(p, number, entry);
  return {FindOrAddOutcome::Selected, number};
}

void TakeUserRange(Program& p, const UserEntry& entry) {
  const uint16_t upper = entry.RangeUpper();
  const uint16_t lower = entry.RangeLower();
  const bool offered = upper >= kLowestUpper && upper <= kHighestUpper && lower >= kLowestLower &&
                       lower <= kHighestLower && upper % kRangeStep == 0 && lower % kRangeStep == 0;
  p.measure.RangeUpper = offered ? upper : kNewUserRangeUpper;
  p.measure.RangeLower = offered ? lower : kNewUserRangeLower;
}

void SelectUser(Program& p, uint16_t n, UserEntry& entry) {
  p.users.UserName = entry.Name();
  ShowUserName(p);
  TakeUserRange(p, entry);
  DirectoryDialog(p, entry);
  {
    ListChange c;
    if (c.Begin(p)) {
      const uint16_t now = LocateUser(c.file, c.header, n, entry.Code());
      if (now != 0) {
        n = now;
        // Only the directory is the dialog's: the rest of the record is taken as the list holds
        // it now (a link another workstation set while the dialog waited stays).
        // A record that cannot be read is not written back: zeros would replace the patient.
        UserEntry stored;
        bool ok = ReadEntry(c.file, n, stored);
        std::copy_n(entry.bytes.begin() + user_layout::kDirectorySecond, user_layout::kDirectorySecondSize,
                    stored.bytes.begin() + user_layout::kDirectorySecond);
        std::copy_n(entry.bytes.begin() + user_layout::kDirectoryFirst, user_layout::kDirectoryFirstSize,
                    stored.bytes.begin() + user_layout::kDirectoryFirst);
        ok = ok && WriteDurably(c.file, WriteEntry(c.file, n, stored)) &&
             WriteDurably(c.file, WriteHeaderWords(c.file, n, c.header.RawCount()));
        c.End();
        if (!ok) ReportListNotWritten(p);
      }
    }
  }
  p.users.CurrentUserNumber = n;
  p.users.FileStem = store::FilesOf(entry).stem;
  p.users.SelectedCode = entry.Code();
  // No measurement is current after a selection; one that was not saved is dropped.
  p.StatusFlags = 0;
}

void SaveUserRange(Program& p) {
  ListChange c;
  if (!c.Begin(p)) return;
  uint16_t n = p.users.CurrentUserNumber;
  // The selected user, wherever another workstation's deluser has moved it; one deleted there
  // keeps no range.
  if (n != 0 && !p.users.SelectedCode.empty()) {
    n = LocateUser(c.file, c.header, n, p.users.SelectedCode);
    if (n == 0) return;
    p.users.CurrentUserNumber = n;
  }
  RecordBytes record;
  if (!ReadRecord(c.file, n, record)) {
    // Written back, a record that could not be read would be zeros with a range.
    c.End();
    ReportListNotWritten(p);
    return;
  }
  PutWord(record, user_layout::kRangeUpper, p.measure.RangeUpper);
  PutWord(record, user_layout::kRangeLower, p.measure.RangeLower);
  const bool ok = WriteDurably(c.file, WriteRecord(c.file, n, record));
  c.End();
  if (!ok) ReportListNotWritten(p);
}

bool BuildUserPath(Program& p) {
  UserEntry entry;
  bool ok = false;
  {
    platform::File list = OpenList(p);
    const uint16_t n = p.users.CurrentUserNumber;
    ok = list.ok() && n != 0 && ReadUserEntry(p, list, n, entry);
    const std::string& code = p.users.SelectedCode;
    UserListHeader header;
    // Read only to check the number: a header that cannot be read counts nobody, so the user is
    // looked for by code and, not found, gives no path (the save then says it failed).
    (void)ReadHeader(list, header);
    // Records past the count stay in the file after a deletion, stale: they do not count either.
    if (ok && !code.empty() && (n > header.Count() || !CodesMatch(code, entry.Code()))) {
      const uint16_t now = LocateUser(list, header, 0, code);
      ok = now != 0 && ReadUserEntry(p, list, now, entry);
      if (ok) p.users.CurrentUserNumber = now;
    }
  }
  if (!ok || p.users.FileStem.empty()) {
    p.users.PathDirectoryLength = 0;
    return false;
  }
  p.CurrentPath = store::FilesOf(entry).directory;
  p.users.PathDirectoryLength = static_cast<uint16_t>(p.CurrentPath.size());
  return true;
}

store::UserFiles CurrentUserFiles(const Program& p) {
  const std::size_t directory = std::min<std::size_t>(p.users.PathDirectoryLength, p.CurrentPath.size());
  return store::UserFiles{p.CurrentPath.substr(0, directory), p.users.FileStem};
}

void AppendStem(Program& p) {
  p.CurrentPath.resize(std::min<std::size_t>(p.users.PathDirectoryLength, p.CurrentPath.size()));
  AppendStemTo(p.CurrentPath, p.users.FileStem);
}

void EnsureDirectories(Program& p) { store::MakeDirectoriesFor(p.host.files(), p.CurrentPath); }

void ResetUserSelection(Program& p) {
  p.users.CurrentUserNumber = 0;
  p.users.SelectedCode.clear();
  p.StatusFlags = status::NoUserSelected;
  p.users.UserName = kNoUserName;
  ShowUserName(p);
}

}  // namespace tvx
