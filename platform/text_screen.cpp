/*
 * Holds an 80 x 25 grid of code page 437 cells and converts text between that code page, Unicode
 * and UTF-8. Teletype writes at the cursor and calls ScrollUp when a line feed passes the last
 * row. Reset, Teletype and a scroll of a non-empty window end in Touch, which moves the generation
 * on. ToUtf8 reads the grid through Cp437ToUnicode and AppendUtf8; host text goes the other way
 * through DecodeUtf8 and UnicodeToCp437.
 */
#include "platform/text_screen.h"

namespace tvx::platform {
namespace {

// Code page 437, 0x80-0xFF.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Code page 437, 0x01-0x1F (the graphic forms of the control codes).
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) {
  // Control codes become glyphs, so a 0x0A stored in a cell cannot add a line break to ToUtf8's
  // output.
  if (c < 0x20) return kLow[c];
  if (c == 0x7F) return 0x2302;
  if (c < 0x80) return c;
  return kHigh[c - 0x80];
}

std::vector<char32_t> DecodeUtf8(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A stray continuation byte or a sequence cut off by the end of the string yields one byte as
    // its own code point, and decoding resumes at the next byte.
    if (len == 0 || i + len > s.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The mask strips the length bits of the lead byte: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 =
    // 0xE9.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string Utf8ToCp437Line(const std::string& s) {
  std::string out;
  for (const char32_t cp : DecodeUtf8(s)) {
    // Control characters are turned away before the lookup; 0 then means "no code" in both cases.
    const uint8_t b = cp < 0x20 || cp == 0x7F ? 0 : UnicodeToCp437(cp);
    out += static_cast<char>(b == 0 ? '?' : b);
  }
  return out;
}

uint8_t UnicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  // Only the upper half is searched, so the glyphs of the control codes, such as U+2665, yield 0.
  for (int i = 0; i < 128; ++i) {
    if (kHigh[i] == cp) return static_cast<uint8_t>(0x80 + i);
  }
  return 0;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

void TextScreen::Reset(uint8_t attr) {
  for (Cell& c : cells_) c = Cell{' ', attr};
  cursorRow = 0;
  cursorCol = 0;
  active = true;
  Touch();
}

void TextScreen::ScrollUp(int lines, int top, int left, int bottom, int right, uint8_t attr) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= kRows) bottom = kRows - 1;
  if (right >= kColumns) right = kColumns - 1;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // With lines equal to the height every source row lies below the window, so the whole window is
  // blanked.
  if (lines <= 0 || lines >= height) lines = height;
  // Rows are copied in place from the top down, so each source row is read before it is
  // overwritten.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const int from = r + lines;
      at(r, c) = from <= bottom ? at(from, c) : Cell{' ', attr};
    }
  }
  Touch();
}

void TextScreen::Teletype(uint8_t ch, uint8_t attr) {
  switch (ch) {
    case 0x0D:
      cursorCol = 0;
      break;
    case 0x0A:
      if (++cursorRow >= kRows) {
        cursorRow = kRows - 1;
        ScrollUp(1, 0, 0, kRows - 1, kColumns - 1, attr);
      }
      break;
    case 0x08:
      if (cursorCol > 0) --cursorCol;
      break;
    case 0x07:
      break;
    default:
      // Only the character changes; the cell keeps its attribute, and `attr` colours just the row
      // a scroll uncovers.
      at(cursorRow, cursorCol).ch = ch;
      if (++cursorCol >= kColumns) {
        cursorCol = 0;
        // Wrapping reuses the line feed case: a character at row 24, column 79 scrolls the screen
        // and leaves the cursor at row 24, column 0.
        Teletype(0x0A, attr);
      }
      break;
  }
  Touch();
}

std::string TextScreen::ToUtf8() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) AppendUtf8(out, Cp437ToUnicode(at(r, c).ch));
    out += '\n';
  }
  return out;
}

}  // namespace tvx::platform
