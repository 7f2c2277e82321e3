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

// The pause after each Epson pass (an empty loop of 65,536 passes): short, the printer paces
// itself through its busy line.
inline constexpr uint64_t kEpsonPassPause = 5 * kMillisecond;
// A printer that stays busy without reporting an error is waited for this long, then the byte
// counts as failed; between two status reads while busy the program sleeps a little.
inline constexpr uint64_t kPrinterBusyLimit = 30000 * kMillisecond;
inline constexpr uint64_t kPrinterBusyPoll = 1 * kMillisecond;

}  // namespace tvx::platform::timing
