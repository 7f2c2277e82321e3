#pragma once
// The integer widths of the analysis. The method was written for 8- and 16-bit registers and its
// wrap-arounds decide which beat is chosen, so every narrowing goes through these helpers.
#include <cstdint>

namespace tvx {

// The low 8 bits, as an unsigned byte.
constexpr uint8_t Wrap8(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

// The low 8 bits, read as -128..127.
constexpr int8_t Signed8(int32_t value) {
  const int32_t low = value & 0xFF;
  return static_cast<int8_t>(low >= 0x80 ? low - 0x100 : low);
}

// The low 16 bits, as an unsigned word.
constexpr uint16_t Wrap16(int32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }

// The low 16 bits, read as -32,768..32,767.
constexpr int16_t Signed16(int32_t value) {
  const int32_t low = value & 0xFFFF;
  return static_cast<int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}

// Division rounded towards minus infinity (the shifts of the method), for a positive divisor.
// The language's own division truncates towards zero, which is wrong for a negative dividend.
constexpr int32_t FloorDiv(int32_t dividend, int32_t divisor) {
  const int32_t quotient = dividend / divisor;
  return (dividend % divisor != 0 && dividend < 0) ? quotient - 1 : quotient;
}

// Division by 64 rounded towards minus infinity: an arithmetic shift, as the method's own.
constexpr int32_t FloorDiv64(int32_t value) { return value >> 6; }

}  // namespace tvx
