// CaptureZero: which readings become the zero offset.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "core/protocol.h"
#include "measure/acquisition.h"
#include "measure/link.h"
#include "tests/measure/link_rig.h"

namespace tvx {
namespace {

using testing::LinkRig;

// A line whose unit accepts the access request and then, once started, streams frames whose
// pressure byte follows `pressureAt(seconds since the start)`.
class PressureLine final : public platform::SerialPort {
 public:
  PressureLine(platform::Clock& clock, std::function<int(double)> pressureAt)
      : clock_(clock), pressureAt_(std::move(pressureAt)) {}
  bool Open() override { return true; }
  void Close() override {}
  // Frames are made on demand: each poll first queues every frame due by the clock's present time.
  // ReadData queues nothing itself, so a reader has to poll here, or call Advance, before bytes
  // appear.
  bool DataReady() override {
    Advance(clock_.Micros());
    return !rx_.empty();
  }
  uint8_t ReadData() override {
    if (rx_.empty()) return 0;
    const uint8_t b = rx_.front();
    rx_.pop_front();
    return b;
  }
  bool TransmitterEmpty() override { return true; }
  void WriteData(uint8_t b) override {
    // The last 12 bytes written are compared after every write, so bytes sent ahead of the access
    // request do not spoil the match. The reply is queued as soon as the request's final byte
    // arrives.
    heard_.push_back(b);
    if (heard_.size() > 12) heard_.pop_front();
    std::deque<uint8_t> access{protocol::kAccessPrefix, protocol::kAccessPrefix};
    access.insert(access.end(), protocol::AccessBlock.begin(), protocol::AccessBlock.end());
    if (heard_ == access) rx_.push_back(protocol::ReadyReply);
    // Only the first start byte sets the time origin; a repeated one does not restart the pressure
    // curve. The first frame is due at that same instant.
    if (b == protocol::kStartStreaming && !started_) {
      started_ = clock_.Micros();
      next_ = *started_;
    }
  }
  // The setting is only stored and reported; bytes queue in rx_ whether it is on or off.
  void SetReceiveInterrupt(bool on) override { rxOn_ = on; }
  bool ReceiveInterruptEnabled() const override { return rxOn_; }
  void Advance(uint64_t now) override {
    // An empty pressureAt still lets the handshake succeed, but no frame ever follows.
    if (!started_ || pressureAt_ == nullptr) return;
    while (next_ <= now) {
      const int p = pressureAt_(static_cast<double>(next_ - *started_) / 1e6);
      // Sync, pressure, pulse and two phono bytes. A pressure of 255 would read as another sync,
      // so the curves used here stay below it.
      for (uint8_t b : {uint8_t{0xFF}, static_cast<uint8_t>(p), uint8_t{128}, uint8_t{128}, uint8_t{128}})
        rx_.push_back(b);
      next_ += 1'000'000 / 48;
    }
  }
  void WaitReadable(uint64_t) override {}

 private:
  platform::Clock& clock_;
  std::function<int(double)> pressureAt_;
  std::deque<uint8_t> heard_;
  std::deque<uint8_t> rx_;
  // Empty until the start byte, so a start at clock time 0 still counts as started.
  std::optional<uint64_t> started_;
  uint64_t next_ = 0;
  bool rxOn_ = false;
};

LinkRig LineRig(std::function<int(double)> pressureAt) {
  // PressureLine keeps its own copy of the function, so the captured reference is needed only
  // while the port is being made.
  return LinkRig(std::make_unique<platform::VirtualClock>(platform::DateTime{}),
                 [&](platform::Clock& c) { return std::make_unique<PressureLine>(c, pressureAt); });
}

TEST(CaptureZero, SimulatedUnitReadingsAcceptedAndRejected) {
  struct Case {
    int unitZero;
    uint8_t result;
  };
  // Below 8 taken; 8 to 14 settle but are not taken; 15 and more are not even tried.
  const Case cases[] = {{0, 0}, {6, 6}, {7, 7}, {8, 3}, {14, 3}, {15, 3}, {40, 3}};
  for (const Case& c : cases) {
    unit::UnitSettings s;
    s.zero = c.unitZero;
    LinkRig rig(s);
    // 3 marks an untouched offset: none of the accepted readings equals it.
    rig.p().record.ZeroOffset = 3;
    rig.p().StatusFlags = status::AcquisitionFailed;
    EXPECT_EQ(CaptureZero(rig.p()), AcquisitionOutcome::Recorded);
    EXPECT_EQ(rig.p().record.ZeroOffset, c.result) << c.unitZero;
    EXPECT_EQ(rig.p().StatusFlags & status::AcquisitionFailed, 0);
    EXPECT_TRUE(rig.sim->unit().streaming()) << "no stop command follows a zeroing";
  }
}

TEST(CaptureZero, ReadingThatMovesWhileSettling) {
  struct Case {
    int second;  // the pressure byte after 0.22 s (the first reading is taken at 0.2 s)
    uint8_t result;
  };
  const Case cases[] = {{6, 6}, {7, 3}, {3, 3}, {4, 4}};
  for (const Case& c : cases) {
    // Frames are 20,833 us apart, so the one at about 0.208 s still carries 5 and the one at about
    // 0.229 s is the first with the new value. One step away, 6 or 4, is taken; 7, two steps away,
    // leaves 3.
    LinkRig rig = LineRig([&](double t) { return t < 0.22 ? 5 : c.second; });
    rig.p().record.ZeroOffset = 3;
    // With the blink label on the loop settles for half a second before it ends.
    rig.p().measure.link.BlinkOn = true;
    rig.p().measure.link.RedrawPending = true;
    EXPECT_EQ(CaptureZero(rig.p()), AcquisitionOutcome::Recorded);
    EXPECT_EQ(rig.p().record.ZeroOffset, c.result) << c.second;
  }
}

TEST(CaptureZero, UnitThatSendsNoFrameLeavesTheOffset) {
  LinkRig rig = LineRig(nullptr);
  // A nonzero start makes a wrongly stored 0 visible.
  rig.p().record.ZeroOffset = 5;
  EXPECT_EQ(CaptureZero(rig.p()), AcquisitionOutcome::Recorded);
  EXPECT_EQ(rig.p().record.ZeroOffset, 5) << "the live pressure of 0 is the program's own";
}

TEST(CaptureZero, TimeOutShowsTheMessageAndKeepsTheOffset) {
  unit::UnitSettings s;
  s.fault = unit::Fault::Timeout;
  LinkRig rig(s);
  rig.p().record.ZeroOffset = 5;
  EXPECT_EQ(CaptureZero(rig.p()), AcquisitionOutcome::TimedOut);
  EXPECT_EQ(rig.keys->waits.size(), 1u);
  EXPECT_EQ(rig.p().record.ZeroOffset, 5);
  EXPECT_TRUE(rig.p().StatusFlags & status::AcquisitionFailed);
}

}  // namespace
}  // namespace tvx
