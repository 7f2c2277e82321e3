#include "formats/measurement_file.h"

#include <algorithm>

#include "formats/little_endian.h"

namespace tvx {
namespace {

// One block: where its samples start in the file and how many there are.
struct Block {
  std::size_t offset = 0;
  uint16_t count = 0;
};

// Reads the count at `at` and checks that the block fits both the bytes and the capacity.
MeasurementFileStatus ReadBlock(std::span<const uint8_t> bytes, std::size_t at, uint16_t capacity,
                                Block& block) {
  if (bytes.size() < at + 2) return MeasurementFileStatus::Truncated;
  const uint16_t count = GetWord(bytes, at);
  if (count > capacity) return MeasurementFileStatus::BlockTooLong;
  if (bytes.size() - (at + 2) < count) return MeasurementFileStatus::Truncated;
  block = Block{at + 2, count};
  return MeasurementFileStatus::Ok;
}

void AppendWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::string_view MeasurementFileStatusText(MeasurementFileStatus status) {
  switch (status) {
    case MeasurementFileStatus::Ok:
      return "ok";
    case MeasurementFileStatus::Truncated:
      return "the measurement file is truncated";
    case MeasurementFileStatus::BlockTooLong:
      return "a block of the measurement file is longer than its curve can hold";
    case MeasurementFileStatus::LengthMismatch:
      return "the pulse block of the measurement file differs in length from the pressure block";
  }
  return "the measurement file is unreadable";
}

MeasurementFileStatus ParseMeasurementFile(std::span<const uint8_t> bytes, MeasurementRecord& record) {
  if (bytes.empty()) return MeasurementFileStatus::Truncated;
  Block cuff, pulse, phono;
  auto status = ReadBlock(bytes, 1, MeasurementRecord::kSampleCapacity, cuff);
  if (status != MeasurementFileStatus::Ok) return status;
  status = ReadBlock(bytes, cuff.offset + cuff.count, MeasurementRecord::kSampleCapacity, pulse);
  if (status != MeasurementFileStatus::Ok) return status;
  // The pulse wave has no count of its own in memory: a file whose second block differs could
  // only be damaged, and reading it would pair pulse samples with the wrong pressures.
  if (pulse.count != cuff.count) return MeasurementFileStatus::LengthMismatch;
  status = ReadBlock(bytes, pulse.offset + pulse.count, MeasurementRecord::kPhonoCapacity, phono);
  if (status != MeasurementFileStatus::Ok) return status;

  record.ZeroOffset = bytes[0];
  record.SampleCount = cuff.count;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(cuff.offset), cuff.count,
              record.CuffPressure.begin());
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(pulse.offset), pulse.count,
              record.PulseWave.begin());
  record.PhonoCount = phono.count;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(phono.offset), phono.count,
              record.PhonoWave.begin());
  return MeasurementFileStatus::Ok;
}

std::vector<uint8_t> SerialiseMeasurementFile(const MeasurementRecord& record) {
  // The counts never exceed the capacities in a sound record; the bound keeps a damaged one
  // from reading past its curves.
  const uint16_t samples = std::min(record.SampleCount, MeasurementRecord::kSampleCapacity);
  const uint16_t phono = std::min(record.PhonoCount, MeasurementRecord::kPhonoCapacity);
  std::vector<uint8_t> out;
  out.reserve(7u + 2u * samples + phono);
  out.push_back(record.ZeroOffset);
  AppendWord(out, samples);
  out.insert(out.end(), record.CuffPressure.begin(), record.CuffPressure.begin() + samples);
  AppendWord(out, samples);
  out.insert(out.end(), record.PulseWave.begin(), record.PulseWave.begin() + samples);
  AppendWord(out, phono);
  out.insert(out.end(), record.PhonoWave.begin(), record.PhonoWave.begin() + phono);
  return out;
}

}  // namespace tvx
