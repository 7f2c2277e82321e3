// The two numbers of the acquisition that nothing else would notice moving: how far above the
// range's top the user is told to stop pumping, and how many silent passes make a time-out. A
// unit whose every frame the test chooses makes both exact.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include "core/protocol.h"
#include "measure/acquisition.h"
#include "measure/link.h"
#include "tests/measure/link_rig.h"

namespace tvx {
namespace {

using testing::LinkRig;

// Answers the access request, leaves the status query unanswered (a unit without a status) and,
// once streaming, sends frame k with the cuff pressure `pressure(k)` at 48 frames a second; a
// frame without a pressure silences the line for good.
class ScriptedUnitPort final : public platform::SerialPort {
 public:
  using Pressures = std::function<std::optional<uint8_t>(int)>;
  explicit ScriptedUnitPort(Pressures pressure) : pressure_(std::move(pressure)) {}

  bool Open() override { return true; }
  void Close() override {}
  bool DataReady() override { return !line_.empty(); }
  uint8_t ReadData() override {
    if (line_.empty()) return 0;
    const uint8_t b = line_.front();
    line_.pop_front();
    lastByteMicros = now_;
    return b;
  }
  bool TransmitterEmpty() override { return true; }
  void WriteData(uint8_t byte) override {
    if (byte == protocol::AccessBlock.back()) line_.push_back(protocol::ReadyReply);
    if (byte == protocol::kStartStreaming && !streaming_) {
      streaming_ = true;
      streamStart_ = now_;
    }
    if (byte == protocol::kStopStreaming) streaming_ = false;
  }
  void SetReceiveInterrupt(bool on) override { rx_ = on; }
  bool ReceiveInterruptEnabled() const override { return rx_; }
  void Advance(uint64_t micros) override {
    now_ = micros;
    // What the program made of the frames so far, before this poll brings more.
    if (link != nullptr && link->phase == 2 && !pressureAtStop) pressureAtStop = link->livePressure;
    while (streaming_ && !silent_ && streamStart_ + frames_ * kFrameMicros <= now_) {
      const std::optional<uint8_t> cuff = pressure_(frames_++);
      if (!cuff) {
        silent_ = true;
        break;
      }
      line_.insert(line_.end(), {protocol::kFrameSync, *cuff, 0x80});
      for (int i = 0; i < protocol::kPhonoBytesPerFrame; ++i) line_.push_back(0x40);
    }
  }
  void WaitReadable(uint64_t) override {}

  const LinkState* link = nullptr;
  std::optional<uint8_t> pressureAtStop;  // the live pressure when the program said stop
  uint64_t lastByteMicros = 0;

 private:
  static constexpr uint64_t kFrameMicros = 1'000'000 / protocol::kFramesPerSecond;
  Pressures pressure_;
  std::deque<uint8_t> line_;
  uint64_t now_ = 0;
  uint64_t streamStart_ = 0;
  int frames_ = 0;
  bool streaming_ = false;
  bool silent_ = false;
  bool rx_ = false;
};

struct ScriptedRig {
  explicit ScriptedRig(ScriptedUnitPort::Pressures pressure)
      : rig(std::make_unique<platform::VirtualClock>(platform::DateTime{1991, 3, 5, 10, 0, 0}),
            [&](platform::Clock&) {
              auto port = std::make_unique<ScriptedUnitPort>(std::move(pressure));
              unit = port.get();
              return port;
            }) {
    unit->link = &rig.p().measure.link;
  }
  ScriptedUnitPort* unit = nullptr;
  LinkRig rig;
};

// Up one count a frame to 200, then down one a frame to nothing.
std::optional<uint8_t> UpAndDown(int k) { return static_cast<uint8_t>(k <= 200 ? k : std::max(0, 400 - k)); }

TEST(AcquisitionPins, StopPumpingComesTwentyFiveCountsAboveTheRangeTop) {
  struct Case {
    uint16_t upperMmHg;
    uint8_t zero;
  };
  for (const Case c : {Case{160, 4}, Case{120, 0}, Case{200, 7}}) {
    ScriptedRig s(UpAndDown);
    Program& p = s.rig.p();
    p.measure.RangeUpper = c.upperMmHg;
    p.measure.RangeLower = 50;
    p.record.ZeroOffset = c.zero;
    ASSERT_EQ(RunAcquisition(p), AcquisitionOutcome::Recorded) << c.upperMmHg;
    const uint16_t top = MmHgToRawThreshold(c.upperMmHg, c.zero);
    ASSERT_TRUE(s.unit->pressureAtStop.has_value());
    // Rising one count a frame, the first frame at or above the target is the target itself.
    EXPECT_EQ(*s.unit->pressureAtStop, top + 25) << c.upperMmHg << " mmHg, zero " << int(c.zero);
    // The recording starts with the frame after the pressure came back to the range's top.
    EXPECT_EQ(p.record.CuffPressure[0], top - 1) << c.upperMmHg;
  }
}

TEST(AcquisitionPins, TimeOutAfter12287SilentPassesOfAMillisecond) {
  // A line that goes silent in each phase: while pumping, while waiting to come down to the
  // range, while recording.
  for (const int lastFrame : {100, 250, 300}) {
    ScriptedRig s([lastFrame](int k) -> std::optional<uint8_t> {
      if (k > lastFrame) return std::nullopt;
      return UpAndDown(k);
    });
    EXPECT_EQ(RunAcquisition(s.rig.p()), AcquisitionOutcome::TimedOut) << lastFrame;
    ASSERT_EQ(s.rig.keys->waits.size(), 1u) << "the time-out message waits for a key";
    // The pass that took the last byte counts as the first silent one once it ends.
    const uint64_t silence = s.rig.keys->waits[0] - s.unit->lastByteMicros;
    EXPECT_GE(silence, 12286u * 1000) << lastFrame;
    EXPECT_LT(silence, 12287u * 1000) << lastFrame;
  }
}

}  // namespace
}  // namespace tvx
