#pragma once
// Cuff pressures. The unit sends each as an unsigned 8-bit count; one count is 1.2 mmHg above the
// zero offset, the count it reads with the cuff empty.
#include <cstdint>

namespace tvx {

// The pressure of `counts` counts above the zero offset in mmHg, floor(counts × 6 / 5): rounded
// down also below the zero offset, where it is negative (the export shows it so).
constexpr int32_t CountsToMmHg(int32_t counts) {
  const int32_t scaled = counts * 6;
  return scaled >= 0 ? scaled / 5 : -((-scaled + 4) / 5);
}

// The pressure of a raw byte as the program's screens and results have it: the difference from
// the zero offset taken as a byte (modulo 256), so 0 to 306, never negative. A byte below the zero
// offset wraps to a high pressure; the live column clamps it to the zero first.
constexpr uint16_t RawToMmHg(uint8_t raw, uint8_t zeroOffset) {
  return static_cast<uint16_t>(CountsToMmHg(static_cast<uint8_t>(raw - zeroOffset)));
}

}  // namespace tvx
