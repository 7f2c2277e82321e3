// The Utente sub-menu: Input, Lista, Set Data; the code and name dialog, the directory dialog
// and the name line.
#include "platform/timing.h"
#include "print/screen_keys.h"
#include "program/drive_check.h"
#include "screen/edit_field.h"
#include "users/user_boxes.h"
#include "users/user_texts.h"
#include "users/users.h"

namespace tvx {
namespace {

using namespace user_texts;

constexpr Point kHintPos{190, 165};
constexpr Point kInputOrigin{150, 70};
constexpr int16_t kDialogWidth = 400;
constexpr int16_t kCodeDialogHeight = 80;
constexpr int16_t kDirectoryDialogHeight = 98;
// The entry field of the code and name dialogs: on the third line, 112 pixels right of the text.
constexpr int16_t kFieldOffset = 112;
constexpr int16_t kUnderlineLength = 240;
// The directory is shown 81 pixels right of the text on the fourth line; the answer cell is the
// 26th character of the last line, the "S" of the confirmation line its 18th.
constexpr int16_t kDirectoryOffset = 81;
constexpr int16_t kAnswerColumn = 25;
constexpr int16_t kConfirmColumn = 17;

uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c | 0x20) : c; }

// The highlight of one answer cell: an XOR box of the cell, as the menus highlight their items.
void HighlightCell(Screen& s, int16_t x, int16_t y) {
  const uint8_t colour = s.CurrentColour;
  s.CurrentColour = 7;
  s.WriteMode = kXor;
  s.FillBox(x, y, 8, 14);
  s.WriteMode = kReplace;
  s.CurrentColour = colour;
}

// The field's underline, one row below the character cells (the field cursor uses row 12).
void Underline(Screen& s, int16_t x, int16_t y) {
  s.CurrentColour = 15;
  s.DrawLine(x, static_cast<int16_t>(y + 13), static_cast<int16_t>(x + kUnderlineLength - 1),
             static_cast<int16_t>(y + 13));
}

// The text of an editor buffer, up to its '&'.
std::string BufferText(const uint8_t* buffer, std::size_t capacity) {
  std::string text;
  for (std::size_t i = 0; i < capacity && buffer[i] != '&'; ++i) text.push_back(static_cast<char>(buffer[i]));
  return text;
}

void ClearDialogArea(Screen& s) {
  const Rect16& r = s.Layout.DialogFrameRect;
  ClearArea(s, r.x, r.y, r.width, r.height);
}

void DrawHint(Screen& s) { DrawText(s, kHintLine, kHintPos.x, kHintPos.y); }

void ClearHint(Screen& s) { ClearArea(s, kHintPos.x, kHintPos.y, TextWidth(kHintLine), 14); }

// Choosing a user leaves no measurement current, so a measurement taken before the patient was
// chosen (Salva refuses it without a user) would be lost by the very selection it waits for.
// Before Input or Lista can choose a user, a measurement not saved yet is the user's to decide:
// N drops it as a selection always did, Esc goes back to the sub-menu, any other key keeps it
// for the user then chosen (Salva still asks whether the user is the right one). Returns the
// status bits a selection keeps, nothing when the user went back.
std::optional<uint8_t> AskAboutHeldMeasurement(Program& p) {
  constexpr uint8_t kHeld = status::MeasurementValid | status::MeasurementUnsaved;
  if ((p.StatusFlags & status::MeasurementUnsaved) == 0) return uint8_t{0};
  Screen& s = p.screen;
  const platform::Key key = ShowMessage(s, kMessageOrigin, kHeldMeasurementBox);
  if (key.scan == platform::scan::kEsc) return std::nullopt;
  if (key.code == 'N' || key.code == 'n') return uint8_t{0};
  return static_cast<uint8_t>(p.StatusFlags & kHeld);
}

void Input(Program& p) {
  const std::optional<uint8_t> kept = AskAboutHeldMeasurement(p);
  if (!kept) return;
  p.users.StorageFlags &= static_cast<uint8_t>(~storage::UserLimitReached);
  std::optional<std::string> code;
  for (;;) {
    code = AskCode(p, kCodeDialog, kInputOrigin, static_cast<uint8_t>(kCodeLength));
    if (!code) return;
    if (ValidateCode(*code)) break;
    Beep(p.screen);
  }
  const FindOrAddResult result = FindOrAddUser(p, *code);
  if (result.outcome == FindOrAddOutcome::Selected) p.StatusFlags |= *kept;
  if (result.outcome == FindOrAddOutcome::LimitReached) {
    ShowMessage(p.screen, kMessageOrigin, kUserLimitBox, 6, 45);
  }
  // The directory dialog stays up until here; the sub-menu comes back over a clean area.
  ClearArea(p.screen, kInputOrigin.x, kInputOrigin.y, kDialogWidth + 1, kDirectoryDialogHeight + 1);
}

void Lista(Program& p) {
  // An empty list is left at once: nothing to ask about.
  OpenUserList(p);
  const std::optional<uint8_t> kept = p.users.UserCount == 0 ? uint8_t{0} : AskAboutHeldMeasurement(p);
  if (!kept) return;
  if (UserListScreen(p)) p.StatusFlags |= *kept;
}

void SetData(Program& p) {
  bool refused = false;
  while (!SetClock(p, refused)) refused = true;
  p.host.Delay(platform::timing::kSetDataPause);
  DrawClock(p.screen, ClockPos);
  refused = false;
  while (!SetCalendar(p, refused)) refused = true;
  DrawDate(p.screen, DatePos);
  ClearArea(p.screen, kInputOrigin.x, kInputOrigin.y, kDialogWidth, 112);
}

}  // namespace

void RunUserMenu(Program& p) {
  ClearDialogArea(p.screen);
  DrawHint(p.screen);
  MenuInput& m = p.menu;
  m.last = DrawMenu(p.screen, kUserMenu, 50, 70);
  m.current = 0;
  m.pending = 0;
  m.enter = false;
  m.escape = false;
  HighlightMenuItem(p.screen, 0);
  for (;;) {
    const uint8_t code = WaitMenuKey(p);
    ServeScreenKey(p, code, m.scanCode);
    switch (Lower(code)) {
      case 'i':
        m.pending = 0;
        m.enter = true;
        break;
      case 'l':
        m.pending = 1;
        m.enter = true;
        break;
      case 's':
        m.pending = 2;
        m.enter = true;
        break;
      default:
        break;
    }
    m.scanCode = 0;
    MoveMenuHighlight(p.screen, m.current, m.pending);
    if (!m.enter) continue;
    m.enter = false;
    if (m.escape || m.current == 3) break;
    ClearDialogArea(p.screen);
    const MenuInput saved = m;
    switch (m.current) {
      case 0:
        Input(p);
        break;
      case 1:
        Lista(p);
        break;
      default:
        SetData(p);
        break;
    }
    m = saved;
    DrawHint(p.screen);
  }
  ClearHint(p.screen);
  // Esc leaves this menu only: the main menu must not read it as its own quit request.
  m.escape = false;
  m.enter = false;
}

std::optional<std::string> AskCode(Program& p, const TextBlock& block, Point origin, uint8_t maxLength) {
  Screen& s = p.screen;
  s.PanelOrigin = origin;
  SaveMessageBoxArea(s, 5, 50);
  const auto textX = static_cast<int16_t>(origin.x + 16);
  const auto textY = static_cast<int16_t>(origin.y + 14);
  const auto fieldX = static_cast<int16_t>(textX + kFieldOffset);
  const auto fieldY = static_cast<int16_t>(textY + 28);
  std::array<uint8_t, 256> buffer{};
  for (;;) {
    DrawPanel(s, origin.x, origin.y, kDialogWidth, kCodeDialogHeight);
    DrawTextLines(s, block, textX, textY);
    Underline(s, fieldX, fieldY);
    buffer.fill(0);
    if (EditField(s, fieldX, fieldY, buffer.data(), maxLength) == EditResult::Cancelled) {
      RestoreMessageBoxArea(s, 5, 50);
      return std::nullopt;
    }
    const auto confirmY = static_cast<int16_t>(textY + 42);
    DrawText(s, kConfirmLine, textX, confirmY);
    HighlightCell(s, static_cast<int16_t>(textX + 8 * kConfirmColumn), confirmY);
    const platform::Key key = p.host.WaitKey();
    if (key.scan == platform::scan::kEnter || key.code == 'S' || key.code == 's') {
      RestoreMessageBoxArea(s, 5, 50);
      return BufferText(buffer.data(), buffer.size());
    }
  }
}

void DirectoryDialog(Program& p, UserEntry& entry) {
  Screen& s = p.screen;
  s.PanelOrigin = kInputOrigin;
  const auto textX = static_cast<int16_t>(kInputOrigin.x + 16);
  const auto textY = static_cast<int16_t>(kInputOrigin.y + 14);
  const auto dirX = static_cast<int16_t>(textX + kDirectoryOffset);
  const auto dirY = static_cast<int16_t>(textY + 42);
  const auto answerX = static_cast<int16_t>(textX + 8 * kAnswerColumn);
  const auto answerY = static_cast<int16_t>(textY + 56);
  DrawPanel(s, kInputOrigin.x, kInputOrigin.y, kDialogWidth, kDirectoryDialogHeight);
  DrawTextLines(s, kDirectoryDialog, textX, textY);
  HighlightCell(s, answerX, answerY);
  const std::string old = entry.DirectoryText();
  p.CurrentPath = old;
  DrawText(s, old + "&", dirX, dirY);
  Underline(s, dirX, dirY);

  const platform::Key key = p.host.WaitKey();
  if (key.code != 'S' && key.code != 's') return;
  // The answer cell shows "s" from now on.
  HighlightCell(s, answerX, answerY);
  ClearArea(s, answerX, answerY, 8, 14);
  s.CurrentColour = 15;  // ClearArea leaves the background colour, which would hide the "s"
  DrawChar(s, 's', answerX, answerY);
  HighlightCell(s, answerX, answerY);
  std::array<uint8_t, kDirectoryLength + 1> buffer{};
  for (;;) {
    ClearArea(s, dirX, dirY, kUnderlineLength, 13);
    buffer.fill(0);
    if (EditField(s, dirX, dirY, buffer.data(), static_cast<uint8_t>(kDirectoryLength)) ==
        EditResult::Cancelled) {
      p.CurrentPath = old;
      return;
    }
    const std::string text = BufferText(buffer.data(), buffer.size());
    p.CurrentPath = text;
    CheckDrive(p);
    if (!(p.StatusFlags & status::DriveNotReady)) {
      entry.SetDirectoryText(text);
      return;
    }
    Beep(s);
    ShowMessage(p.screen, kMessageOrigin, kDriveErrorBox, 3, 29);
    s.PanelOrigin = kInputOrigin;
  }
}

void ShowUserName(Screen& s, std::string_view name) {
  s.TitleBoxWidth = 320;
  DrawTitleBoxInactive(s, 98, 10);
  std::string text(kNamePrefix);
  text.append(name);
  text.push_back('&');
  DrawTitleBox(s, text, 100, 9);
}

void ShowUserName(Program& p) { ShowUserName(p.screen, p.users.UserName); }

}  // namespace tvx
