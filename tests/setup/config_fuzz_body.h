#pragma once
// One fuzz input as Measure.cfg: measure starts on it (and reads the unit's zero from it), then
// setup shows its settings and saves them unchanged.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "measure/measure_menu.h"
#include "setup/setup.h"
#include "tests/fuzz.h"

namespace tvx::testing {

inline std::string RunConfigOnBytes(std::span<const uint8_t> bytes) {
  const std::vector<uint8_t> original(bytes.begin(), bytes.end());
  FuzzProgram m;
  if (!m.Write(kConfigFileName, bytes)) return "Measure.cfg cannot be written";
  m.Run([](Program& q) { RunMeasure(q); });
  m.Run([](Program& q) { ZeroOffsetInForce(q); });
  if (m.Read(kConfigFileName) != original) return "measure changed Measure.cfg by starting";

  // Past the notice, save (4) and confirm (S): the settings shown are written back as read.
  m.Keys({keys::kSpace, platform::KeyFromChar('4'), platform::KeyFromChar('S')});
  int status = -1;
  try {
    status = setup::RunSetup(*m.host.host);
  } catch (const platform::HostExit&) {
  }
  if (status != 0) return "setup did not end with its save";
  // A short file is written out to its three settings, the missing ones as 0; nothing after
  // them (the zero offset) changes.
  std::vector<uint8_t> expected = original;
  if (expected.size() < 3) expected.resize(3, 0);
  if (m.Read(kConfigFileName) != expected) return "setup changed Measure.cfg by saving it unchanged";
  return {};
}

}  // namespace tvx::testing
