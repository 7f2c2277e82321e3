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
// A print the printer did not take is told in a box that stays this long, then the screen is
// given back as it was.
inline constexpr uint64_t kPrintRefusedPause = 2000 * kMillisecond;

// ---- The serial link and the guided acquisition ----
// The 40 line-status reads after each access request: how long the unit has to answer. With the
// three DelayUnits of an attempt, 16 attempts give up after about 5 s.
inline constexpr uint64_t kHandshakeReplyWait = 200 * kMillisecond;
// The 36,863 line-status reads after the status query: a unit that stays silent is taken as one
// without a status, and the measurement goes on.
inline constexpr uint64_t kStatusReplyWait = 1000 * kMillisecond;
// The wait for the second status byte once the first has come (the unit's own reply is two
// bytes back to back); past it the link counts as timed out.
inline constexpr uint64_t kSecondStatusByteWait = 1000 * kMillisecond;
// Each of the 30 pauses of the air release: the label blinks for 3 s while the user opens the
// valve.
inline constexpr uint64_t kAirReleasePause = 100 * kMillisecond;
// Sending a byte waits for the transmitter to empty, checking this often, but never longer than
// the limit (a device that never drains must not hang the program).
inline constexpr uint64_t kTransmitPoll = 100;
inline constexpr uint64_t kTransmitLimit = 50 * kMillisecond;

// setup's save box opens in 17 steps with this pause between them (a short busy delay).
inline constexpr uint64_t kSaveBoxStep = 15 * kMillisecond;

// The zeroing's confirmation "Azzeramento completo" (2 x 32,767 passes of an idle loop) stays
// this long before the screen under it comes back.
inline constexpr uint64_t kZeroConfirmPause = 1500 * kMillisecond;

// ---- Users and storage ----
// The short pause between the time and the date dialog of Set Data.
inline constexpr uint64_t kSetDataPause = 300 * kMillisecond;
// The pause after a save, so that "Salvataggio O.K." (or the failure) can be read before the
// work area is cleared.
inline constexpr uint64_t kSavePause = 1000 * kMillisecond;

}  // namespace tvx::platform::timing
