#pragma once
// The users of the main program: the current user, the lookup and adding of users, the user's
// file names and directories (over the USER.NME rules of formats/user_list.h), and the user menu
// with its dialogs (Input, Lista, Set Data) and the name line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/user_list.h"
#include "program/handlers.h"
#include "store/patient_files.h"
#include "screen/widgets.h"

namespace tvx {

// ---- The handlers the main menu and the range menu call ----

void OpenUserList(Program& p);
void RunUserMenu(Program& p);
void SaveUserRange(Program& p);
void ShowUserName(Program& p);  // the name line: the current user's name or "**Nome Utente**"
void ResetUserSelection(Program& p);

// ---- Current user and the list file ----

// Reads entry n of the open list and makes its FileStem the stem of the user last read.
[[nodiscard]] bool ReadUserEntry(Program& p, platform::File& list, uint16_t n, UserEntry& entry);

enum class FindOrAddOutcome { Selected, LimitReached, Cancelled };
struct FindOrAddResult {
  FindOrAddOutcome outcome = FindOrAddOutcome::Cancelled;
  uint16_t number = 0;  // the user selected
};
// Finds the user of an entered access code, or adds a new one (asking for the name), and selects
// it. 25 users and a new code: nothing is written and UserLimitReached is set. A cancelled name
// leaves USER.NME exactly as it was.
FindOrAddResult FindOrAddUser(Program& p, std::string_view code);

// Makes the entry's pressure range the range of the recording. A range that none of the Range
// panel's lists offers can only come from a damaged list (it would scale the manometer to
// nothing): the range of a new user is taken instead.
void TakeUserRange(Program& p, const UserEntry& entry);

// Makes user n current after FindOrAddUser: name line, range, directory dialog, the directory
// and the header word written back, all of StatusFlags cleared. The write-back reads the list
// again under its lock after the dialog and finds the user by code, so what other workstations
// changed meanwhile (a link, a renumbering) is kept.
void SelectUser(Program& p, uint16_t n, UserEntry& entry);

// A change of USER.NME: its lock held and the list opened after it (a list that another program
// replaced meanwhile is the new one), the header read. Begin shows the box of a busy list or of a
// list that cannot be opened, and then is false.
struct ListChange {
  platform::FileLock lock;
  platform::File file;
  UserListHeader header;
  bool Begin(Program& p);
  // The list closed and its lock let go, before anything is told that waits for a key.
  void End() {
    file.Close();
    lock.Release();
  }
};
// The number of the user with this code in the list as it is now: n when entry n still holds the
// code, otherwise where its bucket chain finds it; 0 when it is not there.
uint16_t LocateUser(platform::File& list, const UserListHeader& header, uint16_t n, std::string_view code);
// Writes the header's first word (the user selected last) and the count as the list now holds it,
// under the lock.
void StoreLastSelected(Program& p, uint16_t n);

// Puts the current user's directory, ending in a separator, into CurrentPath and remembers its
// length. False when the user's entry cannot be read or gives no file stem (a damaged list): no
// file name is built from a record that is not there.
bool BuildUserPath(Program& p);
// Appends the stem and the dot (and a ninth stem character) after the directory part.
void AppendStem(Program& p);
// The current user's file names, after BuildUserPath.
store::UserFiles CurrentUserFiles(const Program& p);
// Creates, level by level, every directory named in CurrentPath that does not exist yet.
void EnsureDirectories(Program& p);

// ---- The user menu ----

// The entry dialog of codes and names at `origin`: a code or name of 1 to `maxLength`
// characters, confirmed with S; nothing when cancelled with Esc.
std::optional<std::string> AskCode(Program& p, const TextBlock& block, Point origin, uint8_t maxLength);

// Shows the entry's directory and lets the user change it (the drive of a new one must be ready).
void DirectoryDialog(Program& p, UserEntry& entry);

// The paged user list with the selection by access code; true when a user was chosen.
bool UserListScreen(Program& p);

// Non-blocking key read of the user list and the clinical table; true when a key was taken.
bool PollListKey(Program& p);

// The name line with " Name : " and the given name.
void ShowUserName(Screen& s, std::string_view name);

// The time and date dialogs of Set Data; each returns false when the entry was refused (the
// caller shows the dialog again, `afterRefusal` set, and the dialog then says it was refused).
bool SetClock(Program& p, bool afterRefusal = false);
bool SetCalendar(Program& p, bool afterRefusal = false);

// The entries the two dialogs accept. Hours "hh:mm" (0-23, 0-59, anything after the minutes
// ignored); a date "mm-dd-yy" (month at most 12, day at most 31, year 80-99 meaning 1980-1999
// and 00-79 meaning 2000-2079, anything after the year ignored). Nothing when the text breaks a
// rule.
struct ClockEntry {
  uint8_t hour;
  uint8_t minute;
};
struct CalendarEntry {
  uint8_t month;
  uint8_t day;
  uint8_t year;  // less 1900
};
std::optional<ClockEntry> ParseClockEntry(std::string_view text);
std::optional<CalendarEntry> ParseCalendarEntry(std::string_view text);
// Whether the system's set-date service takes a date: 1980-01-01 to 2099-12-31, a real day.
bool SystemAcceptsDate(int year, int month, int day);

}  // namespace tvx
