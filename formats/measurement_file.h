#pragma once
// The stored form of a measurement: the zero offset and the three curves, each a 16-bit
// little-endian byte count followed by its samples. Results and time stamp live in the trend
// index, not here. This is the pure byte format; opening and writing files is the storage code's.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/measurement_record.h"

namespace tvx {

// Largest file the program writes: 1 + (2 + 2,900) + (2 + 2,900) + (2 + 8,700) bytes.
inline constexpr std::size_t kMaxMeasurementFileSize = 1 + 2 + MeasurementRecord::kSampleCapacity + 2 +
                                                       MeasurementRecord::kSampleCapacity + 2 +
                                                       MeasurementRecord::kPhonoCapacity;

enum class MeasurementFileStatus : uint8_t {
  Ok,
  Truncated,       // the bytes end before a count or a block is complete
  BlockTooLong,    // a count is larger than the capacity of its curve
  LengthMismatch,  // the pulse block is not as long as the cuff-pressure block
};

// A short English reason for the tools and logs; the screens show their own Italian boxes.
std::string_view MeasurementFileStatusText(MeasurementFileStatus status);

// Reads ZeroOffset, SampleCount, CuffPressure, PulseWave, PhonoCount and PhonoWave from the
// bytes. Everything is checked before anything is copied, so an unreadable file leaves the
// record exactly as it was. Bytes after the phono block are ignored.
[[nodiscard]] MeasurementFileStatus ParseMeasurementFile(std::span<const uint8_t> bytes,
                                                         MeasurementRecord& record);

// The bytes of the record as written by a save: L2 is always written equal to L1.
std::vector<uint8_t> SerialiseMeasurementFile(const MeasurementRecord& record);

}  // namespace tvx
