// Why the port is a silent line, under the time-out message: the texts per cause, and the box on
// the screen, which leaves the time-out message as it always was and goes with the same key.
#include "measure/line_trouble.h"

#include <gtest/gtest.h>

#include "measure/acquisition.h"
#include "measure/measure_menu.h"
#include "platform/host_options.h"
#include "tests/golden.h"
#include "tests/measure/link_rig.h"
#include "unit/settings.h"

namespace tvx {
namespace {

using Kind = platform::LineTrouble::Kind;
using testing::LinkRig;

TEST(LineTrouble, EachCauseSaysWhatToMendInTwoLinesThatFitTheBox) {
  const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  struct Case {
    platform::LineTrouble trouble;
    int port;
    std::string text;
  };
  const Case cases[] = {
      {{Kind::None, "/dev/ttyUSB0", ""}, 1, ""},
      {{Kind::Missing, "/dev/ttyUSB0", ""}, 1, "Porta seriale non trovata:&/dev/ttyUSB0&"},
      {{Kind::PermissionDenied, "/dev/ttyUSB0", "dialout"},
       1,
       "Permesso negato sulla porta seriale:&aggiungere l'utente al gruppo dialout&"},
      {{Kind::PermissionDenied, "/dev/ttyS0", "uucp"},
       2,
       "Permesso negato sulla porta seriale:&aggiungere l'utente al gruppo uucp&"},
      {{Kind::Unusable, "/tmp/notes.txt", ""}, 1, "Porta seriale non utilizzabile:&/tmp/notes.txt&"},
      {{Kind::Lost, "/dev/ttyACM0", ""}, 1, "Porta seriale scollegata:&/dev/ttyACM0&"},
      // A long name keeps its end, which tells one adapter from another.
      {{Kind::Lost, byId, ""}, 1, "Porta seriale scollegata:&...I_FT232R_USB_UART_A50285BI-if00-port0&"},
      // What the font cannot draw, and the text's own end mark, do not reach the screen.
      {{Kind::Missing, "/dev/ttyUSB&0\xC3\xA8", ""}, 1, "Porta seriale non trovata:&/dev/ttyUSB?0??&"},
      {{Kind::NoAdapter, "/dev/serial/by-id", ""},
       1,
       "Nessun adattatore seriale trovato.&Collegare l'unita' Tensiovex.&"},
      {{Kind::SeveralAdapters, "/dev/serial/by-id", ""},
       1,
       "Piu' adattatori seriali collegati:&indicare com1 nelle impostazioni.&"},
      {{Kind::SeveralAdapters, "/dev/serial/by-id", ""},
       2,
       "Piu' adattatori seriali collegati:&indicare com2 nelle impostazioni.&"},
      {{Kind::Unnamed, "", ""}, 2, "Nessuna porta seriale per COM2:&indicare com2 nelle impostazioni.&"},
  };
  for (const Case& c : cases) {
    const std::string text = LineTroubleText(c.trouble, c.port);
    EXPECT_EQ(text, c.text);
    size_t lines = 0;
    for (size_t start = 0, end; (end = text.find('&', start)) != std::string::npos; start = end + 1, ++lines)
      EXPECT_LE(end - start, kLineTroubleWidth) << text;
    EXPECT_EQ(lines, text.empty() ? 0u : 2u) << text;
  }
}

// The Misura screen, then a Start that times out on `port`: the screen the time-out showed, and
// the one it left.
struct TimedOut {
  platform::Framebuffer atWait;
  platform::Framebuffer after;
};

template <typename MakePort>
TimedOut TimeOut(uint8_t mode, MakePort makePort, bool zeroing = false) {
  LinkRig rig(std::make_unique<platform::VirtualClock>(platform::DateTime{1991, 3, 5, 10, 0, 0}), makePort);
  Program& p = rig.p();
  p.screen.SetDisplayMode(mode);
  DrawMeasureScreen(p.screen, p.measure);
  if (zeroing) {
    ZeroPressure(p);
  } else {
    EXPECT_EQ(RunAcquisition(p), AcquisitionOutcome::TimedOut);
  }
  const size_t waits = zeroing ? 2u : 1u;  // the zeroing's instruction asks for a key first
  EXPECT_EQ(rig.keys->screensAtWaits.size(), waits) << "one key takes both boxes away";
  if (rig.keys->screensAtWaits.size() != waits) return {};
  return {rig.keys->screensAtWaits.back(), p.screen.framebuffer()};
}

auto SilentUnit() {
  unit::UnitSettings s;
  std::string error;
  EXPECT_TRUE(unit::ParseUnitSettings("fault=timeout", &s, &error)) << error;
  return [s](platform::Clock& c) { return std::make_unique<unit::SimulatedUnitPort>(s, c); };
}

auto MissingDevice() {
  return [](platform::Clock& c) { return platform::MakeDeviceSerialPort("/nonexistent/ttyUSB0", c); };
}

TEST(LineTrouble, TheReasonStandsUnderTheUnchangedTimeOutMessageUntilTheKey) {
  struct Case {
    uint8_t mode;
    const char* golden;
  };
  for (const Case& c : {Case{kVga, "timeout-port-missing-vga"}, Case{kCga, "timeout-port-missing-cga"}}) {
    SCOPED_TRACE(c.golden);
    // A unit that does not answer on a line that is fine: the time-out message alone, as always.
    const TimedOut unit = TimeOut(c.mode, SilentUnit());
    EXPECT_EQ(testing::PictureDifference(unit.atWait, unit.after), "") << "a box came and went with the key";

    const TimedOut device = TimeOut(c.mode, MissingDevice());
    EXPECT_TRUE(testing::MatchesGolden(device.atWait, "measure", c.golden));
    // Above the reason box's edge the picture is the silent unit's: the time-out message is
    // untouched.
    for (int y = 0; y < kLineTroubleOrigin.y && y < unit.atWait.height(); ++y) {
      for (int x = 0; x < unit.atWait.width(); ++x)
        ASSERT_EQ(device.atWait.at(x, y), unit.atWait.at(x, y)) << x << ", " << y;
    }
    // After the key the screen is as the silent unit's left it.
    EXPECT_EQ(testing::PictureDifference(device.after, unit.after), "");
  }
}

TEST(LineTrouble, TheZeroingGivesBackTheScreenUnderBothBoxes) {
  LinkRig rig(std::make_unique<platform::VirtualClock>(platform::DateTime{1991, 3, 5, 10, 0, 0}),
              MissingDevice());
  Program& p = rig.p();
  p.screen.SetDisplayMode(kCga);
  DrawMeasureScreen(p.screen, p.measure);
  const platform::Framebuffer before = p.screen.framebuffer();
  ZeroPressure(p);
  ASSERT_EQ(rig.keys->screensAtWaits.size(), 2u);
  EXPECT_NE(testing::PictureDifference(rig.keys->screensAtWaits[1], before), "");
  EXPECT_EQ(testing::PictureDifference(p.screen.framebuffer(), before), "");
}

}  // namespace
}  // namespace tvx
