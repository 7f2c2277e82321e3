#pragma once
// The words of the patient files: 16 bits, low byte first, as the DOS program wrote them on any
// host. The caller has checked that both bytes are there.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tvx {

inline uint16_t GetWord(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline void PutWord(std::span<uint8_t> b, std::size_t at, uint16_t value) {
  b[at] = static_cast<uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace tvx
