// Z-Azzeramento: the unit's reading with the cuff open to air goes into the fourth byte of
// Measure.cfg alone, the screen under the boxes comes back, a dead line writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "frame/handlers.h"
#include "tests/results/screen_rig.h"
#include "unit/simulated_port.h"

namespace tvx {
namespace {

using testing::ScreenRig;

testing::PortMaker Unit(int zero) {
  return [zero](platform::Clock& clock) -> std::unique_ptr<platform::SerialPort> {
    unit::UnitSettings s;
    s.zero = zero;
    return std::make_unique<unit::SimulatedUnitPort>(s, clock);
  };
}

std::string ReadConfigBytes(ScreenRig& rig) {
  std::ifstream f(rig.folder.path() / "Measure.cfg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteConfigBytes(ScreenRig& rig, const std::string& bytes) {
  std::ofstream(rig.folder.path() / "Measure.cfg", std::ios::binary) << bytes;
}

// The Misura screen as it stands before Z (the script ends in the menu).
platform::Framebuffer MisuraScreen() {
  ScreenRig rig(kVga, "");
  rig.Run(MeasureMenu);
  return rig.fb();
}

struct Zeroing {
  testing::PortMaker port;
  std::string script;
  std::string cfgAfter;
  uint8_t zeroAfter;
  uint64_t beeps;
  bool failChanges = false;
};

TEST(ZeroPressure, StoresTheReadingOrNothing) {
  const std::string cfg = std::string("411") + char(4);
  const Zeroing cases[] = {
      // A settled reading below 8 is taken and stored; the other bytes stay.
      {Unit(6), "key z\nkey Enter\nwait 20000\n", std::string("411") + char(6), 6, 0},
      // A reading of 8 or more is not taken, but the link worked: the old value is written.
      {Unit(9), "key z\nkey Enter\nwait 20000\n", cfg, 4, 0},
      // No unit: the time-out message, a key, then nothing written.
      {{}, "key z\nkey Enter\nwait 30000\nkey Enter\n", cfg, 4, 0},
      // A file that cannot be written: no confirmation, one beep.
      {Unit(6), "key z\nkey Enter\nwait 20000\n", cfg, 6, 1, true},
  };
  const platform::Framebuffer before = MisuraScreen();
  for (const Zeroing& c : cases) {
    ScreenRig rig(kVga, c.script, c.port);
    WriteConfigBytes(rig, cfg);
    if (c.failChanges) rig.host->files().FailChangesFrom(0);
    EXPECT_FALSE(rig.Run(MeasureMenu));  // ends back in the menu
    EXPECT_EQ(ReadConfigBytes(rig), c.cfgAfter);
    EXPECT_EQ(rig.p().record.ZeroOffset, c.zeroAfter);
    EXPECT_EQ(rig.host->beepCount(), c.beeps);
    // The dialog frame right of the Misura menu (whose highlight has moved to Z).
    const Rect16 f = rig.s().Layout.DialogFrameRect;
    EXPECT_TRUE(testing::SameArea(before, rig.fb(), 106, f.y, f.x + f.width - 106, f.height));
    EXPECT_EQ(rig.s().PanelOrigin.x, 80);
  }
}

}  // namespace
}  // namespace tvx
