#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/trend_index.h"

namespace tvx {

// Conditions the storage operations set for their callers.
namespace storage {
inline constexpr uint8_t UserLimitReached = 0x01;
inline constexpr uint8_t StorageWriteFailed = 0x02;
inline constexpr uint8_t TemplateMissing = 0x04;
// The user's clinical table is not 5,000 bytes long: it is left untouched.
inline constexpr uint8_t TableDamaged = 0x08;
// An existing file could not be opened to be changed: it is left as it is and the user is told;
// FileReadOnly when it is write-protected, a drive error otherwise.
inline constexpr uint8_t FileRefused = 0x10;
inline constexpr uint8_t FileReadOnly = 0x20;
// Another workstation held the file for longer than the lock wait: nothing was changed.
inline constexpr uint8_t FileBusy = 0x40;
inline constexpr uint8_t MeasurementLimitReached = 0x80;
}  // namespace storage

inline constexpr char kNoUserName[] = "**Nome Utente**";

// What the trend screen needs from the index it reads: where the newest entry lies, how far the
// cursor may go in the window shown, the header for scaling and the window buffer itself.
struct TrendReaderState {
  uint8_t currentWindow = 0;
  uint8_t lastWindow = 0;
  int16_t newestIndex = -1;        // within the last window; -1 when the index is empty
  uint8_t highestCursorIndex = 0;  // in the window shown
  TrendIndexHeader header;
  TrendWindow window;
};

// Program-wide state of the users and storage subsystem, owned by the Program object.
struct UserState {
  // CurrentUser.
  uint16_t CurrentUserNumber = 0;  // from the header at start-up; 0 = none
  uint16_t UserCount = 0;
  std::string FileStem;  // of the user last read
  // The access code of the user selected in this run (empty before any): a user that another
  // workstation's deluser has renumbered meanwhile is found again by it, never mistaken for the
  // one that now has the number.
  std::string SelectedCode;
  std::string UserName = kNoUserName;  // what the name line shows
  // Length of the directory part of CurrentPath, after which the file names are written.
  uint16_t PathDirectoryLength = 0;

  uint16_t WrongCodeCount = 0;  // wrong codes typed since the user list was opened
  bool PrintRequest = false;    // Ctrl-P seen by PollListKey; the clinical table serves it
  uint8_t StorageFlags = 0;     // storage:: bits

  uint16_t MeasurementNumber = 0;  // of the next save
  TrendReaderState trend;

  // A change of this operation was made, but the disk reported an error at its flush.
  bool FlushFailed = false;
  // While a lock of the shared folder is held no box waits for a key: a box left on the screen
  // would hold every other workstation up for as long. The boxes to be shown meanwhile wait
  // here, in order, until the lock has been let go (see HoldBoxes).
  int BoxesHeld = 0;
  std::vector<std::function<void()>> HeldBoxes;
};

}  // namespace tvx
