// The receive and tick handlers and the small pieces of the link, fed directly.
#include <gtest/gtest.h>

#include <vector>

#include "core/protocol.h"
#include "measure/link.h"
#include "tests/measure/link_rig.h"

namespace tvx {
namespace {

using testing::LinkRig;

void Feed(Program& p, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) ReceiveHandler(p, b);
}

std::vector<uint8_t> Curve(const std::array<uint8_t, MeasurementRecord::kSampleCapacity>& c, uint16_t n) {
  return {c.begin(), c.begin() + n};
}

TEST(ReceiveHandler, ASyncAnywhereRestartsTheFrame) {
  LinkRig rig;
  Program& p = rig.p();
  p.measure.link.recording = true;
  // A frame, then one cut after its pressure byte, then one cut before its pressure byte.
  Feed(p, {0xFF, 10, 20, 30, 31, 0xFF, 11, 0xFF, 0xFF, 12, 21, 40});
  EXPECT_EQ(Curve(p.record.CuffPressure, p.record.SampleCount), (std::vector<uint8_t>{10, 11, 12}));
  // The cut frame's pulse sample holds the one before it.
  EXPECT_EQ(Curve(p.record.PulseWave, p.record.SampleCount), (std::vector<uint8_t>{20, 20, 21}));
  EXPECT_EQ(p.record.PhonoCount, 2);
  EXPECT_EQ(p.record.PhonoWave[0], 30);
  EXPECT_EQ(p.record.PhonoWave[1], 40);
  EXPECT_EQ(p.measure.link.livePressure, 12);
  EXPECT_EQ(p.measure.link.framesReceived, 4u);
}

TEST(ReceiveHandler, PhonoKeepRunsOnAcrossFramesAndRecordings) {
  LinkRig rig;
  Program& p = rig.p();
  LinkState& link = p.measure.link;
  link.recording = true;
  // Three tail bytes a frame: the kept byte moves from the first to the second and back.
  Feed(p, {0xFF, 1, 2, 100, 101, 102, 0xFF, 1, 2, 103, 104, 105});
  ASSERT_EQ(p.record.PhonoCount, 3);
  EXPECT_EQ(p.record.PhonoWave[0], 100);
  EXPECT_EQ(p.record.PhonoWave[1], 102);
  EXPECT_EQ(p.record.PhonoWave[2], 104);
  // Bytes outside a recording move the live pressure only; the flag stays where it was.
  link.recording = false;
  Feed(p, {0xFF, 50, 2, 200, 201, 202});
  EXPECT_EQ(p.record.SampleCount, 2);
  EXPECT_EQ(link.livePressure, 50);
  // The next recording starts with the flag as the last one left it: 105 was dropped, so the
  // first tail byte of the new recording is kept.
  p.record.SampleCount = 0;
  p.record.PhonoCount = 0;
  link.recording = true;
  Feed(p, {0xFF, 1, 2, 110, 111});
  ASSERT_EQ(p.record.PhonoCount, 1);
  EXPECT_EQ(p.record.PhonoWave[0], 110);
}

TEST(ReceiveHandler, FullCurvesTakeNoMore) {
  LinkRig rig;
  Program& p = rig.p();
  p.measure.link.recording = true;
  p.record.SampleCount = MeasurementRecord::kSampleCapacity - 1;
  p.record.PhonoCount = MeasurementRecord::kPhonoCapacity - 1;
  Feed(p, {0xFF, 7, 8, 9, 9, 9, 9, 0xFF, 70, 80, 90, 90, 90});
  EXPECT_EQ(p.record.SampleCount, MeasurementRecord::kSampleCapacity);
  EXPECT_EQ(p.record.CuffPressure[MeasurementRecord::kSampleCapacity - 1], 7);
  EXPECT_EQ(p.record.PulseWave[MeasurementRecord::kSampleCapacity - 1], 8);
  EXPECT_EQ(p.record.PhonoCount, MeasurementRecord::kPhonoCapacity);
  EXPECT_EQ(p.record.PhonoWave[MeasurementRecord::kPhonoCapacity - 1], 9);
  EXPECT_EQ(p.measure.link.livePressure, 70);
}

TEST(ReceiveHandler, EveryByteClearsTheIdlePasses) {
  LinkRig rig;
  Program& p = rig.p();
  p.measure.link.IdlePasses = 12000;
  ReceiveHandler(p, 0x42);
  EXPECT_EQ(p.measure.link.IdlePasses, 0);
}

// A port that only records what is written and reports a chosen transmitter state.
class WritePort final : public platform::SerialPort {
 public:
  bool Open() override { return true; }
  void Close() override {}
  bool DataReady() override { return false; }
  uint8_t ReadData() override { return 0; }
  void SetReceiveInterrupt(bool) override {}
  bool ReceiveInterruptEnabled() const override { return false; }
  void Advance(uint64_t) override {}
  void WaitReadable(uint64_t) override {}
  bool TransmitterEmpty() override { return empty; }
  void WriteData(uint8_t b) override { written.push_back(b); }
  bool empty = true;
  std::vector<uint8_t> written;
};

TEST(TickHandler, EveryTenthTickBlinksAndSendsTheKeepAliveOnlyOnAnIdleLine) {
  WritePort* port = nullptr;
  LinkRig rig(std::make_unique<platform::VirtualClock>(platform::DateTime{}), [&](platform::Clock&) {
    auto w = std::make_unique<WritePort>();
    port = w.get();
    return w;
  });
  Program& p = rig.p();
  LinkState& link = p.measure.link;
  link.port = port;
  for (int i = 0; i < 9; ++i) TickHandler(p);
  EXPECT_FALSE(link.RedrawPending);
  EXPECT_TRUE(port->written.empty());
  TickHandler(p);
  EXPECT_TRUE(link.RedrawPending);
  EXPECT_TRUE(link.BlinkOn);
  EXPECT_EQ(link.StallPeriods, 1);
  EXPECT_EQ(port->written, std::vector<uint8_t>{protocol::kKeepAlive});

  // Not redrawn by the next boundary: from then on every tick counts a period and flips the
  // blink, and nothing is sent.
  for (int i = 0; i < 10; ++i) TickHandler(p);
  EXPECT_EQ(link.StallPeriods, 2);
  EXPECT_FALSE(link.BlinkOn);
  TickHandler(p);
  EXPECT_EQ(link.StallPeriods, 3);
  EXPECT_TRUE(link.BlinkOn);
  EXPECT_EQ(port->written.size(), 1u);

  // Redrawn: the next period starts; a busy transmitter or a command on its way holds the
  // keep-alive back.
  link.RedrawPending = false;
  link.tickCount = 0;
  port->empty = false;
  for (int i = 0; i < 10; ++i) TickHandler(p);
  link.RedrawPending = false;
  link.tickCount = 0;
  port->empty = true;
  link.sending = true;
  for (int i = 0; i < 10; ++i) TickHandler(p);
  EXPECT_EQ(port->written.size(), 1u);
}

TEST(PollAbortKey, OnlyEscAndLowerCaseQAbort) {
  struct Case {
    platform::Key key;
    bool aborts;
  };
  const Case cases[] = {{{27, platform::scan::kEsc}, true},
                        {{'q', platform::scan::kQ}, true},
                        {{'Q', platform::scan::kQ}, false},
                        {{13, platform::scan::kEnter}, false},
                        {{0, platform::scan::kF1}, false}};
  for (const Case& c : cases) {
    LinkRig rig;
    rig.host->PushKey(c.key);
    rig.host->PushKey(platform::KeyFromChar('x'));
    PollAbortKey(rig.p());
    EXPECT_EQ(rig.p().measure.link.AbortRequested, c.aborts) << int(c.key.code);
    EXPECT_EQ(rig.host->TakeKey().code, 'x') << "the key is consumed, the next one stays";
  }
}

TEST(RawToMmHg, FloorsTheScaledDifference) {
  struct Case {
    uint8_t raw, zero;
    uint16_t mmHg;       // the screens' and results' pressure: the difference as a byte
    int32_t signedMmHg;  // the export's: the difference as it is
  };
  // 8 over 4 is 4.8 and gives 4; 3 over 4 is -1.2 and gives -2 (rounded down, not towards zero).
  const Case cases[] = {
      {4, 4, 0, 0},       {5, 4, 1, 1},    {8, 4, 4, 4},    {9, 4, 6, 6},      {254, 4, 300, 300},
      {255, 0, 306, 306}, {3, 4, 306, -2}, {0, 5, 301, -6}, {0, 255, 1, -306},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RawToMmHg(c.raw, c.zero), c.mmHg) << int(c.raw) << " over " << int(c.zero);
    EXPECT_EQ(CountsToMmHg(c.raw - c.zero), c.signedMmHg) << int(c.raw) << " over " << int(c.zero);
  }
  EXPECT_EQ(MmHgToRawThreshold(160, 4), 137);
  EXPECT_EQ(MmHgToRawThreshold(270, 7), 232);
}

TEST(PhaseLabels, AreEighteenCharactersEach) {
  for (std::string_view label : PhaseLabels) EXPECT_EQ(label.find('&'), 18u) << label;
}

}  // namespace
}  // namespace tvx
