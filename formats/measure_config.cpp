#include "formats/measure_config.h"

#include <algorithm>

namespace tvx {

AppConfig DecodeMeasureConfig(std::span<const uint8_t> read) {
  AppConfig c;
  const std::size_t n = std::min(read.size(), kMeasureConfigSize);
  std::copy_n(read.begin(), n, c.raw);
  c.display = static_cast<uint8_t>(c.raw[0] - '1');
  c.printer = static_cast<uint8_t>((c.raw[1] - '1') * 2);
  c.serialPortHigh = c.raw[2] == '1' ? 3 : 2;
  c.zeroOffset = c.raw[kZeroOffsetPosition];
  return c;
}

void CompleteMeasureConfig(std::vector<uint8_t>& bytes, const MeasureConfigBytes& defaults) {
  for (std::size_t i = bytes.size(); i < kMeasureConfigSize; ++i) bytes.push_back(defaults[i]);
}

void EncodeMeasureSettings(std::vector<uint8_t>& bytes, const std::array<uint8_t, 3>& digits) {
  CompleteMeasureConfig(bytes, kFirstSetupConfig);
  std::copy(digits.begin(), digits.end(), bytes.begin());
}

void EncodeZeroOffset(std::vector<uint8_t>& bytes, uint8_t offset) {
  if (bytes.size() <= kZeroOffsetPosition) bytes.resize(kZeroOffsetPosition + 1, 0);
  bytes[kZeroOffsetPosition] = offset;
}

}  // namespace tvx
