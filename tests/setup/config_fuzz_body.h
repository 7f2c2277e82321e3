#pragma once
// One fuzz input as Measure.cfg: measure starts on it (and reads the unit's zero from it), then
// setup shows its settings and saves them unchanged.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "formats/measure_config.h"
#include "frame/startup.h"
#include "measure/measure_menu.h"
#include "setup/setup.h"
#include "setup/setup_texts.h"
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
    status = setup::RunSetup(*m.host);
  } catch (const platform::HostExit&) {
  }
  if (status != 0) return "setup did not end with its save";
  // A file shorter than its four bytes (a creation cut off) is completed with the defaults,
  // keeping what it holds; nothing after the settings (the zero offset) changes.
  std::vector<uint8_t> expected = original;
  CompleteMeasureConfig(expected, kFirstSetupConfig);
  if (m.Read(kConfigFileName) != expected) return "setup changed Measure.cfg by saving it unchanged";
  return {};
}

}  // namespace tvx::testing
