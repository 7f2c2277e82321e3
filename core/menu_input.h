#pragma once
#include <cstdint>

namespace tvx {

// The record every menu loop reads the keyboard through.
struct MenuInput {
  uint16_t current = 0;
  uint16_t pending = 0;
  uint16_t last = 0;
  bool enter = false;
  bool escape = false;
  bool left = false;
  bool right = false;
  uint8_t scanCode = 0;
};

}  // namespace tvx
