// The trend index of the current user on disk, and the loading of a stored measurement.
#include <algorithm>

#include "program/drive_check.h"
#include "users/storage.h"
#include "users/user_boxes.h"
#include "users/users.h"

namespace tvx {
namespace {

constexpr Point kStatusOrigin{190, 40};

void Set(TrendIndexOpen* out, TrendIndexOpen value) {
  if (out != nullptr) *out = value;
}

void MarkEmpty(Program& p) {
  p.StatusFlags |= status::NoTrendData;
  p.users.trend.lastWindow = 0;
  p.users.trend.newestIndex = -1;
  p.users.trend.highestCursorIndex = 0;
}

// The header of an open index and the position of its newest entry.
void LoadHeader(Program& p, const TrendIndexHeader& header) {
  p.users.trend.header = header;
  const uint16_t count = header.count;
  if (count == 0) {
    MarkEmpty(p);
    return;
  }
  p.StatusFlags &= static_cast<uint8_t>(~status::NoTrendData);
  const TrendPosition where = PositionOfNewest(count);
  p.users.trend.lastWindow = where.lastWindow;
  p.users.trend.newestIndex = where.newestIndex;
}

// What the store found, in p.users.trend and the StorageFlags; the index when it opened.
platform::File Take(Program& p, store::Result<store::OpenTrendIndexFile> opened, TrendIndexOpen* result) {
  if (opened) {
    LoadHeader(p, opened->header);
    Set(result, TrendIndexOpen::Opened);
    return std::move(opened->file);
  }
  if (opened.failure() == store::Failure::Refused) {
    // What p.users.trend holds stays: nothing was read.
    NoteRefusedOpen(p);
    Set(result, TrendIndexOpen::Unavailable);
    return {};
  }
  // Missing, or there but its header unread: nothing to count from.
  MarkEmpty(p);
  p.users.trend.header = TrendIndexHeader{};
  Set(result, opened.failure() == store::Failure::Missing ? TrendIndexOpen::Missing : TrendIndexOpen::Unavailable);
  return {};
}

// Steps 1 to 3 shared by both openings: the name, the drive (probed twice), the directories.
// False when no name can be built or the drive fails.
bool PrepareIndexPath(Program& p, uint8_t failingBits, TrendIndexOpen* result) {
  if (!BuildUserPath(p)) {
    Set(result, TrendIndexOpen::Unavailable);
    return false;
  }
  AppendStem(p);
  p.CurrentPath += store::kTrendIndexSuffix;
  CheckDrive(p);
  if (p.StatusFlags & failingBits) CheckDrive(p);
  if (p.StatusFlags & failingBits) {
    Set(result, TrendIndexOpen::DriveFailed);
    return false;
  }
  EnsureDirectories(p);
  return true;
}

}  // namespace

platform::FileLock LockTrendIndex(Program& p) {
  if (!BuildUserPath(p)) return {};
  const store::UserFiles files = CurrentUserFiles(p);
  p.CurrentPath = files.TrendIndex();
  // The lock file lies beside the index, in a folder that may not be there yet.
  EnsureDirectories(p);
  platform::FileLock lock =
      store::LockTrendIndex(p.host.files(), files, platform::FileSystem::LockMode::Exclusive);
  NoteLockRefused(p, lock);
  return lock;
}

platform::File OpenTrendIndex(Program& p, TrendIndexOpen* result) {
  if (!PrepareIndexPath(p, status::DriveNotReady, result)) return {};
  return Take(p, store::OpenTrendIndex(p.host.files(), p.CurrentPath), result);
}

platform::File OpenOrCreateTrendIndex(Program& p, TrendIndexOpen* result) {
  if (!PrepareIndexPath(p, status::DiskUnusable, result)) return {};
  store::Result<store::OpenTrendIndexFile> opened =
      store::OpenOrCreateTrendIndex(p.host.files(), p.CurrentPath, p.record);
  const bool made = opened ? opened->made : opened.failure() == store::Failure::NotWritten;
  if (made) p.screen.PanelOrigin = kStatusOrigin;
  if (opened && made) (void)NoteReplaced(p, opened->creation);
  if (!opened && opened.failure() == store::Failure::NotWritten) {
    platform::File none;
    ReportWriteFailure(p, none, false);
    p.users.StorageFlags |= storage::StorageWriteFailed;
    Set(result, TrendIndexOpen::CreateFailed);
    return {};
  }
  return Take(p, std::move(opened), result);
}

platform::File OpenLastTrendWindow(Program& p, TrendIndexOpen* result) {
  TrendIndexOpen opened = TrendIndexOpen::Unavailable;
  platform::File index = OpenTrendIndex(p, &opened);
  Set(result, opened);
  if (opened == TrendIndexOpen::Opened && !(p.StatusFlags & status::NoTrendData)) {
    TrendReaderState& t = p.users.trend;
    t.currentWindow = t.lastWindow;
    t.highestCursorIndex = static_cast<uint8_t>(t.newestIndex);
    // What cannot be read shows as empty slots; the window is only shown, never written back.
    (void)ReadTrendWindow(p, index, t.lastWindow, t.newestIndex);
  }
  return index;
}

bool ReadTrendWindow(Program& p, platform::File& index, uint8_t window, int16_t highest) {
  return store::ReadTrendWindow(index, window, highest, p.users.trend.window);
}

bool AppendTrendEntry(Program& p) {
  TrendIndexOpen opened = TrendIndexOpen::Unavailable;
  platform::File index = OpenOrCreateTrendIndex(p, &opened);
  if (opened == TrendIndexOpen::CreateFailed) return false;
  const auto fail = [&] {
    p.screen.PanelOrigin = kStatusOrigin;
    p.users.StorageFlags |= storage::StorageWriteFailed;
    if (ReportRefusedFile(p)) {
      index.Close();
      return false;
    }
    // An index that holds earlier measurements is never deleted for a failed append.
    ReportWriteFailure(p, index, false);
    return false;
  };
  // The drive failed between the two openings of this save, or the index cannot be opened.
  if (opened != TrendIndexOpen::Opened) return fail();
  const store::Result<TrendIndexHeader> appended =
      store::AppendTrendEntry(index, p.record, p.users.MeasurementNumber);
  if (!appended) return fail();
  const TrendIndexHeader& header = *appended;
  index.Close();
  p.users.trend.header = header;
  const TrendPosition now = PositionOfNewest(header.count);
  p.users.trend.lastWindow = now.lastWindow;
  p.users.trend.newestIndex = now.newestIndex;
  p.StatusFlags &= static_cast<uint8_t>(~status::NoTrendData);
  return true;
}

bool LoadMeasurement(Program& p, const TrendEntry& entry, MeasurementRecord& into) {
  CheckDrive(p);
  if (p.StatusFlags & status::DriveNotReady) CheckDrive(p);
  if (p.StatusFlags & status::DriveNotReady) return false;
  if (!BuildUserPath(p)) {
    Beep(p.screen);
    return false;
  }
  AppendStem(p);
  p.CurrentPath += Base36Extension(entry.MeasurementNumber);
  EnsureDirectories(p);
  // A file that is missing, unreadable or damaged is told alike.
  if (!store::ReadMeasurement(p.host.files(), p.CurrentPath, into)) {
    Beep(p.screen);
    return false;
  }
  into.MeasuredAt = entry.MeasuredAt;
  return true;
}

}  // namespace tvx
