#pragma once
#include <SDL.h>

#include <cstdint>

namespace tvx::platform {

// The PC speaker's BEL tone through SDL audio. The device is opened at the first beep and closed
// again once it has been quiet for a while, so an idle program keeps no audio thread awake. When
// there is no audio, Beep says so and the caller shows the beep instead: the beep itself never
// fails the program.
class SdlBeeper {
 public:
  SdlBeeper() = default;
  SdlBeeper(const SdlBeeper&) = delete;
  SdlBeeper& operator=(const SdlBeeper&) = delete;
  ~SdlBeeper();

  // False when no sound can be played (no audio device, or none that opens).
  bool Beep();
  // Closes the device when the last tone has long finished; called while the program waits.
  void Idle();
  // Closes the device now (before SDL itself is shut down).
  void Close();

 private:
  bool Open();

  SDL_AudioDeviceID device_ = 0;
  int sampleRate_ = 0;
  bool failed_ = false;        // audio could not be opened: stay silent from now on
  uint64_t quietSinceMs_ = 0;  // when the queue was last seen to run dry
};

}  // namespace tvx::platform
