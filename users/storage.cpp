// Salva: the measurement file and the trend entry of a save, and the messages around them.
#include "users/storage.h"

#include "platform/timing.h"
#include "program/drive_check.h"
#include "users/clinical_table.h"
#include "users/user_boxes.h"
#include "users/user_texts.h"
#include "users/users.h"

namespace tvx {
namespace {

using namespace user_texts;

constexpr Point kStatusOrigin{190, 40};
constexpr int16_t kStatusOffset = 100;

// Whether the index lists measurement `number` after all: a failed append whose header could be
// neither flushed nor taken back. The save then stands, since the disk shows it.
bool IndexCounts(Program& p, uint16_t number) {
  TrendIndexOpen opened = TrendIndexOpen::Unavailable;
  platform::File index = OpenTrendIndex(p, &opened);
  return opened == TrendIndexOpen::Opened && p.users.trend.header.count >= number;
}

}  // namespace

void ShowStatusLine(Screen& s, std::string_view text) {
  const auto y = static_cast<int16_t>(s.PanelOrigin.y + kStatusOffset);
  ClearArea(s, s.PanelOrigin.x, y, 408, 14);
  DrawText(s, text, s.PanelOrigin.x, y);
}

void ReportWriteFailure(Program& p, platform::File& current, bool deleteFile) {
  current.Close();
  // A file that cannot even be taken away stays; the failure is reported all the same.
  if (deleteFile) (void)store::RemoveUnlistedMeasurement(p.host.files(), p.CurrentPath);
  const Point at = p.screen.PanelOrigin;
  ShowOrHold(p, [&p, at] {
    Screen& s = p.screen;
    s.PanelOrigin = Point{at.x, static_cast<int16_t>(at.y - 14)};
    ShowStatusLine(p.screen, kDiskFailure);
    s.PanelOrigin = at;
    ShowStatusLine(p.screen, kPressKeyToGoOn);
    p.host.WaitKey();
    ClearArea(s, s.PanelOrigin.x, static_cast<int16_t>(s.PanelOrigin.y + kStatusOffset - 14), 408, 28);
  });
}

bool NextMeasurementName(Program& p) {
  TrendIndexOpen opened = TrendIndexOpen::Unavailable;
  { platform::File index = OpenTrendIndex(p, &opened); }
  // An index that is there but cannot be read must not restart the numbering at 1: that would
  // overwrite measurement 1 and, at the append, the index itself.
  if (opened == TrendIndexOpen::Unavailable || opened == TrendIndexOpen::DriveFailed) return false;
  const bool indexCountsNothing = opened == TrendIndexOpen::Missing;
  const uint32_t number =
      (p.StatusFlags & status::NoTrendData) ? 1u : static_cast<uint32_t>(p.users.trend.header.count) + 1u;
  if (number > MaxMeasurements) {
    p.users.StorageFlags |= storage::MeasurementLimitReached;
    return true;
  }
  p.users.StorageFlags &= static_cast<uint8_t>(~storage::MeasurementLimitReached);
  p.users.MeasurementNumber = static_cast<uint16_t>(number);
  if (!BuildUserPath(p)) return false;
  AppendStem(p);
  p.CurrentPath += Base36Extension(p.users.MeasurementNumber);
  // Without an index (none, or one cut inside its header) the numbering starts at 1, yet
  // measurement files may be stored: an index lost or cut by another program, or a first save
  // stopped before its index was made. Such a file is a whole measurement that only its index
  // no longer names; it is never written over. The save fails and the file stays for
  // tensiovex-check --repair to put back into an index.
  if (indexCountsNothing && store::MeasurementExists(p.host.files(), p.CurrentPath)) return false;
  return true;
}

bool WriteMeasurementFile(Program& p) {
  if (p.users.StorageFlags & storage::MeasurementLimitReached) {
    p.users.StorageFlags &= static_cast<uint8_t>(~storage::MeasurementLimitReached);
    ShowOrHold(p, [&p] {
      ShowMessage(p.screen, kMessageOrigin, kUsageLimitBox, 4, 39);
      p.screen.PanelOrigin = kStatusOrigin;
    });
    p.screen.PanelOrigin = kStatusOrigin;
    return false;
  }
  // The file is written whole in one crash-safe step: a failure or a stop leaves no part of it,
  // and a file that a reset index left under this number keeps its old content until the new
  // one is complete.
  platform::FileSystem& fs = p.host.files();
  const bool existed = store::MeasurementExists(fs, p.CurrentPath);
  if (!NoteReplaced(p, store::WriteMeasurement(fs, p.CurrentPath, p.record))) {
    platform::File none;
    // Only a file this save made is taken away again.
    ReportWriteFailure(p, none, !existed);
    return false;
  }
  ShowStatusLine(p.screen, kSaved);
  return true;
}

void RunSave(Program& p) {
  if (p.StatusFlags & status::NoUserSelected) {
    ShowMessage(p.screen, kMessageOrigin, kNoUserBox, 3, 44);
    return;
  }
  if (!(p.StatusFlags & status::MeasurementUnsaved)) {
    ShowMessage(p.screen, kMessageOrigin,
                (p.StatusFlags & status::MeasurementValid) ? kAlreadySavedBox : kNothingToSaveBox, 3, 29);
    return;
  }
  ClearWorkArea(p.screen);
  ShowMessageBox(p.screen, kSaveQuestionBox, 3, 35);
  const platform::Key answer = p.host.WaitKey();
  if (answer.code != 'S' && answer.code != 's') {
    ClearWorkArea(p.screen);
    return;
  }
  p.users.StorageFlags &=
      static_cast<uint8_t>(~(storage::FileRefused | storage::FileReadOnly | storage::FileBusy));
  // The user's drive, probed (twice when it fails) before anything is written.
  if (BuildUserPath(p)) {
    CheckDrive(p);
    if (p.StatusFlags & status::DiskUnusable) CheckDrive(p);
  }
  if (p.StatusFlags & status::DiskUnusable) {
    ShowMessage(p.screen, kMessageOrigin,
                (p.StatusFlags & status::WriteProtected) ? kWriteProtectedBox : kDriveErrorBox, 3, 29);
    ClearWorkArea(p.screen);
    return;
  }
  p.users.FlushFailed = false;
  bool saved = false;
  bool refused = false;
  {
    // The number, the measurement file and its trend entry are one change of the user's index:
    // two workstations saving for one patient take their numbers one after the other. What goes
    // wrong meanwhile is told once the lock is let go.
    const platform::FileLock lock = LockTrendIndex(p);
    const HoldBoxes hold(p);
    // Held elsewhere, no lock that excludes the others to be had, or no number to be given:
    // nothing is written.
    if (!lock.held() || !NextMeasurementName(p)) {
      refused = true;
      if (!ReportRefusedFile(p)) {
        p.screen.PanelOrigin = kStatusOrigin;
        platform::File none;
        ReportWriteFailure(p, none, false);
      }
    } else {
      p.screen.PanelOrigin = kStatusOrigin;
      ShowStatusLine(p.screen, kSaving);
      const bool existed = store::MeasurementExists(p.host.files(), p.CurrentPath);
      if (WriteMeasurementFile(p)) {
        const std::string measurementPath = p.CurrentPath;
        if (AppendTrendEntry(p) || IndexCounts(p, p.users.MeasurementNumber)) {
          p.StatusFlags &= static_cast<uint8_t>(~status::MeasurementUnsaved);
          saved = true;
        } else if (!existed) {
          // The measurement stays unsaved and its number free: the file written for it goes
          // too, so that what the disk holds is what the index lists.
          // Should the disk refuse even that, the file stays, unlisted: the next save with this
          // number replaces it whole, unless there is no index at all, where a measurement file
          // is never written over (the save is refused until tensiovex-check --repair lists it).
          (void)store::RemoveUnlistedMeasurement(p.host.files(), measurementPath);
        }
      }
    }
  }
  ShowHeldBoxes(p);
  if (refused) {
    ClearWorkArea(p.screen);
    return;
  }
  // The clinical table shows a measurement only once its file and its entry are on the disk;
  // a save that failed posts nothing, so a repeated one posts once.
  if (saved && !PostResultsToTable(p)) {
    ShowMessage(p.screen, kMessageOrigin, kTableNotUpdatedBox, 3, 29);
    p.screen.PanelOrigin = kStatusOrigin;
  }
  if (saved && p.users.FlushFailed) {
    ReportFlushFailure(p);
    p.screen.PanelOrigin = kStatusOrigin;
  }
  p.users.FlushFailed = false;
  p.host.Delay(platform::timing::kSavePause);
  ClearWorkArea(p.screen);
}

}  // namespace tvx
