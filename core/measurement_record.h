#pragma once
#include <array>
#include <cstdint>

namespace tvx {

// Year minus 1900, month, day, hour, minute.
struct TimeStamp {
  uint8_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
};

// The one measurement in memory: the recorded curves, the analysis results and the beat lists.
struct MeasurementRecord {
  static constexpr uint16_t kSampleCapacity = 2900;
  static constexpr uint16_t kPhonoCapacity = 8700;
  static constexpr uint16_t kBeatCapacity = 100;

  uint8_t ZeroOffset = 4;
  uint16_t SampleCount = 0;  // count of CuffPressure, shared by PulseWave
  std::array<uint8_t, kSampleCapacity> CuffPressure{};
  std::array<uint8_t, kSampleCapacity> PulseWave{};
  uint16_t PhonoCount = 0;
  std::array<uint8_t, kPhonoCapacity> PhonoWave{};
  TimeStamp MeasuredAt;

  uint16_t Systolic = 0;
  uint16_t Diastolic = 0;
  uint16_t MeanPressure = 0;
  uint16_t PulseRate = 0;
  uint16_t SystolicBeat = 0;
  uint16_t DiastolicBeat = 0;

  // Beat table and wave statistics of the analysis.
  uint8_t PulseBaseline = 0;
  uint8_t PulseMax = 0;
  uint8_t PulseMin = 0;
  uint16_t BeatCount = 0;
  std::array<uint16_t, kBeatCapacity + 1> BeatStart{};
  std::array<uint16_t, kBeatCapacity + 1> BeatEnd{};
  std::array<uint16_t, kBeatCapacity + 1> BeatPeak{};
  std::array<uint16_t, kBeatCapacity + 1> BeatTrough{};
  std::array<uint16_t, kBeatCapacity + 1> BeatTroughEnd{};
  std::array<uint16_t, kBeatCapacity + 1> BeatFall{};
  std::array<uint8_t, kBeatCapacity + 1> BeatLevel{};
};

}  // namespace tvx
