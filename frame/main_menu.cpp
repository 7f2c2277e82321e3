// The main menu: title screen, the loop over the six items and the quit prompt.
#include "frame/main_menu.h"

#include "frame/startup.h"
#include "measure/measure_menu.h"
#include "platform/key.h"
#include "print/screen_keys.h"
#include "program/handlers.h"
#include "results/results_screen.h"
#include "trend/trend_screen.h"
#include "users/clinical_table.h"
#include "users/storage.h"
#include "users/users.h"

namespace tvx {
namespace {

// The Q-Uscita item: leaving the main menu leads to the quit prompt.
void ChooseQuit(Program& p) { p.menu.escape = true; }

using Handler = void (*)(Program&);
constexpr Handler kDispatch[6] = {RunUserMenu, MeasureMenu, RunSave, RunTrend, RunRegistra, ChooseQuit};

struct HotKey {
  uint8_t scanCode;
  uint16_t item;
};
constexpr HotKey kHotKeys[5] = {{platform::scan::kU, 0},
                                {platform::scan::kM, 1},
                                {platform::scan::kS, 2},
                                {platform::scan::kT, 3},
                                {platform::scan::kR, 4}};

void DrawTitleScreen(Program& p) {
  Screen& s = p.screen;
  const Rect16& f = s.Layout.MainFrameRect;
  DrawPanel(s, f.x, f.y, f.width, f.height);
  DrawPanel(s, static_cast<int16_t>(f.x + 2), static_cast<int16_t>(f.y + 1),
            static_cast<int16_t>(f.width - 4), static_cast<int16_t>(f.height - 2));
  DrawText(s, kTitlePrompt, kTitleTextX, static_cast<int16_t>(36 * s.RowUnit));
}

void DrawMenus(Program& p) {
  // The main menu goes last: its highlight is the one the loop moves.
  DrawMenu(p.screen, kHelpMenu, kMenuCentreX, kHelpMenuTop);
  p.menu.last = DrawMenu(p.screen, kMainMenu, kMenuCentreX, kMainMenuTop);
}

void RedrawMenuAndResults(Program& p) {
  DrawMenus(p);
  HighlightMenuItem(p.screen, p.menu.current);
  ShowResults(p);
}

void RunItem(Program& p) {
  MenuInput& m = p.menu;
  const uint16_t current = m.current;
  const uint16_t pending = m.pending;
  DrawMenuInactive(p.screen, kMenuCentreX, kMainMenuTop, static_cast<uint16_t>(m.last + 1));
  // `current` is always an item of the main menu here: PollMenuKey keeps it within 0..last and
  // the hot keys set it to one of the first five.
  const uint16_t item = current < 6 ? current : 5;
  p.frame.lastItemRun = static_cast<uint8_t>(item);
  p.frame.itemRunning = static_cast<uint8_t>(item);
  kDispatch[item](p);
  p.frame.itemRunning = FrameState::kNoItem;
  m.enter = false;
  m.current = current;
  m.pending = pending;
}

}  // namespace

void ApplyHotKey(Program& p) {
  for (const HotKey& h : kHotKeys) {
    if (p.menu.scanCode == h.scanCode) {
      p.menu.current = h.item;
      p.menu.pending = h.item;
      p.menu.enter = true;
      return;
    }
  }
}

QuitAnswer AskQuit(Program& p) {
  p.menu.escape = false;
  if (p.host.closeRequested()) {
    // Closing the window confirms the quit, but never drops an unsaved measurement unasked.
    if ((p.StatusFlags & status::MeasurementUnsaved) == 0) return QuitAnswer::Quit;
    p.host.ClearCloseRequest();
  }
  // With a measurement not saved yet the prompt says so, and "A" keeps it: another user may be
  // the one it belongs to, and choosing that user asks what becomes of it.
  const uint8_t unsaved = p.StatusFlags & status::MeasurementUnsaved;
  const TextBlock& prompt = unsaved ? kQuitPromptUnsaved : kQuitPrompt;
  Screen& s = p.screen;
  s.PanelOrigin = kMessageOrigin;
  SaveMessageBoxArea(s, prompt.lines, kQuitPromptWidth);
  ShowMessageBox(s, prompt, prompt.lines, kQuitPromptWidth);
  const uint8_t answer = static_cast<uint8_t>(p.host.WaitKey().code | 0x20);
  if (answer == 's') return QuitAnswer::Quit;  // the program ends on this screen
  if (answer == 'a') {
    const auto held = static_cast<uint8_t>(
        unsaved ? p.StatusFlags & (status::MeasurementValid | status::MeasurementUnsaved) : 0);
    ResetUserSelection(p);
    p.StatusFlags |= held;
  }
  RestoreMessageBoxArea(s, prompt.lines, kQuitPromptWidth);
  return QuitAnswer::Stay;
}

void RunMainMenu(Program& p) {
  Screen& s = p.screen;
  MenuInput& m = p.menu;

  DrawTitleScreen(p);
  PlayTitleAnimation(s);
  ClearArea(s, kTitleTextX, static_cast<int16_t>(36 * s.RowUnit), 260, 14);
  DrawText(s, kVersionLine, kTitleTextX, static_cast<int16_t>(29 * s.RowUnit));
  DrawText(s, kMakerLine, kTitleTextX, static_cast<int16_t>(29 * s.RowUnit + 14));

  DrawMenus(p);
  DrawClock(s, ClockPos);
  DrawDate(s, DatePos);

  OpenUserList(p);
  ShowUserName(p.screen, kNoUserName);
  p.StatusFlags = status::NoUserSelected;

  HighlightMenuItem(s, m.current);
  m.left = false;
  m.right = false;

  for (;;) {
    const uint8_t code = PollMenuKey(p);
    const bool keyTaken = p.frame.keyTaken;
    ServeScreenKey(p, code, m.scanCode);
    ApplyHotKey(p);
    m.scanCode = 0;

    if (!m.enter) {
      if (p.StatusFlags & status::MeasurementValid) {
        if (m.left) {
          PreviousBeat(p);
        } else if (m.right) {
          NextBeat(p);
        }
      } else {
        // Without a measurement the arrows do nothing, and must not step the beat view later
        // when a measurement appears.
        m.left = false;
        m.right = false;
      }
    } else {
      m.enter = false;
      bool quit = m.escape;
      if (!quit) {
        RunItem(p);
        quit = m.escape;
        if (!quit) RedrawMenuAndResults(p);
      }
      if (quit) {
        if (AskQuit(p) == QuitAnswer::Quit) return;
        RedrawMenuAndResults(p);
      }
    }

    MoveMenuHighlight(s, m.current, m.pending);
    if (!keyTaken) p.host.IdleWait();
  }
}

}  // namespace tvx
