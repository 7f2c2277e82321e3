#pragma once
// The bytes the program and the Tensiovex unit exchange over the serial line. Both sides of the
// link (measure/link.cpp and the simulated unit) take them from here, so they cannot drift apart.
#include <array>
#include <cstdint>

namespace tvx::protocol {

// ---- Program to unit ----
inline constexpr uint8_t kOpeningByte = 0x00;   // five times when the link opens
inline constexpr uint8_t kAccessPrefix = 0x23;  // "#", twice before the access block
inline constexpr uint8_t kStatusQuery = 0x14;
inline constexpr uint8_t kStartStreaming = 0x01;  // start of pumping, and of zeroing
inline constexpr uint8_t kKeepAlive = 0x00;       // from the timer tick, while the line is idle
inline constexpr uint8_t kStopStreaming = 0x02;   // followed by kStopSuffix
inline constexpr uint8_t kStopSuffix = 0x23;

// The fixed access request after "##". The unit answers only this exact block.
inline constexpr std::array<uint8_t, 10> AccessBlock = {'T', 'E', 'N', 'S', 'I', 'O', 'V', 'E', 'X', '1'};

// ---- Unit to program ----
// The unit's answer to an access request it accepts (ASCII ACK).
inline constexpr uint8_t ReadyReply = 0x06;
// The status reply is two bytes: the first is the query echoed (the program ignores it), the
// second the status. Bit 1 of the status: the unit cannot measure (battery or line fault).
inline constexpr uint8_t kStatusReady = 0x01;
inline constexpr uint8_t kStatusCannotMeasure = 0x02;

// A frame: sync, cuff pressure, pulse channel, then phono bytes up to the next sync. The unit
// sends six phono bytes per frame (three of them kept by the program) at 48 frames a second.
inline constexpr uint8_t kFrameSync = 0xFF;
inline constexpr uint8_t kLargestDataByte = 0xFE;
inline constexpr int kPhonoBytesPerFrame = 6;
inline constexpr int kFrameBytes = 3 + kPhonoBytesPerFrame;
inline constexpr int kFramesPerSecond = 48;

// The line: 9,600 baud, 8N1, ten bit times a byte.
inline constexpr uint64_t kByteMicros = 1042;

}  // namespace tvx::protocol
