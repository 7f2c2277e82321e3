// The current user, the adding of users and the user's file names and directories.
#include <algorithm>

#include "users/user_texts.h"
#include "users/users.h"

namespace tvx {
namespace {

using namespace user_texts;

platform::File OpenList(Program& p) {
  return OpenUserListFile(p.host.files(), p.measure.RangeUpper, p.measure.RangeLower);
}

// The header's first word alone: the user selected most recently.
void WriteLastSelected(platform::File& list, uint16_t n) {
  UserListHeader h;
  ReadHeader(list, h);
  WriteHeaderWords(list, n, h.RawCount());
}

// Asks for the name of a new user; nothing when the dialog was cancelled.
std::optional<std::string> AskName(Program& p) {
  return AskCode(p, kNameDialog, Point{150, 70}, static_cast<uint8_t>(kNameLength));
}

}  // namespace

void OpenUserList(Program& p) {
  platform::File list = OpenList(p);
  UserListHeader h;
  ReadHeader(list, h);
  p.users.UserCount = h.Count();
  // A most recent user beyond the count can only come from a damaged list: none is current.
  p.users.CurrentUserNumber = h.LastSelected() <= p.users.UserCount ? h.LastSelected() : 0;
}

bool ReadUserEntry(Program& p, platform::File& list, uint16_t n, UserEntry& entry) {
  const bool ok = ReadEntry(list, n, entry);
  p.users.FileStem = MakeFileStem(entry.Code());
  return ok;
}

FindOrAddResult FindOrAddUser(Program& p, std::string_view code) {
  platform::File list = OpenList(p);
  UserListHeader header;
  ReadHeader(list, header);
  const uint16_t count = header.Count();
  p.users.UserCount = count;
  const uint8_t bucket = CodeBucket(code);
  uint16_t head = header.Head(bucket);
  if (head > count) head = 0;  // a head past the count is a damaged, empty bucket

  uint16_t predecessor = 0;
  UserEntry predecessorEntry;
  std::optional<std::string> name;
  if (head == 0) {
    if (count >= MaxUsers) {
      p.users.StorageFlags |= storage::UserLimitReached;
      return {FindOrAddOutcome::LimitReached, 0};
    }
    // The head is claimed before the name is asked; the count on disk follows with the entry.
    header.SetHead(bucket, static_cast<uint16_t>(count + 1));
    WriteHeader(list, header);
    name = AskName(p);
    if (!name) {
      ReadHeader(list, header);
      header.SetHead(bucket, 0);
      WriteHeader(list, header);
      return {FindOrAddOutcome::Cancelled, 0};
    }
  } else {
    const ChainWalk walk = FollowChain(list, head, count, code);
    if (walk.found != 0) {
      UserEntry entry = walk.foundEntry;
      ReadUserEntry(p, list, walk.found, entry);
      SelectUser(p, list, walk.found, entry);
      return {FindOrAddOutcome::Selected, walk.found};
    }
    if (count >= MaxUsers) {
      p.users.StorageFlags |= storage::UserLimitReached;
      return {FindOrAddOutcome::LimitReached, 0};
    }
    predecessor = walk.last;
    predecessorEntry = walk.lastEntry;
    // Nothing has been written yet, so a cancelled name leaves the file as it was.
    name = AskName(p);
    if (!name) return {FindOrAddOutcome::Cancelled, 0};
  }

  const auto number = static_cast<uint16_t>(count + 1);
  UserEntry entry = MakeNewUserEntry(*name, code);
  WriteEntry(list, number, entry);
  if (predecessor != 0) {
    predecessorEntry.SetLink(number);
    WriteEntry(list, predecessor, predecessorEntry);
  }
  WriteHeaderWords(list, number, number);
  p.users.UserCount = number;
  p.users.FileStem = MakeFileStem(entry.Code());
  SelectUser(p, list, number, entry);
  return {FindOrAddOutcome::Selected, number};
}

void TakeUserRange(Program& p, const UserEntry& entry) {
  const uint16_t upper = entry.RangeUpper();
  const uint16_t lower = entry.RangeLower();
  const bool offered =
      upper >= 120 && upper <= 270 && lower >= 20 && lower <= 80 && upper % 10 == 0 && lower % 10 == 0;
  p.measure.RangeUpper = offered ? upper : kNewUserRangeUpper;
  p.measure.RangeLower = offered ? lower : kNewUserRangeLower;
}

void SelectUser(Program& p, platform::File& list, uint16_t n, UserEntry& entry) {
  p.users.UserName = entry.Name();
  ShowUserName(p);
  TakeUserRange(p, entry);
  DirectoryDialog(p, entry);
  WriteEntry(list, n, entry);
  WriteLastSelected(list, n);
  p.users.CurrentUserNumber = n;
  p.users.CurrentCode = entry.Code();
  p.users.FileStem = MakeFileStem(entry.Code());
  // No measurement is current after a selection; one that was not saved is dropped.
  p.StatusFlags = 0;
}

void SaveUserRange(Program& p) {
  platform::File list = OpenList(p);
  const uint16_t n = p.users.CurrentUserNumber;
  RecordBytes record;
  ReadRecord(list, n, record);
  PutWord(record, user_layout::kRangeUpper, p.measure.RangeUpper);
  PutWord(record, user_layout::kRangeLower, p.measure.RangeLower);
  WriteRecord(list, n, record);
}

bool BuildUserPath(Program& p) {
  UserEntry entry;
  bool ok = false;
  {
    platform::File list = OpenList(p);
    const uint16_t n = p.users.CurrentUserNumber;
    ok = list.ok() && n != 0 && ReadUserEntry(p, list, n, entry);
  }
  if (!ok || p.users.FileStem.empty()) {
    p.users.PathDirectoryLength = 0;
    return false;
  }
  p.CurrentPath = UserDirectoryPart(entry);
  p.users.PathDirectoryLength = static_cast<uint16_t>(p.CurrentPath.size());
  return true;
}

void AppendStem(Program& p) {
  p.CurrentPath.resize(std::min<std::size_t>(p.users.PathDirectoryLength, p.CurrentPath.size()));
  AppendStemTo(p.CurrentPath, p.users.FileStem);
}

void EnsureDirectories(Program& p) {
  platform::FileSystem& fs = p.host.files();
  const std::string& path = p.CurrentPath;
  std::size_t end = path.find('\\');
  if (end == std::string::npos) return;
  // Each component followed by a separator is a directory; the last component is the file.
  for (std::size_t next = path.find('\\', end + 1); next != std::string::npos;
       next = path.find('\\', next + 1)) {
    const std::string directory = path.substr(0, next);
    if (!fs.IsDirectory(directory) && !fs.MakeDirectory(directory)) {
      // Any other failure is reported by the open or create that follows.
      if (!fs.IsDirectory(directory)) return;
    }
  }
}

void ResetUserSelection(Program& p) {
  p.users.CurrentUserNumber = 0;
  p.StatusFlags = status::NoUserSelected;
  p.users.UserName = kNoUserName;
  ShowUserName(p);
}

}  // namespace tvx
