#pragma once
// The message sequence the user and storage screens share.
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
    ShowMessage(p.screen, kMessageOrigin, user_texts::kBusyBox, 3, 29);
  } else if (flags & storage::FileRefused) {
    ShowMessage(p.screen, kMessageOrigin,
                (flags & storage::FileReadOnly) ? user_texts::kWriteProtectedBox : user_texts::kDriveErrorBox,
                3, 29);
  } else {
    return false;
  }
  return true;
}

}  // namespace tvx
