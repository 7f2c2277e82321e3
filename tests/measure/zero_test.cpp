// Z-Azzeramento: the unit's reading with the cuff open to air goes into the fourth byte of
// Measure.cfg alone, the screen under the boxes comes back, a dead line writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "measure/measure_menu.h"
#include "program/handlers.h"
#include "tests/frame/menu_rig.h"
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
  bool failFlush = false;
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
      // Written, but the disk reported an error at the folder's flush: in force, confirmed, and
      // the warning box waits for its key (without it the script would end there).
      {Unit(6), "key z\nkey Enter\nwait 20000\nkey Space\n", std::string("411") + char(6), 6, 0, false, true},
  };
  const platform::Framebuffer before = MisuraScreen();
  for (const Zeroing& c : cases) {
    ScreenRig rig(kVga, c.script, c.port);
    WriteConfigBytes(rig, cfg);
    if (c.failChanges) testing::Faults(*rig.host).FailChangesFrom(0);
    testing::Faults(*rig.host).FailFolderFlush(c.failFlush);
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

// The zero in force is the one in Measure.cfg: a reading that is not taken writes that one back,
// whatever the record held (the start-up value 4, or the zero of a recalled measurement). A
// measurement in memory keeps the zero it was taken with, while the new one goes to the file
// and into the configuration in memory.
TEST(ZeroPressure, TheFileKeepsTheZeroInForceAndAMeasurementItsOwn) {
  struct Case {
    const char* name;
    int unitZero;
    uint8_t fileZero, recordZero;
    bool measurementValid;
    uint8_t fileAfter, recordAfter;
  } cases[] = {
      {"not taken, start-up record", 9, 6, 4, false, 6, 6},
      {"not taken, recalled measurement", 9, 6, 2, true, 6, 2},
      {"taken, measurement in memory", 5, 4, 7, true, 5, 7},
      {"taken, nothing in memory", 5, 4, 7, false, 5, 5},
  };
  for (const Case& c : cases) {
    ScreenRig rig(kVga, "key z\nkey Enter\nwait 20000\n", Unit(c.unitZero));
    WriteConfigBytes(rig, std::string("411") + char(c.fileZero));
    rig.p().config.zeroOffset = c.fileZero;
    rig.p().record.ZeroOffset = c.recordZero;
    rig.p().StatusFlags = c.measurementValid ? status::MeasurementValid : 0;
    EXPECT_FALSE(rig.Run(MeasureMenu)) << c.name;
    EXPECT_EQ(ReadConfigBytes(rig), std::string("411") + char(c.fileAfter)) << c.name;
    EXPECT_EQ(rig.p().record.ZeroOffset, c.recordAfter) << c.name;
    EXPECT_EQ(rig.p().config.zeroOffset, c.fileAfter) << c.name;
    EXPECT_EQ(rig.host->beepCount(), 0u) << c.name;
  }
}

// Closing the window at the instruction is no "done": no reading is taken, nothing is written.
TEST(ZeroPressure, AWindowClosedAtTheInstructionTakesNoZero) {
  // Waits enough that the script never runs out: only the close ends the run.
  testing::MenuRig rig("key z\nwait 600000\nwait 600000\n", {1991, 3, 5, 10, 0, 0}, kVga, "sim:zero=6");
  std::ofstream(rig.folder.path() / "Measure.cfg", std::ios::binary) << "411" << char(4);
  rig.frontend->closeAtMicros = 500000;
  ASSERT_EQ(rig.Run(MeasureMenu), testing::MenuRig::End::Returned);
  std::ifstream f(rig.folder.path() / "Measure.cfg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), std::string("411") + char(4));
  EXPECT_NE(rig.p().record.ZeroOffset, 6);
}

}  // namespace
}  // namespace tvx
