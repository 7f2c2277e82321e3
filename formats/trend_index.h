#pragma once
// The trend index of a user (file name: the stem, the dot and "&D"): the results and time stamp
// of every stored measurement, one 15-byte record each, after a 15-byte header with the count
// and the extremes used to scale the trend screen. Entry k (1 to the count) lies at offset
// 15 * k and names measurement file number k. The file is 15 * (count + 1) bytes long, except
// right after its creation, when it holds only the first 10 header bytes.
//
// The trend screen reads the index in windows of 84 entries: window p is read as one piece from
// offset 1260 * p into a buffer of 85 slots, whose first slot is the header (window 0) or the
// last entry of the previous window, so entry i of the window (0 to 83) is slot i + 1.
//
// Everything here is the pure byte format plus two file helpers; the storage code decides when
// to open, create and write.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/measurement_record.h"
#include "platform/files.h"

namespace tvx {

inline constexpr uint16_t MaxMeasurements = 1280;
inline constexpr std::size_t kTrendRecordSize = 15;
inline constexpr uint8_t kTrendWindowEntries = 84;
inline constexpr uint32_t kTrendWindowStride = kTrendWindowEntries * kTrendRecordSize;  // 1,260
inline constexpr std::size_t kTrendWindowSlots = kTrendWindowEntries + 1;
inline constexpr std::size_t kTrendWindowBufferSize = kTrendWindowSlots * kTrendRecordSize;  // 1,275
// A new index holds the count and the four extremes only.
inline constexpr std::size_t kNewTrendIndexSize = 10;

using TrendRecordBytes = std::array<uint8_t, kTrendRecordSize>;

struct TrendIndexHeader {
  uint16_t count = 0;
  uint16_t highestSystolic = 0;
  uint16_t lowestDiastolic = 0;
  uint16_t highestPulseRate = 0;
  uint16_t lowestPulseRate = 0;
  std::array<uint8_t, 5> unused{};  // kept as read, so a header written back changes nothing here

  static TrendIndexHeader Decode(std::span<const uint8_t, kTrendRecordSize> bytes);
  void Encode(std::span<uint8_t, kTrendRecordSize> bytes) const;
  // The header a first save writes: count 0, the measurement's own values as the extremes.
  static TrendIndexHeader ForFirstMeasurement(const MeasurementRecord& record);
  // The first 10 bytes, as a new index is created.
  std::array<uint8_t, kNewTrendIndexSize> NewFileBytes() const;
  // Raises the highest and lowers the lowest values by one measurement's results.
  void Include(const MeasurementRecord& record);
};

struct TrendEntry {
  uint16_t Systolic = 0;
  uint16_t Diastolic = 0;
  uint16_t MeanPressure = 0;
  uint16_t PulseRate = 0;
  TimeStamp MeasuredAt;  // year less 1900, month, day, hour, minute
  uint16_t MeasurementNumber = 0;

  static TrendEntry Decode(std::span<const uint8_t, kTrendRecordSize> bytes);
  void Encode(std::span<uint8_t, kTrendRecordSize> bytes) const;
  static TrendEntry FromRecord(const MeasurementRecord& record, uint16_t number);
};

// The window buffer: 85 slots of 15 bytes.
struct TrendWindow {
  std::array<uint8_t, kTrendWindowBufferSize> bytes{};

  std::span<uint8_t, kTrendRecordSize> Slot(std::size_t slot);
  std::span<const uint8_t, kTrendRecordSize> Slot(std::size_t slot) const;
  // Entry i (0 to 83) of the window: slot i + 1.
  TrendEntry Entry(uint8_t i) const { return TrendEntry::Decode(Slot(i + 1u)); }
};

// The file offset where window p starts.
constexpr uint32_t TrendWindowOffset(uint8_t window) { return kTrendWindowStride * window; }

// Where the newest entry lies. A count above 1,280 can only come from a damaged index; the
// windows are then those of 1,280 entries, so window numbers stay within 8 bits (0 to 15).
struct TrendPosition {
  uint8_t lastWindow = 0;
  int16_t newestIndex = -1;  // within the last window; -1 for an empty index
};
TrendPosition PositionOfNewest(uint16_t count);

// Reads (highest + 2) * 15 bytes from offset 1260 * window into the buffer, highest being 0 to
// 83 (or -1: the header slot only). What the file does not hold reads as zeros; false when the
// read came up short.
[[nodiscard]] bool ReadTrendWindowBytes(platform::File& f, uint8_t window, int16_t highest,
                                        TrendWindow& into);
// The header from the first 15 bytes of the file (a 10-byte new file leaves `unused` zero).
[[nodiscard]] bool ReadTrendIndexHeader(platform::File& f, TrendIndexHeader& header);

// A whole index held in memory (for tools): the header and entries 1 to the count that the bytes
// hold. False when the bytes are too short for the header or for the count.
[[nodiscard]] bool ParseTrendIndex(std::span<const uint8_t> bytes, TrendIndexHeader& header,
                                   std::vector<TrendEntry>& entries);

}  // namespace tvx
