// Panels, message boxes, menus, title boxes, list rows, the clock and date boxes, printing of
// raw bytes and the beep.
#include "screen/widgets.h"

namespace tvx {

namespace {

constexpr uint8_t kWhite = 15;
constexpr uint8_t kBlack = 0;
// XORed onto the screen, so drawing the same area a second time brings the old pixels back. The
// highlight routines have no separate way to clear.
constexpr uint8_t kHighlight = 7;
constexpr int16_t kLinePitch = 14;

// Two character columns of margin on each side: 20 columns give (20 + 4) * 8 = 192 pixels.
int16_t MessageBoxWidth(uint16_t widthChars) { return static_cast<int16_t>((widthChars + 4) * 8); }
// Half a line of margin above and below: 3 lines give 56 pixels, of which the text takes 42 from 7
// down.
int16_t MessageBoxHeight(uint16_t lines) { return static_cast<int16_t>((lines + 1) * kLinePitch); }

// Label k of a menu record (labels ended by "&").
std::string_view MenuLabel(std::string_view labels, uint16_t k) {
  // Skips k ampersands and returns everything after them, not just one label: "Yes&No&" with k = 1
  // gives "No&". Callers rely on DrawText and TextWidth stopping at the next "&". Past the last
  // label the result is empty.
  for (uint16_t i = 0; i < k; ++i) {
    const size_t end = labels.find('&');
    if (end == std::string_view::npos) return {};
    labels.remove_prefix(end + 1);
  }
  return labels;
}

}  // namespace

// The fill goes first so that it cannot cover the frame. CurrentColour is left white, not put
// back.
void DrawPanel(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height) {
  s.CurrentColour = s.BackgroundColour;
  s.FillBox(x, y, width, height);
  s.CurrentColour = kWhite;
  s.DrawFrame(x, y, width, height);
}

void ClearArea(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height) {
  s.CurrentColour = s.BackgroundColour;
  s.FillBox(x, y, width, height);
}

void DrawOutline(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height) {
  s.CurrentColour = kWhite;
  s.DrawFrame(x, y, width, height);
}

// There is one buffer for the whole screen, so a second save overwrites the first. Saves made here
// cannot be nested; OverlayBox keeps its own buffer for that.
void SaveUnder(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height) {
  s.SaveScreenArea(x, y, width, height, s.SaveUnderBuffer.data(), s.SaveUnderBuffer.size());
}

void RestoreUnder(Screen& s, int16_t x, int16_t y, int16_t width, int16_t height) {
  s.RestoreScreenArea(x, y, width, height, s.SaveUnderBuffer.data());
}

void SaveMessageBoxArea(Screen& s, uint16_t lines, uint16_t widthChars) {
  SaveUnder(s, s.PanelOrigin.x, s.PanelOrigin.y, MessageBoxWidth(widthChars), MessageBoxHeight(lines));
}

// The box is sized from the arguments, but the number of lines drawn comes from block.lines, so
// the two may differ.
void ShowMessageBox(Screen& s, const TextBlock& block, uint16_t lines, uint16_t widthChars) {
  DrawPanel(s, s.PanelOrigin.x, s.PanelOrigin.y, MessageBoxWidth(widthChars), MessageBoxHeight(lines));
  DrawTextLines(s, block, static_cast<int16_t>(s.PanelOrigin.x + 16),
                static_cast<int16_t>(s.PanelOrigin.y + 7));
}

// Must get the same lines and widthChars as the save, with PanelOrigin unchanged, since the
// rectangle is worked out anew from them.
void RestoreMessageBoxArea(Screen& s, uint16_t lines, uint16_t widthChars) {
  RestoreUnder(s, s.PanelOrigin.x, s.PanelOrigin.y, MessageBoxWidth(widthChars), MessageBoxHeight(lines));
}

platform::Key ShowMessage(Screen& s, Point origin, const TextBlock& block, uint16_t lines,
                          uint16_t widthChars) {
  // Set before the three steps below, which all read it. It keeps this value after the return.
  s.PanelOrigin = origin;
  SaveMessageBoxArea(s, lines, widthChars);
  ShowMessageBox(s, block, lines, widthChars);
  const platform::Key key = s.console().WaitKey();
  RestoreMessageBoxArea(s, lines, widthChars);
  return key;
}

// Members are initialised in the order the class declares them, so width_ and height_ are ready
// when under_ is sized. For 20 columns and 3 lines, 192 by 56 pixels, that is 26 * 57 * 4 = 5928
// bytes.
OverlayBox::OverlayBox(Screen& s, Point origin, const TextBlock& block)
    : s_(s),
      origin_(origin),
      width_(MessageBoxWidth(block.width)),
      height_(MessageBoxHeight(block.lines)),
      // The saved area is a pixel wider and higher than the box, in up to four planes.
      under_(static_cast<size_t>(width_ / 8 + 2) * static_cast<size_t>(height_ + 1) * 4),
      panelOrigin_(s.PanelOrigin),
      colour_(s.CurrentColour),
      writeMode_(s.WriteMode),
      lineStyle_(s.LineStyle) {
  s.SaveScreenArea(origin.x, origin.y, width_, height_, under_.data(), under_.size());
  // The box must not be drawn in whatever mode the caller left, such as XOR, which would mix it
  // with the picture. The old values are already held in the members.
  s.WriteMode = kReplace;
  s.LineStyle = 0xFF;
  s.PanelOrigin = origin;
  ShowMessageBox(s, block, block.lines, block.width);
}

// Boxes that overlap must go in the reverse order of their making, or an older copy of the screen
// would be put back over a newer box.
OverlayBox::~OverlayBox() {
  s_.RestoreScreenArea(origin_.x, origin_.y, width_, height_, under_.data());
  s_.PanelOrigin = panelOrigin_;
  s_.CurrentColour = colour_;
  s_.WriteMode = writeMode_;
  s_.LineStyle = lineStyle_;
  s_.Touch();
}

uint16_t DrawMenu(Screen& s, const MenuBar& menu, int16_t centreX, int16_t topY) {
  const uint16_t count = menu.count;
  // This is also the result for a menu of one item. Menu keeps the geometry of the menu drawn
  // before.
  if (count == 0) return 0;  // every menu record of the program has items
  const std::string_view first = MenuLabel(menu.labels, 0);
  const auto width = static_cast<int16_t>(TextWidth(first) + 8);
  const auto left = static_cast<int16_t>(centreX - width / 2);
  // Boxes 15 high stand 14 apart, so neighbouring items share a border line.
  for (uint16_t k = 0; k < count; ++k) {
    DrawPanel(s, left, static_cast<int16_t>(topY + kLinePitch * k), width, 15);
  }
  // HighlightMenuItem and DrawMenuInactive take their sizes from here, so they follow the menu
  // drawn last.
  s.Menu = MenuGeometry{left, topY, width, static_cast<int16_t>(width / 8)};
  for (uint16_t k = 0; k < count; ++k) {
    const std::string_view label = MenuLabel(menu.labels, k);
    // The record holds fewer labels than its count; the remaining boxes stay blank.
    if (label.empty()) break;
    DrawText(s, label, static_cast<int16_t>(left + 4), static_cast<int16_t>(topY + kLinePitch * k));
  }
  return static_cast<uint16_t>(count - 1);
}

// Fills only the inside of the box, leaving the shared border lines alone. A second call for the
// same item removes the highlight. WriteMode ends as replace whatever it was before.
void HighlightMenuItem(Screen& s, uint16_t item) {
  const MenuGeometry& m = s.Menu;
  s.CurrentColour = kHighlight;
  s.WriteMode = kXor;
  s.FillBox(static_cast<int16_t>(m.left + 1), static_cast<int16_t>(m.top + 1 + kLinePitch * item),
            static_cast<int16_t>(m.itemWidth - 2), 13);
  s.WriteMode = kReplace;
}

// The new width stays in Menu and so also applies to later highlights.
void HighlightMenuCell(Screen& s, uint16_t item, int16_t itemWidth) {
  s.Menu.itemWidth = itemWidth;
  HighlightMenuItem(s, item);
}

void MoveMenuHighlight(Screen& s, uint16_t& current, uint16_t pending) {
  if (pending == current) return;
  // Takes the highlight off, which works only if the item at current is already highlighted.
  HighlightMenuItem(s, current);
  current = pending;
  HighlightMenuItem(s, current);
}

// Needs the centreX and topY given to DrawMenu, and the number of items, not the last index that
// DrawMenu returns.
void DrawMenuInactive(Screen& s, int16_t centreX, int16_t topY, uint16_t itemCount) {
  const int16_t width = s.Menu.itemWidth;
  const auto left = static_cast<int16_t>(centreX - width / 2);
  for (uint16_t k = 0; k < itemCount; ++k) {
    const auto y = static_cast<int16_t>(topY + kLinePitch * k);
    ClearArea(s, left, y, width, 15);
    s.CurrentColour = kBlack;
    // The left half is blackened, rounded up for an odd width: 57 gives 29.
    s.FillBox(left, y, static_cast<int16_t>((width + 1) / 2), 15);
  }
  // The double line runs to top + 15 x count, a little past the last box.
  const auto bottom = static_cast<int16_t>(topY + 15 * itemCount);
  s.CurrentColour = kWhite;
  s.DrawLine(centreX, topY, centreX, bottom);
  s.DrawLine(static_cast<int16_t>(centreX + 2), topY, static_cast<int16_t>(centreX + 2), bottom);
}

// Five cells of 8 pixels with 8 to spare on each side make the width of 56.
void DrawClock(Screen& s, Point pos) {
  DrawPanel(s, pos.x, pos.y, 56, 16);
  const platform::DateTime now = s.console().Now();
  const auto y = static_cast<int16_t>(pos.y + 1);
  const Digits2 hour = SplitTens(static_cast<uint8_t>(now.hour));
  const Digits2 minute = SplitTens(static_cast<uint8_t>(now.minute));
  DrawTwoDigits(s, hour.tens, hour.units, static_cast<int16_t>(pos.x + 8), y);
  DrawChar(s, ':', static_cast<int16_t>(pos.x + 24), y);
  DrawTwoDigits(s, minute.tens, minute.units, static_cast<int16_t>(pos.x + 32), y);
}

void DrawDate(Screen& s, Point pos) {
  DrawPanel(s, pos.x, pos.y, 80, 16);
  const platform::DateTime now = s.console().Now();
  const auto y = static_cast<int16_t>(pos.y + 1);
  const Digits2 month = SplitTens(static_cast<uint8_t>(now.month));
  const Digits2 day = SplitTens(static_cast<uint8_t>(now.day));
  // Keeps the year to two digits: 2007 becomes 7.
  const Digits2 year = SplitTens(static_cast<uint8_t>(now.year % 100));
  DrawTwoDigits(s, month.tens, month.units, static_cast<int16_t>(pos.x + 8), y);
  DrawChar(s, '/', static_cast<int16_t>(pos.x + 24), y);
  DrawTwoDigits(s, day.tens, day.units, static_cast<int16_t>(pos.x + 32), y);
  DrawChar(s, '/', static_cast<int16_t>(pos.x + 48), y);
  DrawTwoDigits(s, year.tens, year.units, static_cast<int16_t>(pos.x + 56), y);
}

// Clearing first removes the rest of a longer old text. The new text is not cut to width.
void DrawFieldText(Screen& s, std::string_view text, int16_t x, int16_t y, int16_t width) {
  ClearArea(s, x, y, width, 13);
  DrawText(s, text, x, y);
}

// Here y is the middle of the box, not its top. The width is remembered because
// DrawTitleBoxInactive is given no text to measure.
void DrawTitleBox(Screen& s, std::string_view text, int16_t x, int16_t y) {
  const auto width = static_cast<int16_t>(TextWidth(text) + 16);
  s.TitleBoxWidth = width;
  DrawPanel(s, x, static_cast<int16_t>(y - 8), width, 16);
  DrawText(s, text, static_cast<int16_t>(x + 8), static_cast<int16_t>(y - 7));
}

void DrawTitleBoxInactive(Screen& s, int16_t x, int16_t y) {
  const int16_t width = s.TitleBoxWidth;
  const auto top = static_cast<int16_t>(y - 8);
  s.CurrentColour = s.BackgroundColour;
  s.FillBox(x, top, width, 16);
  s.CurrentColour = kBlack;
  s.FillBox(x, top, width, 8);
  // The two lines run from x to x + width inclusive.
  s.CurrentColour = kWhite;
  const auto right = static_cast<int16_t>(x + width);
  s.DrawLine(x, y, right, y);
  s.DrawLine(x, static_cast<int16_t>(y + 1), right, static_cast<int16_t>(y + 1));
}

// Rows count from 1: row 3 starts 10 + 28 = 38 below PanelOrigin.y. Calling again with the same
// row and origin removes the highlight.
void HighlightListRow(Screen& s, uint8_t row) {
  s.CurrentColour = kHighlight;
  s.WriteMode = kXor;
  s.FillBox(static_cast<int16_t>(s.PanelOrigin.x + 8),
            static_cast<int16_t>(s.PanelOrigin.y + 10 + kLinePitch * (row - 1)), 398, 14);
  s.WriteMode = kReplace;
}

void PrintBytes(Screen& s, const uint8_t* bytes, size_t count) {
  platform::Printer& printer = s.console().printer();
  printer.Initialise();
  for (size_t i = 0; i < count; ++i) printer.Output(bytes[i]);
  // The bytes are one whole job: the host delivers it now (a command printer's pipe closes).
  // Like the status, whether it arrived is not examined.
  (void)printer.EndJob();
}

void Beep(Screen& s) { s.console().Bell(); }

}  // namespace tvx
