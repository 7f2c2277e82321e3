// Lista: the users in pages of ten, chosen with the arrows and confirmed with the access code.
#include "print/screen_keys.h"
#include "users/user_boxes.h"
#include "users/user_texts.h"
#include "users/users.h"

namespace tvx {
namespace {

using namespace user_texts;

// Shows the users ten to a page and lets one be chosen, but only with that user's code.
// UserListScreen loops over the pages: before each poll it copies the row and the last row into
// p.menu, PollListKey turns a waiting key into flags or a pending row there, and the loop acts on
// them. Enter leads to ConfirmByCode, which makes the user current on a match. When the loop ends,
// the list file is closed and the current user's number is stored as the last selected.
constexpr uint8_t kEscChar = 0x1B;
constexpr Point kListOrigin{150, 30};
constexpr int16_t kListWidth = 416;
constexpr int16_t kListHeight = 160;
constexpr Point kListCodeOrigin{170, 70};
constexpr uint16_t kRowsPerPage = 10;

struct ListView {
  platform::File& list;
  uint16_t count;
  uint16_t page = 0;
  uint16_t row = 1;  // 1 to 10

  // Needs a count above zero, as 0 - 1u would wrap; UserListScreen draws and pages only then. With
  // 23 users the last page is 22 / 10 = 2, its first user is 21 and it has 23 - 21 + 1 = 3 rows.
  uint16_t lastPage() const { return static_cast<uint16_t>((count - 1u) / kRowsPerPage); }
  uint16_t first() const { return static_cast<uint16_t>(page * kRowsPerPage + 1u); }
  uint16_t rows() const {
    return static_cast<uint16_t>(std::min<uint16_t>(kRowsPerPage, count - first() + 1u));
  }
};

void DrawPage(Screen& s, ListView& v) {
  s.PanelOrigin = kListOrigin;
  DrawPanel(s, kListOrigin.x, kListOrigin.y, kListWidth, kListHeight);
  for (uint16_t r = 0; r < v.rows(); ++r) {
    const auto n = static_cast<uint16_t>(v.first() + r);
    UserEntry entry;
    // A record that cannot be read shows as a row without a name; nothing is written from it.
    (void)ReadEntry(v.list, n, entry);
    const auto y = static_cast<int16_t>(kListOrigin.y + 10 + 14 * r);
    s.CurrentColour = 15;
    DrawNumber(s, n, static_cast<int16_t>(kListOrigin.x + 8), y);
    DrawText(s, entry.Name() + "&", static_cast<int16_t>(kListOrigin.x + 176), y);
  }
  HighlightListRow(s, static_cast<uint8_t>(v.row));
}

// The same highlight call takes the bar off the old row and puts it on the new one, so v.row must
// change between the two.
void MoveRow(Screen& s, ListView& v, uint16_t row) {
  s.PanelOrigin = kListOrigin;
  HighlightListRow(s, static_cast<uint8_t>(v.row));
  v.row = row;
  HighlightListRow(s, static_cast<uint8_t>(v.row));
}

void TurnPage(Screen& s, ListView& v, uint16_t page, uint16_t row) {
  v.page = page;
  v.row = row;
  DrawPage(s, v);
}

// The selection of user n by its code: true when the code matched and the user is current.
bool ConfirmByCode(Program& p, ListView& v, uint16_t n) {
  // Put back on each exit without a match, since UserListScreen stores the current number at its
  // end and would otherwise record an unconfirmed user.
  const uint16_t remembered = p.users.CurrentUserNumber;
  p.users.CurrentUserNumber = n;
  UserEntry entry;
  // A record that cannot be read is no user to confirm: its code and directory would be zeros.
  if (!ReadUserEntry(p, v.list, n, entry)) {
    p.users.CurrentUserNumber = remembered;
    return false;
  }
  for (;;) {
    const std::optional<std::string> code =
        AskCode(p, kCodeDialog, kListCodeOrigin, static_cast<uint8_t>(kCodeLength));
    if (!code) {
      // The wrong-code count is kept: Esc does not give three fresh tries.
      p.users.CurrentUserNumber = remembered;
      return false;
    }
    if (CodesMatch(*code, entry.Code())) {
      p.users.UserName = entry.Name();
      ShowUserName(p);
      // Drops the previous status, including NoUserSelected; Lista then adds back the bits of a
      // measurement the user chose to keep.
      p.StatusFlags = 0;
      TakeUserRange(p, entry);
      p.CurrentPath = entry.DirectoryText();
      // SaveUserRange and BuildUserPath find the user again by this code when the number has
      // moved.
      p.users.SelectedCode = entry.Code();
      return true;
    }
    Beep(p.screen);
    ShowMessage(p.screen, kListCodeOrigin, kWrongCodeBox, 2, 24);
    // The count runs across users during one visit to the list: two wrong codes for user 4, then
    // Esc, leave one try for user 7. The third miss returns to the list, not to the menu.
    if (++p.users.WrongCodeCount >= 3) {
      p.users.WrongCodeCount = 0;
      p.users.CurrentUserNumber = remembered;
      return false;
    }
  }
}

}  // namespace

// Never waits: false means no key was there, true that one was taken, even one without meaning
// here. m.current and m.last must be set beforehand, as the arrows are bounded by them.
bool PollListKey(Program& p) {
  const std::optional<platform::Key> waiting = p.host.PeekKey();
  if (!waiting) return false;
  const platform::Key key = p.host.TakeKey();
  MenuInput& m = p.menu;
  m.scanCode = key.scan;
  if (key.code == platform::kCtrlPCode) {
    p.users.PrintRequest = true;
  } else if (key.code == kEscChar) {
    // Esc sets enter too, so the caller has to test escape first.
    m.enter = true;
    m.escape = true;
  } else if (key.scan == platform::scan::kEnter) {
    m.enter = true;
  } else if (key.scan == platform::scan::kPgDn) {
    m.right = true;
  } else if (key.scan == platform::scan::kPgUp) {
    m.left = true;
  } else if (key.scan == platform::scan::kUp || key.scan == platform::scan::kLeft) {
    m.pending = m.current == 0 ? 0 : static_cast<uint16_t>(m.current - 1);
  } else if (key.scan == platform::scan::kDown || key.scan == platform::scan::kRight) {
    m.pending = m.current >= m.last ? m.last : static_cast<uint16_t>(m.current + 1);
  }
  return true;
}

bool UserListScreen(Program& p) {
  OpenUserList(p);
  p.users.WrongCodeCount = 0;
  platform::File list = store::OpenUserListFile(p.host.files(), p.measure.RangeUpper, p.measure.RangeLower);
  ListView v{list, p.users.UserCount};
  MenuInput& m = p.menu;
  m.enter = m.escape = m.left = m.right = false;
  bool chosen = false;
  if (v.count != 0) {
    DrawPage(p.screen, v);
    for (;;) {
      // Rows count from 1 in the view and from 0 in the menu. Pending starts equal to current, so
      // a difference after the poll means an arrow moved the bar.
      m.current = static_cast<uint16_t>(v.row - 1);
      m.pending = m.current;
      m.last = static_cast<uint16_t>(v.rows() - 1);
      m.scanCode = 0;
      if (!PollListKey(p)) {
        p.host.IdleWait();
        continue;
      }
      const uint8_t scan = m.scanCode;
      const bool back = scan == platform::scan::kUp || scan == platform::scan::kLeft;
      const bool forward = scan == platform::scan::kDown || scan == platform::scan::kRight;
      if (m.escape) break;
      // Ctrl-P here was taken by PollListKey, for the clinical table.
      if (ServeScreenKey(p, 0, scan, ScreenKeys::HelpOnly)) continue;
      if (m.enter) {
        m.enter = false;
        // On page 2, row 3 is user 21 + 3 - 1 = 23.
        const auto n = static_cast<uint16_t>(v.first() + v.row - 1);
        chosen = ConfirmByCode(p, v, n);
        if (chosen) break;
        // AskCode has moved the origin to its own dialog.
        p.screen.PanelOrigin = kListOrigin;
      } else if (m.left) {
        m.left = false;
        // A page before another is full, so row 10 exists there; going forward lands on row 1, as
        // the last page may be short.
        if (v.page > 0) TurnPage(p.screen, v, static_cast<uint16_t>(v.page - 1), kRowsPerPage);
      } else if (m.right) {
        m.right = false;
        if (v.page < v.lastPage()) TurnPage(p.screen, v, static_cast<uint16_t>(v.page + 1), 1);
      } else if (back && v.row == 1) {
        if (v.page > 0) TurnPage(p.screen, v, static_cast<uint16_t>(v.page - 1), kRowsPerPage);
      } else if (forward && v.row == kRowsPerPage) {
        // On a short last page the bar stops at the last user: pending stays at m.last and no
        // branch applies.
        if (v.page < v.lastPage()) TurnPage(p.screen, v, static_cast<uint16_t>(v.page + 1), 1);
      } else if (m.pending != m.current) {
        MoveRow(p.screen, v, static_cast<uint16_t>(m.pending + 1));
      }
    }
  }
  m.enter = m.escape = false;
  // Closed before StoreLastSelected opens the list again under its exclusive lock.
  list.Close();
  // Keeps USER.NME in step with the current user even when nothing new was chosen.
  StoreLastSelected(p, p.users.CurrentUserNumber);
  ClearArea(p.screen, kListOrigin.x, kListOrigin.y, kListWidth + 1, kListHeight + 1);
  return chosen;
}

}  // namespace tvx
