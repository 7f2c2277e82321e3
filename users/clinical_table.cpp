// The patient's clinical table: the Registra dialog over its four pages, and the posting of a
// saved measurement's results.
#include "users/clinical_table.h"

#include <string>

#include "formats/clinical_cells.h"
#include "print/job_title.h"
#include "program/drive_check.h"
#include "program/handlers.h"
#include "program/menu_layout.h"
#include "screen/edit_field.h"
#include "screen/widgets.h"
#include "store/clinical_table_file.h"
#include "users/storage.h"
#include "users/user_boxes.h"
#include "users/user_texts.h"
#include "users/users.h"

namespace tvx {
namespace {

constexpr Point kCreateOrigin{190, 40};
// A table or template of another length than 5,000 bytes is not a table this program wrote: it
// is left exactly as it is, and the user is told.
constexpr TextBlock kDamagedTableBox{
    36, 3,
    "ERRORE! Tabella clinica danneggiata &(lunghezza errata): non modificata.  &"
    "Premete un tasto!                   &"};
constexpr TextBlock kDamagedTemplateBox{
    36, 3,
    "ERRORE! File PATIENT.TAB danneggiato&(lunghezza errata).                  &"
    "Premete un tasto!                   &"};

constexpr int16_t kAreaX = 68;
constexpr int16_t kAreaY = 20;
constexpr int16_t kAreaWidth = 560;
constexpr int16_t kTextX = 60;
constexpr int16_t kRowPitch = 15;
constexpr size_t kFirstShownColumn = 5;
constexpr size_t kShownColumns = 66;

int16_t I16(int v) { return static_cast<int16_t>(v); }

// The frame around the rows starts 4 pixels left of the text, and the text itself at x 60, both
// left of the table area (x 68): the strip between them is cleared with the area, or a shorter
// page, and the main screen after Registra, would keep the edge and the separators of the frame.
constexpr int16_t kFrameLeft = kTextX - 4;

void ClearTable(Screen& s) {
  s.CurrentColour = s.BackgroundColour;
  const int16_t height = I16(40 * s.RowUnit - 25);
  s.FillBox(kAreaX, kAreaY, kAreaWidth, height);
  s.FillBox(kFrameLeft, kAreaY, I16(kAreaX - kFrameLeft), height);
}

// Builds the table's name in CurrentPath.
bool TablePath(Program& p) {
  if (!BuildUserPath(p)) return false;
  p.CurrentPath = CurrentUserFiles(p).ClinicalTable();
  return true;
}

// The lock of the user's table, for a read-modify-write of it; sets FileBusy when another
// workstation held it for the whole wait.
platform::FileLock LockTable(Program& p) {
  if (!TablePath(p)) return {};
  EnsureDirectories(p);
  platform::FileLock lock =
      store::LockClinicalTable(p.host.files(), CurrentUserFiles(p), platform::FileSystem::LockMode::Exclusive);
  NoteLockRefused(p, lock);
  return lock;
}

void NoteTableWriteFailure(Program& p) {
  // The failure lines go where those of a table that cannot be created go: the origin left by
  // the screen before (the beat view's, say) would put them below the bottom of the screen.
  p.screen.PanelOrigin = kCreateOrigin;
  platform::File none;
  ReportWriteFailure(p, none, false);
  p.users.StorageFlags |= storage::StorageWriteFailed;
}

// Opens (or makes from the template) and reads the table, and sets the table's condition bits
// and tells the boxes of what went wrong. A table that opened but could not be read is left to
// the caller (Unreadable). Ok when the table was read.
store::Result<store::ClinicalTable> EnsureClinicalTable(Program& p) {
  if (!TablePath(p)) {
    p.users.StorageFlags |= storage::TemplateMissing;
    return store::Failure::Missing;
  }
  CheckDrive(p);
  if (p.StatusFlags & status::DiskUnusable) CheckDrive(p);
  if (p.StatusFlags & status::DiskUnusable) return store::Failure::NotMapped;
  EnsureDirectories(p);
  store::Result<store::ClinicalTable> table = store::OpenOrCreateClinicalTable(p.host.files(), p.CurrentPath);
  if (table) {
    if (table->made) {
      p.screen.PanelOrigin = kCreateOrigin;
      (void)NoteReplaced(p, table->creation);
    }
    return table;
  }
  switch (table.failure()) {
    case store::Failure::Refused:
      NoteRefusedOpen(p);
      break;
    case store::Failure::Damaged:
      if (table.detail() == store::kTableOfWrongLength) {
        p.users.StorageFlags |= storage::TableDamaged;
        TellBox(p, kDamagedTableBox, 3, 36);
      } else {
        p.users.StorageFlags |= storage::TemplateMissing;
        TellBox(p, kDamagedTemplateBox, 3, 36);
      }
      break;
    case store::Failure::Missing:
      p.users.StorageFlags |= storage::TemplateMissing;
      break;
    case store::Failure::NotWritten:
      NoteTableWriteFailure(p);
      break;
    default:
      break;
  }
  return table;
}

constexpr uint8_t kTableConditions = storage::TemplateMissing | storage::StorageWriteFailed |
                                     storage::TableDamaged | storage::FileRefused | storage::FileReadOnly |
                                     storage::FileBusy;

store::Result<store::ClinicalTable> Prepare(Program& p) {
  p.users.StorageFlags &= static_cast<uint8_t>(~kTableConditions);
  return EnsureClinicalTable(p);
}

// Writes the edited table back, merged with the table as it is now, under the table's lock. A
// failure is shown, and the file is kept as it was.
bool StoreTable(Program& p, const store::UserFiles& files, const ClinicalBytes& edited) {
  platform::FileSystem& fs = p.host.files();
  platform::FileLock lock = store::LockClinicalTable(fs, files, platform::FileSystem::LockMode::Exclusive);
  if (lock.busy()) {
    ShowMessage(p.screen, kMessageOrigin, user_texts::kBusyBox, 3, 29);
    lock = store::LockClinicalTable(fs, files, platform::FileSystem::LockMode::Exclusive);
  }
  if (lock.refused()) {
    // No lock that excludes the other workstations: told as a file that refused the change.
    NoteLockRefused(p, lock);
    return false;
  }
  if (lock.held()) {
    const auto stored = store::ReplaceClinicalTableMerged(fs, files.ClinicalTable(), edited);
    if (stored && NoteReplaced(p, *stored)) return true;
    lock.Release();  // nobody waits on this workstation's key
  }
  NoteTableWriteFailure(p);
  return false;
}

struct Editor {
  Program& p;
  ClinicalBytes bytes{};
  int page = 0;

  int16_t FirstRowY() const { return I16(16 * p.screen.RowUnit - 40); }

  int16_t RowY(uint16_t row) const {
    const ClinicalPage& pg = ClinicalPageAt(page);
    for (size_t k = 0; k < pg.rowsShown.size(); ++k) {
      if (pg.rowsShown[k] == row) return I16(FirstRowY() + kRowPitch * static_cast<int>(k));
    }
    return FirstRowY();
  }

  void DrawRow(uint16_t row, int16_t y) {
    Screen& s = p.screen;
    s.CurrentColour = 15;
    const size_t start = kClinicalRowBytes * (row - 1u) + (kFirstShownColumn - 1);
    for (size_t k = 0; k < kShownColumns; ++k) {
      const uint8_t c = bytes[start + k];
      // Drawn cell by cell so a "&" typed into a cell shows as itself; "|" shows as a blank.
      if (c != '|') DrawChar(s, c, I16(kTextX + 8 * static_cast<int>(k)), y);
    }
  }

  void DrawPage() {
    Screen& s = p.screen;
    const ClinicalPage& pg = ClinicalPageAt(page);
    ClearTable(p.screen);
    const int16_t first = FirstRowY();
    const int16_t hints = I16(first - kRowPitch);
    if (page > 0) DrawText(s, "[PgUp]&", kAreaX, hints);
    if (page < 3) DrawText(s, "[PgDn]&", I16(kAreaX + (page > 0 ? 64 : 0)), hints);
    DrawText(s, "\"ESC\" per proseguire&", 450, hints);
    const int16_t rows = static_cast<int16_t>(pg.rowsShown.size());
    // A frame around the shown rows and a line between each two of them.
    s.CurrentColour = 15;
    s.DrawFrame(kFrameLeft, I16(first - 2), I16(8 * kShownColumns + 8), I16(kRowPitch * rows + 2));
    for (int16_t k = 1; k < rows; ++k) {
      const int16_t y = I16(first + kRowPitch * k - 1);
      s.LineStyle = 0x88;
      s.DrawLine(kFrameLeft, y, I16(kTextX + 8 * kShownColumns + 3), y);
      s.LineStyle = 0xFF;
    }
    for (int16_t k = 0; k < rows; ++k)
      DrawRow(pg.rowsShown[static_cast<size_t>(k)], I16(first + kRowPitch * k));
    if (page == 0) {
      const platform::DateTime now = p.host.clock().Now();
      char date[32];
      std::snprintf(date, sizeof date, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
      DrawFieldText(s, std::string(date) + "&", 500, RowY(6), 64);
    }
  }

  void HighlightCell(const TableCell& c) {
    Screen& s = p.screen;
    s.CurrentColour = 7;
    s.WriteMode = kXor;
    s.FillBox(I16(8 * c.column + 20), RowY(c.row), I16(8 * c.width), 14);
    s.WriteMode = kReplace;
  }

  void Print() {
    p.users.PrintRequest = false;
    p.host.printer().SetJobTitle(PrintJobTitle(p, "Registra"));
    PrintBytes(p.screen, bytes.data(), bytes.size());
  }

  enum class Leave { PageUp, PageDown, Escape };

  Leave EditPageFields() {
    MenuInput& m = p.menu;
    const ClinicalPage& pg = ClinicalPageAt(page);
    m.left = m.right = m.enter = m.escape = false;
    m.current = m.pending = 0;
    m.last = static_cast<uint16_t>(pg.cells.size() - 1);
    HighlightCell(pg.cells[0]);
    for (;;) {
      if (!PollListKey(p)) {
        p.host.IdleWait();
        continue;
      }
      if (p.users.PrintRequest) Print();
      if (m.escape) {
        m.escape = m.enter = false;
        return Leave::Escape;
      }
      if (m.left || m.right) {
        const bool up = m.left;
        m.left = m.right = false;
        HighlightCell(pg.cells[m.current]);
        return up ? Leave::PageUp : Leave::PageDown;
      }
      if (m.enter) {
        m.enter = false;
        EditCell(pg.cells[m.current]);
        m.pending = m.current < m.last ? static_cast<uint16_t>(m.current + 1) : m.current;
        m.current = m.pending;
        HighlightCell(pg.cells[m.current]);
        continue;
      }
      if (m.pending != m.current) {
        HighlightCell(pg.cells[m.current]);
        m.current = m.pending;
        HighlightCell(pg.cells[m.current]);
      }
    }
  }

  void EditCell(const TableCell& c) {
    Screen& s = p.screen;
    const int16_t x = I16(8 * c.column + 20);
    const int16_t y = RowY(c.row);
    ClearArea(s, x, y, I16(8 * c.width + 1), 14);
    std::string buffer(c.width + 1u, '\0');
    const EditResult r =
        EditField(s, x, y, reinterpret_cast<uint8_t*>(buffer.data()), static_cast<uint8_t>(c.width));
    // The editor leaves its cursor mark under the cell after the text; in a full cell that is
    // past the cell's end, where the redraw below does not reach. Toggled off, it leaves no trace.
    DrawFieldCursor(s, s.FieldCursorX, y);
    if (r == EditResult::Accepted) WriteCell(bytes, c, buffer);
    // The cell is drawn again as the table now holds it (after Esc, as it was).
    ClearArea(s, x, y, I16(8 * c.width + 1), 14);
    s.CurrentColour = 15;
    for (uint16_t k = 0; k < c.width; ++k) {
      const uint8_t ch = bytes[c.offset() + k];
      if (ch != '|') DrawChar(s, ch, I16(x + 8 * k), y);
    }
  }
};

// Under the table's lock: the table made ready and read, and the user's name. False, with the
// box held back, when it cannot be edited.
bool ReadLockedTable(Program& p, ClinicalBytes& bytes, std::string& name) {
  const store::Result<store::ClinicalTable> table = Prepare(p);
  if (!table && table.failure() != store::Failure::Unreadable) return false;
  {
    // The name by the number the path was found under: the list's most recent user may have
    // been changed meanwhile by another workstation, and the access code has found ours again.
    platform::File list = store::OpenUserListFile(p.host.files(), p.measure.RangeUpper, p.measure.RangeLower);
    UserEntry entry;
    if (ReadUserEntry(p, list, p.users.CurrentUserNumber, entry)) name = entry.Name();
  }
  if (!table) {
    p.users.StorageFlags |= storage::TableDamaged;
    TellBox(p, kDamagedTableBox, 3, 36);
    return false;
  }
  bytes = table->bytes;
  return true;
}

void EditClinicalTable(Program& p) {
  // Ctrl-P in the user list sets the same request, and nothing there serves it: it must not
  // print the table at the first key pressed here.
  p.users.PrintRequest = false;
  std::string name;
  OpenUserList(p);
  store::UserFiles files;
  Editor e{p};
  p.users.StorageFlags &= static_cast<uint8_t>(~kTableConditions);
  bool ready = false;
  {
    const platform::FileLock lock = LockTable(p);
    const HoldBoxes hold(p);
    // The table written back is the one locked and read here, whatever reading the user's name
    // from the list (which another workstation may have rebuilt meanwhile) leaves behind.
    files = CurrentUserFiles(p);
    ready = lock.held() && ReadLockedTable(p, e.bytes, name);
  }
  ShowHeldBoxes(p);
  if (!ready) return;
  // No lock is held while the user edits: other workstations may post their saves meanwhile.
  WriteCell(e.bytes, kNameCell, name);
  for (;;) {
    e.DrawPage();
    const Editor::Leave leave = e.EditPageFields();
    if (leave == Editor::Leave::Escape) break;
    e.page = leave == Editor::Leave::PageUp ? (e.page + 3) % 4 : (e.page + 1) % 4;
  }
  ClearTable(p.screen);
  if (StoreTable(p, files, e.bytes)) ReportFlushFailure(p);
}

}  // namespace

void RunRegistra(Program& p) {
  if (p.StatusFlags & status::NoUserSelected) {
    ShowMessage(p.screen, kMessageOrigin, user_texts::kNoUserBox, 3, 44);
    return;
  }
  DrawMenuInactive(p.screen, kMenuCentreX, kHelpMenuTop, kHelpMenu.count);
  p.users.FlushFailed = false;
  EditClinicalTable(p);
  p.users.FlushFailed = false;
  if (ReportRefusedFile(p)) return;
  if (p.users.StorageFlags & (storage::StorageWriteFailed | storage::TableDamaged)) {
    p.users.StorageFlags &= static_cast<uint8_t>(~(storage::StorageWriteFailed | storage::TableDamaged));
    return;
  }
  if (p.StatusFlags & status::DiskUnusable) {
    ShowMessage(p.screen, kMessageOrigin,
                (p.StatusFlags & status::WriteProtected) ? user_texts::kWriteProtectedBox
                                                         : user_texts::kDriveErrorBox,
                3, 29);
  }
}

namespace {

bool PostResultsLocked(Program& p) {
  store::Result<store::ClinicalTable> table = Prepare(p);
  if (!table) {
    // A table that opened but could not be read is not updated. A missing template, or a
    // damaged table or template (its box has been shown), is no failure of this save; a table
    // that is there and refused, or could not be made, is.
    if (table.failure() == store::Failure::Unreadable) return false;
    return !(p.users.StorageFlags & (storage::FileRefused | storage::StorageWriteFailed)) &&
           !(p.StatusFlags & status::DiskUnusable);
  }
  PostResults(table->bytes, p.record);
  const auto posted = store::ReplaceClinicalTable(p.host.files(), p.CurrentPath, table->bytes);
  return posted && NoteReplaced(p, *posted);
}

}  // namespace

bool PostResultsToTable(Program& p) {
  p.users.StorageFlags &= static_cast<uint8_t>(~storage::FileBusy);
  bool posted = false;
  {
    const platform::FileLock lock = LockTable(p);
    const HoldBoxes hold(p);
    posted = lock.held() && PostResultsLocked(p);
  }
  ShowHeldBoxes(p);
  return posted;
}

}  // namespace tvx
