#pragma once
// What drawing code uses of the machine besides the picture: the keyboard, the clock and its
// pauses, the bell and the printer. The files, the serial ports, the text screen and the
// program's end stay out of the screen layer's reach.
#include <cstdint>
#include <optional>

#include "platform/host.h"

namespace tvx {

class Console {
 public:
  explicit Console(platform::Host& host) : host_(host) {}

  platform::Key WaitKey() { return host_.WaitKey(); }
  std::optional<platform::Key> PeekKey() { return host_.PeekKey(); }
  platform::Key TakeKey() { return host_.TakeKey(); }
  bool closeRequested() const { return host_.closeRequested(); }

  platform::DateTime Now() { return host_.clock().Now(); }
  uint64_t Micros() { return host_.clock().Micros(); }
  void Delay(uint64_t micros) { host_.Delay(micros); }

  // The BEL character on the system's output, as the adapters' BIOS rang it.
  void Bell() { host_.WriteChar(0x07); }
  platform::Printer& printer() { return host_.printer(); }

 private:
  platform::Host& host_;
};

}  // namespace tvx
