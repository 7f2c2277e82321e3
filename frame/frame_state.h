#pragma once
#include <cstdint>

namespace tvx {

// State of the program frame that lives across menu polls.
struct FrameState {
  // The minute the clock box last showed; 0 before the first poll, as the clock box drawn with
  // the main menu already shows the minute the program started in.
  uint8_t rememberedMinute = 0;
  // Set by PollMenuKey when it took a key, so a loop can tell "no key" from a key whose
  // character and scan codes are both 0.
  bool keyTaken = false;
  // The main-menu item whose handler was called last (kNoItem before the first).
  static constexpr uint8_t kNoItem = 0xFF;
  uint8_t lastItemRun = kNoItem;
  // The main-menu item whose handler runs now (kNoItem in the main menu itself).
  uint8_t itemRunning = kNoItem;
};

}  // namespace tvx
