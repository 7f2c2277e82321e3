#include "platform/sdl_beeper.h"

#include <glob.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tvx::platform {
namespace {

// The BIOS sounds BEL at the timer divisor 1331 (1,193,180 / 1331, about 896 Hz) for 31/64 of a
// second.
constexpr int kToneDivisor = 1331;
constexpr int kTimerHz = 1193180;
constexpr int kToneMillis = 31 * 1000 / 64;
// A short silence after each tone keeps two beeps in a row audible as two.
constexpr int kGapMillis = 40;
// More than this much sound waiting means beeps are arriving faster than they can be heard; the
// surplus is dropped rather than piled up into seconds of noise.
constexpr int kMaxQueuedTones = 2;
// The device is closed after this long without sound.
constexpr uint64_t kCloseAfterMs = 2000;
// A moderate square wave: the speaker was loud, headphones are not a speaker.
constexpr int16_t kAmplitude = 6000;

// The audio back ends worth trying, best first (SDL_AUDIODRIVER chooses one itself). The sound
// servers fail quietly where there is none; ALSA is tried only where the kernel has a playback
// device, since its library prints a screenful of configuration errors on every machine without
// a sound card.
std::vector<std::string> AudioDrivers() {
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); chosen != nullptr && *chosen != 0) return {chosen};
  std::vector<std::string> drivers = {"pipewire", "pulseaudio"};
  glob_t found{};
  if (glob("/dev/snd/pcmC*D*p", 0, nullptr, &found) == 0 && found.gl_pathc > 0) drivers.emplace_back("alsa");
  globfree(&found);
  return drivers;
}

}  // namespace

SdlBeeper::~SdlBeeper() { Close(); }

bool SdlBeeper::Open() {
  if (device_ != 0) return true;
  if (failed_) return false;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  for (const std::string& driver : AudioDrivers()) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) continue;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ != 0) {
      sampleRate_ = have.freq;
      SDL_PauseAudioDevice(device_, 0);
      return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  failed_ = true;
  return false;
}

void SdlBeeper::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlBeeper::Beep() {
  if (!Open()) return false;
  const size_t toneSamples = static_cast<size_t>(sampleRate_) * kToneMillis / 1000;
  const size_t gapSamples = static_cast<size_t>(sampleRate_) * kGapMillis / 1000;
  const size_t beepBytes = (toneSamples + gapSamples) * sizeof(int16_t);
  if (SDL_GetQueuedAudioSize(device_) >= beepBytes * kMaxQueuedTones) return true;

  std::vector<int16_t> samples(toneSamples + gapSamples, 0);
  // The number of half periods before sample i, in integers so the pitch stays exact.
  const uint64_t rateTimesDivisor = static_cast<uint64_t>(sampleRate_) * kToneDivisor;
  for (size_t i = 0; i < toneSamples; ++i) {
    const uint64_t halves = i * 2ull * kTimerHz / rateTimesDivisor;
    samples[i] = (halves & 1) ? static_cast<int16_t>(-kAmplitude) : kAmplitude;
  }
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  quietSinceMs_ = 0;
  return true;
}

void SdlBeeper::Idle() {
  if (device_ == 0) return;
  if (SDL_GetQueuedAudioSize(device_) > 0) {
    quietSinceMs_ = 0;
    return;
  }
  const uint64_t now = SDL_GetTicks64();
  if (quietSinceMs_ == 0) {
    quietSinceMs_ = now;
  } else if (now - quietSinceMs_ >= kCloseAfterMs) {
    Close();
  }
}

}  // namespace tvx::platform
