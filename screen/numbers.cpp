// Number fields: two-digit cells, three-digit values, wide digits and left-aligned numbers.
#include "screen/widgets.h"

namespace tvx {

namespace {

// Splits unsigned values into decimal digits and draws them in cells 8 pixels apart, or 16 for the
// wide forms. The fixed-width fields clear their cells first and draw in white, so a new value
// replaces the old one; DrawNumber clears nothing and keeps the current colour. Three-digit fields
// are two overlapping two-digit fields.
constexpr uint8_t kWhite = 15;

uint8_t DigitCode(uint8_t digit) { return static_cast<uint8_t>('0' + digit); }

}  // namespace

// Gives two single digits only for 0 to 99: 47 splits into 4 and 7, but 123 into 12 and 3.
Digits2 SplitTens(uint8_t value) {
  return Digits2{static_cast<uint8_t>(value / 10), static_cast<uint8_t>(value % 10)};
}

void DrawTwoDigits(Screen& s, uint8_t tens, uint8_t units, int16_t x, int16_t y) {
  ClearArea(s, x, static_cast<int16_t>(y + 1), 16, 13);
  s.CurrentColour = kWhite;
  DrawChar(s, DigitCode(tens), x, y);
  DrawChar(s, DigitCode(units), static_cast<int16_t>(x + 8), y);
}

void DrawTwoDigitsBlank(Screen& s, uint8_t tens, uint8_t units, int16_t x, int16_t y) {
  ClearArea(s, x, static_cast<int16_t>(y + 1), 16, 13);
  s.CurrentColour = kWhite;
  if (tens != 0) DrawChar(s, DigitCode(tens), x, y);
  DrawChar(s, DigitCode(units), static_cast<int16_t>(x + 8), y);
}

void DrawWideTwoDigits(Screen& s, uint8_t tens, uint8_t units, int16_t x, int16_t y) {
  ClearArea(s, x, static_cast<int16_t>(y + 1), 32, 13);
  s.CurrentColour = kWhite;
  if (tens != 0) DrawWideChar(s, DigitCode(tens), x, y);
  DrawWideChar(s, DigitCode(units), static_cast<int16_t>(x + 16), y);
}

// The units first with the tens cell blank, then hundreds and tens over the first two cells:
// the tens digit is always drawn, only a zero hundreds digit stays blank.
void DrawNumber3(Screen& s, uint16_t value, int16_t x, int16_t y) {
  const auto units = static_cast<uint8_t>(value % 10);
  const auto tens = static_cast<uint8_t>((value / 10) % 10);
  const auto hundreds = static_cast<uint8_t>(value / 100);
  // Both calls clear two cells and share the middle one, so the units go first. For 205 this puts
  // 5 at x + 16; the next call clears x to x + 15 and draws 2 and 0 there.
  DrawTwoDigitsBlank(s, 0, units, static_cast<int16_t>(x + 8), y);
  DrawTwoDigitsBlank(s, hundreds, tens, x, y);
}

void DrawWideNumber3(Screen& s, uint16_t value, int16_t x, int16_t y) {
  const auto units = static_cast<uint8_t>(value % 10);
  const auto tens = static_cast<uint8_t>((value / 10) % 10);
  // A single digit only up to 999; 1000 would give 10 here.
  const auto hundreds = static_cast<uint8_t>(value / 100);
  DrawWideTwoDigits(s, 0, units, static_cast<int16_t>(x + 16), y);
  DrawWideTwoDigits(s, hundreds, tens, x, y);
}

Digits5 DecimalDigits5(uint16_t value) {
  Digits5 d{};
  for (int i = 4; i >= 0; --i) {
    d.d[i] = static_cast<char>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  }
  return d;
}

void DrawNumber(Screen& s, uint16_t value, int16_t x, int16_t y) {
  const Digits5 d = DecimalDigits5(value);
  bool leading = true;
  for (int i = 0; i < 5; ++i) {
    // A skipped zero does not advance x, so 42 (digits 00042) starts at x itself; the last digit
    // is exempt, so 0 still shows.
    if (leading && d.d[i] == '0' && i < 4) continue;
    leading = false;
    DrawChar(s, static_cast<uint8_t>(d.d[i]), x, y);
    x = static_cast<int16_t>(x + 8);
  }
}

}  // namespace tvx
