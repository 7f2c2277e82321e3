#include "measure/manometer.h"
#include "measure/measure_menu.h"
#include "platform/key.h"
#include "print/screen_keys.h"
#include "program/handlers.h"
#include "screen/widgets.h"
#include "users/users.h"

namespace tvx {
namespace {

// The range panel stands at (450, 5 RowUnits); every position below is relative to it.
constexpr int16_t kPanelX = 450;
int16_t PanelY(const Screen& s) { return static_cast<int16_t>(5 * s.RowUnit); }

constexpr TextBlock kUpperList{4, 7, "270&230&200&180&160&140&120&"};
constexpr TextBlock kLowerList{4, 7, "80 &70 &60 &50 &40 &30 &20 &"};
constexpr TextBlock kUpperConfirm{35, 2, "Limite superiore range oltre 200 !&Siete certi (S/N) ? &"};
constexpr uint16_t kListRows = 7;
constexpr int16_t kListCellWidth = 24;
constexpr int16_t kRowCellWidth = 88;
// A range top from this value up is unusual enough to be confirmed.
constexpr uint16_t kConfirmFrom = 200;

// A pick list in a panel saved under at (x + 120, y + top), 40 by 110; the list itself starts 8
// pixels right of it and 6 below. Returns the chosen row, or -1 when left with Esc or Q.
//
// The list borrows the menu state of the range panel; all of it (geometry, current and pending
// row, last index) is put back afterwards, so the panel's highlight returns on its own row with
// its own width.
int PickRow(Program& p, const TextBlock& list, int16_t top) {
  Screen& s = p.screen;
  MenuInput& m = p.menu;
  const MenuGeometry panelGeometry = s.Menu;
  const MenuInput panelInput = m;
  const auto px = static_cast<int16_t>(kPanelX + 120);
  const auto py = static_cast<int16_t>(PanelY(s) + top);

  SaveUnder(s, px, py, 40, 110);
  DrawPanel(s, px, py, 40, 110);
  const auto lx = static_cast<int16_t>(kPanelX + 128);
  const auto ly = static_cast<int16_t>(py + 6);
  DrawTextLines(s, list, lx, ly);
  s.Menu.left = lx;
  s.Menu.top = ly;
  m.last = kListRows - 1;
  m.current = 0;
  m.pending = 0;
  HighlightMenuCell(s, 0, kListCellWidth);
  for (;;) {
    WaitMenuKey(p);
    m.scanCode = 0;
    m.left = false;
    m.right = false;
    if (m.enter) break;
    MoveMenuHighlight(s, m.current, m.pending);
  }
  const int row = m.escape ? -1 : m.current;
  RestoreUnder(s, px, py, 40, 110);

  s.Menu = panelGeometry;
  m.current = panelInput.current;
  m.pending = panelInput.pending;
  m.last = panelInput.last;
  m.enter = false;
  m.escape = false;
  return row;
}

// A range top of 200 or more is taken only after the user answered "s" or "S".
bool ConfirmHighUpperLimit(Program& p) {
  Screen& s = p.screen;
  p.host.WriteChar(0x07);
  const platform::Key key = ShowMessage(s, kMessageOrigin, kUpperConfirm, 2, kUpperConfirm.width);
  return key.code == 's' || key.code == 'S';
}

}  // namespace

uint16_t UpperLimitOfRow(uint16_t row) {
  // 270, then steps of 40, 30 and from then on 20: 270 230 200 180 160 140 120.
  uint16_t value = 270;
  uint16_t step = 40;
  for (uint16_t r = 0; r < row; ++r) {
    value = static_cast<uint16_t>(value - step);
    if (step > 20) step = static_cast<uint16_t>(step - 10);
  }
  return value;
}

uint16_t LowerLimitOfRow(uint16_t row) { return static_cast<uint16_t>(80 - 10 * row); }

void PickUpperLimit(Program& p) {
  const int row = PickRow(p, kUpperList, 30);
  if (row >= 0) {
    const uint16_t value = UpperLimitOfRow(static_cast<uint16_t>(row));
    if (value < kConfirmFrom || ConfirmHighUpperLimit(p)) p.measure.RangeUpper = value;
  }
  Screen& s = p.screen;
  DrawNumber3(s, p.measure.RangeUpper, kPanelX + 120, static_cast<int16_t>(PanelY(s) + 14));
}

void PickLowerLimit(Program& p) {
  const int row = PickRow(p, kLowerList, 44);
  if (row >= 0) p.measure.RangeLower = LowerLimitOfRow(static_cast<uint16_t>(row));
  Screen& s = p.screen;
  DrawNumber3(s, p.measure.RangeLower, kPanelX + 120, static_cast<int16_t>(PanelY(s) + 28));
}

void RangeMenu(Program& p) {
  Screen& s = p.screen;
  MenuInput& m = p.menu;
  // The rows " Sistolica :", " Diastolica :" and " ESC" of the panel act as a menu.
  s.Menu.left = kPanelX + 1;
  s.Menu.top = static_cast<int16_t>(PanelY(s) + 14);
  m.last = 2;
  m.current = 0;
  m.pending = 0;
  HighlightMenuCell(s, 0, kRowCellWidth);
  for (;;) {
    const uint8_t code = WaitMenuKey(p);
    const uint8_t scan = m.scanCode;
    m.scanCode = 0;
    m.left = false;
    m.right = false;
    ServeScreenKey(p, code, scan, ScreenKeys::HelpOnly);
    if (m.enter) {
      m.enter = false;
      HighlightMenuItem(s, m.current);
      if (m.escape) break;
      switch (m.current) {
        case 0:
          PickUpperLimit(p);
          break;
        case 1:
          PickLowerLimit(p);
          break;
        default:
          m.escape = true;
          break;
      }
      if (m.escape) break;
      HighlightMenuItem(s, m.current);
    }
    MoveMenuHighlight(s, m.current, m.pending);
  }
  // The range is written back even when nothing changed, and the scale follows the range top.
  m.escape = false;
  SaveUserRange(p);
  s.PanelOrigin = Point{80, static_cast<int16_t>(4 * s.RowUnit)};
  DrawManometerScale(s, p.measure);
}

}  // namespace tvx
