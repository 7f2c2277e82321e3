/*
 * Converts the trend index between its 15-byte records and the structs, and works out where the
 * newest entry lies. Decode and Encode of each struct mirror one another offset by offset, so a
 * change to one needs the same change in the other. PositionOfNewest yields a window and an index
 * that fit the arguments of ReadTrendWindowBytes, whose buffer is then read slot by slot. Both
 * file helpers zero their buffer before reading, so a short read leaves zeros rather than old
 * bytes.
 */
#include "formats/trend_index.h"

#include <algorithm>

#include "formats/little_endian.h"

namespace tvx {

TrendIndexHeader TrendIndexHeader::Decode(std::span<const uint8_t, kTrendRecordSize> b) {
  TrendIndexHeader h;
  h.count = GetWord(b, 0);
  h.highestSystolic = GetWord(b, 2);
  h.lowestDiastolic = GetWord(b, 4);
  h.highestPulseRate = GetWord(b, 6);
  h.lowestPulseRate = GetWord(b, 8);
  std::copy_n(b.begin() + 10, h.unused.size(), h.unused.begin());
  return h;
}

void TrendIndexHeader::Encode(std::span<uint8_t, kTrendRecordSize> b) const {
  PutWord(b, 0, count);
  PutWord(b, 2, highestSystolic);
  PutWord(b, 4, lowestDiastolic);
  PutWord(b, 6, highestPulseRate);
  PutWord(b, 8, lowestPulseRate);
  std::copy(unused.begin(), unused.end(), b.begin() + 10);
}

// The lows must start from a real measurement: left at 0, the minimum taken in Include could never
// rise above 0.
TrendIndexHeader TrendIndexHeader::ForFirstMeasurement(const MeasurementRecord& r) {
  TrendIndexHeader h;
  h.highestSystolic = r.Systolic;
  h.lowestDiastolic = r.Diastolic;
  h.highestPulseRate = r.PulseRate;
  h.lowestPulseRate = r.PulseRate;
  return h;
}

std::array<uint8_t, kNewTrendIndexSize> TrendIndexHeader::NewFileBytes() const {
  // Encode needs a full 15-byte record, so the header is encoded whole and then cut to its first
  // 10 bytes.
  TrendRecordBytes full{};
  Encode(full);
  std::array<uint8_t, kNewTrendIndexSize> out{};
  std::copy_n(full.begin(), out.size(), out.begin());
  return out;
}

// Leaves count alone; raising it is up to the caller.
void TrendIndexHeader::Include(const MeasurementRecord& r) {
  highestSystolic = std::max(highestSystolic, r.Systolic);
  lowestDiastolic = std::min(lowestDiastolic, r.Diastolic);
  highestPulseRate = std::max(highestPulseRate, r.PulseRate);
  lowestPulseRate = std::min(lowestPulseRate, r.PulseRate);
}

TrendEntry TrendEntry::Decode(std::span<const uint8_t, kTrendRecordSize> b) {
  TrendEntry e;
  e.Systolic = GetWord(b, 0);
  e.Diastolic = GetWord(b, 2);
  e.MeanPressure = GetWord(b, 4);
  e.PulseRate = GetWord(b, 6);
  e.MeasuredAt = TimeStamp{b[8], b[9], b[10], b[11], b[12]};
  e.MeasurementNumber = GetWord(b, 13);
  return e;
}

void TrendEntry::Encode(std::span<uint8_t, kTrendRecordSize> b) const {
  PutWord(b, 0, Systolic);
  PutWord(b, 2, Diastolic);
  PutWord(b, 4, MeanPressure);
  PutWord(b, 6, PulseRate);
  b[8] = MeasuredAt.year;
  b[9] = MeasuredAt.month;
  b[10] = MeasuredAt.day;
  b[11] = MeasuredAt.hour;
  b[12] = MeasuredAt.minute;
  PutWord(b, 13, MeasurementNumber);
}

TrendEntry TrendEntry::FromRecord(const MeasurementRecord& r, uint16_t number) {
  return TrendEntry{r.Systolic, r.Diastolic, r.MeanPressure, r.PulseRate, r.MeasuredAt, number};
}

std::span<uint8_t, kTrendRecordSize> TrendWindow::Slot(std::size_t slot) {
  // A slot past the end is held at the last one, 84 (offset 1260), so the span stays inside the
  // buffer.
  return std::span<uint8_t, kTrendRecordSize>(
      bytes.data() + kTrendRecordSize * std::min(slot, kTrendWindowSlots - 1), kTrendRecordSize);
}

std::span<const uint8_t, kTrendRecordSize> TrendWindow::Slot(std::size_t slot) const {
  return std::span<const uint8_t, kTrendRecordSize>(
      bytes.data() + kTrendRecordSize * std::min(slot, kTrendWindowSlots - 1), kTrendRecordSize);
}

TrendPosition PositionOfNewest(uint16_t count) {
  count = std::min(count, MaxMeasurements);
  // Without this return, count - 1u would wrap round to a huge number. Otherwise 84 entries give
  // window 0, index 83; 85 give window 1, index 0; 1280 give window 15, index 19.
  if (count == 0) return {};
  return TrendPosition{static_cast<uint8_t>((count - 1u) / kTrendWindowEntries),
                       static_cast<int16_t>((count - 1u) % kTrendWindowEntries)};
}

bool ReadTrendWindowBytes(platform::File& f, uint8_t window, int16_t highest, TrendWindow& into) {
  into.bytes.fill(0);
  // The bounds keep the read between 15 bytes (-1) and 1275 (83), exactly the buffer's size.
  highest = std::clamp<int16_t>(highest, -1, kTrendWindowEntries - 1);
  const auto size = static_cast<uint32_t>((highest + 2) * static_cast<int32_t>(kTrendRecordSize));
  if (!f.Seek(TrendWindowOffset(window))) return false;
  return f.Read(into.bytes.data(), size) == static_cast<int32_t>(size);
}

bool ReadTrendIndexHeader(platform::File& f, TrendIndexHeader& header) {
  TrendRecordBytes b{};
  // A failed seek counts as a failed read, and the header then decodes as all zeros.
  const int32_t n = f.Seek(0) ? f.Read(b.data(), kTrendRecordSize) : -1;
  header = TrendIndexHeader::Decode(b);
  return n >= static_cast<int32_t>(kNewTrendIndexSize);
}

bool ParseTrendIndex(std::span<const uint8_t> bytes, TrendIndexHeader& header,
                     std::vector<TrendEntry>& entries) {
  entries.clear();
  if (bytes.size() < kNewTrendIndexSize) return false;
  TrendRecordBytes first{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kTrendRecordSize), first.begin());
  header = TrendIndexHeader::Decode(first);
  const std::size_t held = bytes.size() / kTrendRecordSize;  // header slot included
  // A 10-byte new file has held 0, where held - 1 would wrap round. With 40 bytes and a count of
  // 3, held is 2, so one entry is read and the result is false.
  const std::size_t n = std::min<std::size_t>(header.count, held == 0 ? 0 : held - 1);
  for (std::size_t k = 1; k <= n; ++k) {
    entries.push_back(TrendEntry::Decode(
        std::span<const uint8_t, kTrendRecordSize>(bytes.data() + kTrendRecordSize * k, kTrendRecordSize)));
  }
  return n == header.count;
}

}  // namespace tvx
