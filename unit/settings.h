#pragma once
// What the simulated unit and its simulated user are like: the patient's pressures and pulse,
// how the cuff is pumped and let down, and the fault the unit shows on demand.
#include <cstdint>
#include <string>
#include <string_view>

namespace tvx::unit {

enum class Fault : uint8_t {
  None,
  Timeout,  // the unit never answers
  Status,   // the status reply says it cannot measure
  Stall,    // the valve sticks shut: the pressure stays at the peak
  Garbage,  // random bytes and stray syncs between frames
  Unplug,   // the line goes away a number of seconds after streaming first starts
};

struct UnitSettings {
  int sys = 120;  // mmHg
  int dia = 80;   // mmHg
  int hr = 72;    // beats per minute
  uint32_t seed = 1;
  bool seedGiven = false;          // set with the seed key: the same recordings on every run
  bool nextSeedEachStart = false;  // each measurement of the run takes the seed after the last one
  int peak = 0;                    // mmHg pumped to; 0: about 40 above the range's top, 220 when not known
  double rate = 3.0;               // mmHg per second while the air is let down
  int zero = 4;                    // raw pressure count with the cuff open to air
  Fault fault = Fault::None;
  double unplugAfter = 0;  // seconds, for Fault::Unplug
  bool stress = false;     // frames back to back as fast as the line takes them (pty unit only)
};

inline constexpr char kSettingKeys[] = "sys, dia, hr, seed, peak, rate, zero, fault";

// Sets one key ("sys", "dia", "hr", "seed", "peak", "rate", "zero", "fault") from its text.
// False with a message naming the key and the accepted values when either is wrong.
bool SetUnitSetting(UnitSettings& s, std::string_view key, std::string_view value, std::string* error);
// A list "k=v,k=v,..." (may be empty).
bool ParseUnitSettings(std::string_view list, UnitSettings* s, std::string* error);
// The checks across keys (diastolic below systolic): false with a message.
bool CheckUnitSettings(const UnitSettings& s, std::string* error);

// A run without a seed of its own starts at `runSeed` (which the caller takes from the time, so
// that runs differ) and each measurement of the run then takes the next seed, so the simulated
// patient never measures the same twice; seed n + k also gives measurement k of such a run again.
// A given seed is left as it is: measurement k of every run with it is the same recording.
void ChooseRunSeed(UnitSettings& s, uint32_t runSeed);

}  // namespace tvx::unit
