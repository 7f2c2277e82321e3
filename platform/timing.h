#pragma once
#include <cstdint>

// Every busy loop of the original program becomes a real duration here, in one table.
namespace tvx::platform::timing {

inline constexpr uint64_t kMillisecond = 1000;

// The program's fixed pause (a loop of 4,095 passes): paces the acquisition and the title
// animation.
inline constexpr uint64_t kDelayUnit = 40 * kMillisecond;
// The timer tick, 18.2 times a second.
inline constexpr uint64_t kTick = 54925;
// One pass of an acquisition wait loop waits up to this long for a byte: 12,287 passes without
// a byte are about 12 s.
inline constexpr uint64_t kAcquisitionPass = 1 * kMillisecond;
// How long a poll loop that found no key sleeps on the event source before it looks again.
inline constexpr uint64_t kIdlePoll = 20 * kMillisecond;

}  // namespace tvx::platform::timing
