// The unit's side of the protocol, driven byte by byte in its own time.
#include "unit/unit_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protocol.h"

namespace tvx::unit {
namespace {

constexpr uint64_t kMs = 1000;
constexpr uint64_t kSecond = 1000 * kMs;

// The unit with a clock of its own: the test sends bytes and collects what comes back.
struct Bench {
  explicit Bench(UnitSettings s = {}) : unit(s) {}
  void Send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      now += protocol::kByteMicros;
      unit.Transmit(now, sink);
      unit.Receive(b, now);
    }
  }
  void Handshake() {
    Send({protocol::kAccessPrefix, protocol::kAccessPrefix});
    for (uint8_t b : protocol::AccessBlock) Send({b});
  }
  void Run(uint64_t micros) {
    // In steps, as the program's poll points would; keep-alives every half second.
    const uint64_t end = now + micros;
    while (now < end) {
      now += kMs;
      unit.Transmit(now, sink);
      if (keepAlive && now >= nextKeepAlive) {
        unit.Receive(protocol::kKeepAlive, now);
        nextKeepAlive = now + 500 * kMs;
      }
    }
  }
  std::vector<uint8_t> Take() { return std::exchange(got, {}); }

  UnitDevice unit;
  uint64_t now = 0;
  bool keepAlive = true;
  uint64_t nextKeepAlive = 0;
  std::vector<uint8_t> got;
  std::vector<bool> ends;
  UnitDevice::Sink sink = [this](uint8_t b, bool end) {
    got.push_back(b);
    ends.push_back(end);
  };
};

TEST(UnitDevice, AnswersOnlyTheExactAccessBlock) {
  Bench b;
  b.Send({0, 0, 0, 0, 0, protocol::kAccessPrefix, protocol::kAccessPrefix});
  for (uint8_t x : protocol::AccessBlock) b.Send({static_cast<uint8_t>(x ^ 1)});
  b.Run(100 * kMs);
  EXPECT_TRUE(b.Take().empty());
  b.Handshake();
  b.Run(100 * kMs);
  EXPECT_EQ(b.Take(), std::vector<uint8_t>{protocol::ReadyReply});
  // The program's timer tick may send its keep-alive in the pause after "##" or between two
  // bytes of the block; the block holds no 0x00, so it is no part of the request.
  b.Send({protocol::kAccessPrefix, protocol::kAccessPrefix, protocol::kKeepAlive});
  for (size_t i = 0; i < protocol::AccessBlock.size(); ++i) {
    b.Send({protocol::AccessBlock[i]});
    if (i == 4) b.Send({protocol::kKeepAlive});
  }
  b.Run(100 * kMs);
  EXPECT_EQ(b.Take(), std::vector<uint8_t>{protocol::ReadyReply});
}

TEST(UnitDevice, StatusReplyIsTwoBytesAndItsEchoIsNoCommand) {
  for (bool fault : {false, true}) {
    UnitSettings s;
    if (fault) s.fault = Fault::Status;
    Bench b(s);
    b.Handshake();
    b.Send({protocol::kStatusQuery});
    b.Run(10 * kMs);
    const std::vector<uint8_t> reply = b.Take();
    ASSERT_EQ(reply.size(), 3u);  // the ready reply, then the two status bytes
    const uint8_t status = reply[2];
    EXPECT_EQ((status & protocol::kStatusCannotMeasure) != 0, fault);
    // The echoed status (0x01 or 0x03 would read as a start or stop) is swallowed.
    b.Send({status});
    b.Run(200 * kMs);
    EXPECT_TRUE(b.Take().empty());
    EXPECT_FALSE(b.unit.streaming());
  }
}

TEST(UnitDevice, StreamsFortyEightFramesASecondUntilTheStopCommand) {
  Bench b;
  b.Handshake();
  b.Run(10 * kMs);
  b.Take();
  b.Send({protocol::kStartStreaming});
  b.Run(10 * kSecond);
  const std::vector<uint8_t> stream = b.Take();
  EXPECT_NEAR(static_cast<double>(b.unit.framesSent()), 480, 1);
  // Every frame: sync, pressure, pulse, six phono bytes; no data byte is a sync.
  ASSERT_GE(stream.size(), 9u * 479);
  for (size_t i = 0; i + 9 <= stream.size(); i += 9) {
    ASSERT_EQ(stream[i], protocol::kFrameSync) << i;
    for (size_t j = 1; j < 9; ++j) ASSERT_NE(stream[i + j], protocol::kFrameSync) << i + j;
  }
  b.Send({protocol::kStopStreaming, protocol::kStopSuffix});
  b.Run(100 * kMs);
  const uint64_t stopped = b.unit.framesSent();
  b.Run(2 * kSecond);
  EXPECT_EQ(b.unit.framesSent(), stopped);
  EXPECT_FALSE(b.unit.streaming());
}

// The first two seconds of each of `starts` measurements of one run.
std::vector<std::vector<uint8_t>> Streams(const UnitSettings& s, int starts) {
  Bench b(s);
  std::vector<std::vector<uint8_t>> out;
  for (int k = 0; k < starts; ++k) {
    b.Handshake();
    b.Run(10 * kMs);
    b.Take();
    b.Send({protocol::kStartStreaming});
    b.Run(2 * kSecond);
    out.push_back(b.Take());
    b.Send({protocol::kStopStreaming, protocol::kStopSuffix});
    b.Run(100 * kMs);
    b.Take();
  }
  return out;
}

TEST(UnitDevice, WithoutAGivenSeedEachMeasurementTakesTheNextSeed) {
  UnitSettings free;
  ChooseRunSeed(free, 41);
  const auto run = Streams(free, 3);
  EXPECT_NE(run[0], run[1]);
  EXPECT_NE(run[1], run[2]);
  // Measurement k of such a run is the first measurement of seed 41 + k.
  for (uint32_t k = 0; k < 3; ++k) {
    UnitSettings given;
    std::string error;
    ASSERT_TRUE(SetUnitSetting(given, "seed", std::to_string(41 + k), &error));
    ChooseRunSeed(given, 7);  // a given seed is kept
    EXPECT_EQ(Streams(given, 1)[0], run[k]) << k;
  }
  // Another run seed, another patient.
  UnitSettings other;
  ChooseRunSeed(other, 1041);
  EXPECT_NE(Streams(other, 1)[0], run[0]);
  // A given seed repeats every measurement of its runs, the first and the later ones alike.
  UnitSettings given;
  std::string error;
  ASSERT_TRUE(SetUnitSetting(given, "seed", "5", &error));
  ChooseRunSeed(given, 99);
  EXPECT_EQ(Streams(given, 2), Streams(given, 2));
}

TEST(UnitDevice, StopsStreamingWhenThePcFallsSilent) {
  Bench b;
  b.Handshake();
  b.Send({protocol::kStartStreaming});
  b.keepAlive = false;
  b.Run(UnitDevice::kSilenceStop + 100 * kMs);
  EXPECT_FALSE(b.unit.streaming());
  EXPECT_NEAR(static_cast<double>(b.unit.framesSent()), 3.0 * 48, 2);
  // A new session starts a new stream.
  b.keepAlive = true;
  b.Handshake();
  b.Send({protocol::kStartStreaming});
  b.Run(kSecond);
  EXPECT_TRUE(b.unit.streaming());
  EXPECT_EQ(b.unit.streams(), 2u);
}

TEST(UnitDevice, FaultsOnDemand) {
  UnitSettings silent;
  silent.fault = Fault::Timeout;
  Bench t(silent);
  t.Handshake();
  t.Send({protocol::kStatusQuery, protocol::kStartStreaming});
  t.Run(kSecond);
  EXPECT_TRUE(t.Take().empty());

  UnitSettings unplug;
  unplug.fault = Fault::Unplug;
  unplug.unplugAfter = 2;
  Bench u(unplug);
  u.Handshake();
  u.Send({protocol::kStartStreaming});
  u.Run(5 * kSecond);
  EXPECT_TRUE(u.unit.lineGone());
  EXPECT_NEAR(static_cast<double>(u.unit.framesSent()), 2.0 * 48, 2);

  UnitSettings noisy;
  noisy.fault = Fault::Garbage;
  Bench g(noisy);
  g.Handshake();
  g.Send({protocol::kStartStreaming});
  g.Run(10 * kSecond);
  const std::vector<uint8_t> stream = g.Take();
  size_t syncs = 0;
  for (uint8_t x : stream) syncs += x == protocol::kFrameSync;
  EXPECT_GT(syncs, g.unit.framesSent()) << "stray syncs between frames";
  EXPECT_GT(stream.size(), 9 * g.unit.framesSent() + 1);
}

TEST(UnitDevice, StressPaceSendsFramesBackToBack) {
  UnitSettings s;
  s.stress = true;
  Bench b(s);
  b.Handshake();
  b.Send({protocol::kStartStreaming});
  b.Run(10 * kMs);
  b.Take();
  b.unit.StressFill(b.now, 9000, b.sink);
  EXPECT_EQ(b.Take().size(), 9000u);
  EXPECT_EQ(b.unit.framesSent(), 1000u);
}

}  // namespace
}  // namespace tvx::unit
