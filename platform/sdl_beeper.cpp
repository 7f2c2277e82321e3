#include "platform/sdl_beeper.h"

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

}  // namespace

SdlBeeper::~SdlBeeper() { Close(); }

bool SdlBeeper::Open() {
  if (device_ != 0) return true;
  if (failed_) return false;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failed_ = true;
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    failed_ = true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sampleRate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlBeeper::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlBeeper::Beep() {
  if (!Open()) return;
  const size_t toneSamples = static_cast<size_t>(sampleRate_) * kToneMillis / 1000;
  const size_t gapSamples = static_cast<size_t>(sampleRate_) * kGapMillis / 1000;
  const size_t beepBytes = (toneSamples + gapSamples) * sizeof(int16_t);
  if (SDL_GetQueuedAudioSize(device_) >= beepBytes * kMaxQueuedTones) return;

  std::vector<int16_t> samples(toneSamples + gapSamples, 0);
  // The number of half periods before sample i, in integers so the pitch stays exact.
  const uint64_t rateTimesDivisor = static_cast<uint64_t>(sampleRate_) * kToneDivisor;
  for (size_t i = 0; i < toneSamples; ++i) {
    const uint64_t halves = i * 2ull * kTimerHz / rateTimesDivisor;
    samples[i] = (halves & 1) ? static_cast<int16_t>(-kAmplitude) : kAmplitude;
  }
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  quietSinceMs_ = 0;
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
