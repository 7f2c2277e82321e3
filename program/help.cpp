// F1 help: five pages in one message box, paged with PgUp and PgDn, left with ESC.
#include "platform/key.h"
#include "program/handlers.h"
#include "program/help_pages.h"
#include "screen/widgets.h"

namespace tvx {

std::string HelpPageText(uint16_t page) {
  std::string text;
  text.reserve(static_cast<size_t>(kHelpLines) * (kHelpWidth + 1));
  const uint8_t* record = kHelpPages.data() + static_cast<size_t>(page) * kHelpPageStride;
  for (size_t line = 0; line < kHelpLines; ++line) {
    const uint8_t* row = record + kHelpHeaderBytes + line * kHelpWidth;
    text.append(reinterpret_cast<const char*>(row), kHelpWidth);
    text.push_back('&');
  }
  return text;
}

namespace {

void ShowHelpPage(Program& p, uint16_t page) {
  const std::string text = HelpPageText(page);
  ShowMessageBox(p.screen, TextBlock{kHelpWidth, kHelpLines, text}, kHelpLines, kHelpWidth);
}

}  // namespace

void ShowHelp(Program& p) {
  const Point savedOrigin = p.screen.PanelOrigin;
  p.screen.PanelOrigin = Point{150, 50};
  SaveMessageBoxArea(p.screen, kHelpLines, kHelpWidth);
  uint16_t page = 0;
  ShowHelpPage(p, page);
  for (;;) {
    WaitMenuKey(p);
    const uint8_t scanCode = p.menu.scanCode;
    p.menu.scanCode = 0;
    if (scanCode == platform::scan::kEsc) break;
    if (scanCode == platform::scan::kPgDn && page < kHelpPageCount - 1) {
      ++page;
      ShowHelpPage(p, page);
    } else if (scanCode == platform::scan::kPgUp && page > 0) {
      --page;
      ShowHelpPage(p, page);
    }
  }
  RestoreMessageBoxArea(p.screen, kHelpLines, kHelpWidth);
  // The ESC that closed help must not also close the menu below it.
  p.menu.escape = false;
  p.menu.enter = false;
  p.screen.PanelOrigin = savedOrigin;
}

}  // namespace tvx
