#pragma once
// The message sequence the user and storage screens share.
#include <functional>
#include <vector>

#include "program/program.h"
#include "screen/widgets.h"
#include "users/user_texts.h"

namespace tvx {

// The work area of the main screen that the save clears: the inside of MainFrameRect less 50
// pixels on the left, 10 at the top, 10 on the right and 2 at the bottom.
inline void ClearWorkArea(Screen& s) {
  const Rect16& r = s.Layout.MainFrameRect;
  ClearArea(s, static_cast<int16_t>(r.x + 50), static_cast<int16_t>(r.y + 10),
            static_cast<int16_t>(r.width - 60), static_cast<int16_t>(r.height - 12));
}

}  // namespace tvx

namespace tvx {

// Shows a box that waits for a key, or, while boxes are held (a lock is held), holds it back.
inline void ShowOrHold(Program& p, std::function<void()> box) {
  if (p.users.BoxesHeld > 0) {
    p.users.HeldBoxes.push_back(std::move(box));
  } else {
    box();
  }
}

inline void TellBox(Program& p, const TextBlock& block, uint16_t lines, uint16_t width) {
  ShowOrHold(p, [&p, block, lines, width] { ShowMessage(p.screen, kMessageOrigin, block, lines, width); });
}

// Boxes are held from here to the end of the scope: made right after a lock is taken, ended
// before it is let go. ShowHeldBoxes, after the lock's scope, shows them.
class HoldBoxes {
 public:
  explicit HoldBoxes(Program& p) : p_(p) { ++p_.users.BoxesHeld; }
  HoldBoxes(const HoldBoxes&) = delete;
  HoldBoxes& operator=(const HoldBoxes&) = delete;
  ~HoldBoxes() { --p_.users.BoxesHeld; }

 private:
  Program& p_;
};

// The boxes held back, shown in order now that no lock is held; true when there were any. Each
// leaves the panel origin as it would have, shown at once.
inline bool ShowHeldBoxes(Program& p) {
  if (p.users.BoxesHeld > 0 || p.users.HeldBoxes.empty()) return false;
  std::vector<std::function<void()>> boxes;
  boxes.swap(p.users.HeldBoxes);
  for (const auto& box : boxes) box();
  return true;
}

// Notes why a lock of a data file could not be had (StorageFlags FileBusy, or FileRefused and
// FileReadOnly as for a refused open); false when it is held.
inline bool NoteLockRefused(Program& p, const platform::FileLock& lock) {
  if (lock.held()) return false;
  if (lock.busy()) {
    p.users.StorageFlags |= storage::FileBusy;
  } else if (lock.refused()) {
    p.users.StorageFlags |= storage::FileRefused;
    if (lock.readOnly()) p.users.StorageFlags |= storage::FileReadOnly;
  }
  return true;
}

// Notes a whole write that was made but not flushed; true when the content is in place.
inline bool NoteReplaced(Program& p, platform::FileSystem::Replaced r) {
  if (r == platform::FileSystem::Replaced::NotFlushed) p.users.FlushFailed = true;
  return platform::Written(r);
}

// After an operation that succeeded: the warning that the disk reported an error at a flush.
inline void ReportFlushFailure(Program& p) {
  if (!p.users.FlushFailed) return;
  p.users.FlushFailed = false;
  TellBox(p, user_texts::kSavedDiskErrorBox, 3, 29);
}

// Notes why the last open of an existing file failed (StorageFlags FileRefused, FileReadOnly).
inline void NoteRefusedOpen(Program& p) {
  const auto why = p.host.files().lastOpenFailure();
  if (why == platform::FileSystem::OpenFailure::None || why == platform::FileSystem::OpenFailure::Missing) {
    return;
  }
  p.users.StorageFlags |= storage::FileRefused;
  if (why == platform::FileSystem::OpenFailure::ReadOnly) p.users.StorageFlags |= storage::FileReadOnly;
}

// The box of a file held by another workstation, or of an existing file that refused to be
// opened (write-protected, or a drive error), as the StorageFlags tell; the bits are cleared.
// False when there was nothing to tell.
inline bool ReportRefusedFile(Program& p) {
  const uint8_t flags = p.users.StorageFlags;
  p.users.StorageFlags &=
      static_cast<uint8_t>(~(storage::FileRefused | storage::FileReadOnly | storage::FileBusy));
  if (flags & storage::FileBusy) {
    TellBox(p, user_texts::kBusyBox, 3, 29);
  } else if (flags & storage::FileRefused) {
    TellBox(p, (flags & storage::FileReadOnly) ? user_texts::kWriteProtectedBox : user_texts::kDriveErrorBox, 3,
            29);
  } else {
    return false;
  }
  return true;
}

}  // namespace tvx
