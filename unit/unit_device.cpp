#include "unit/unit_device.h"

#include <algorithm>

#include "core/protocol.h"

namespace tvx::unit {
namespace {

constexpr uint64_t kReplyLatency = 500;         // the unit's own reaction to a command
constexpr uint64_t kFirstFrameLatency = 5'000;  // from the start command to the first frame
constexpr int kUnknownRangePeak = 220;
constexpr int kAboveRangeTop = 40;
// A keep-alive inside the access request is skipped, which needs a block without that byte.
static_assert(std::find(protocol::AccessBlock.begin(), protocol::AccessBlock.end(), protocol::kKeepAlive) ==
              protocol::AccessBlock.end());

}  // namespace

UnitDevice::UnitDevice(const UnitSettings& s) : s_(s), noise_(0xBADC0FFEEull ^ s.seed) {}

void UnitDevice::NoteRange(uint16_t upperMmHg, uint16_t) { rangeUpper_ = upperMmHg; }

int UnitDevice::peakFor() const {
  if (s_.peak > 0) return s_.peak;
  if (rangeUpper_) return *rangeUpper_ + kAboveRangeTop;
  return kUnknownRangePeak;
}

void UnitDevice::Queue(uint8_t byte, uint64_t at, bool endsFrame) {
  queue_.push_back(Out{byte, at, endsFrame});
}

void UnitDevice::QueueFrame(uint64_t at) {
  const UnitFrame f = model_->Next();
  Queue(protocol::kFrameSync, at);
  Queue(f.pressure, at);
  Queue(f.pulse, at);
  for (size_t j = 0; j < f.phono.size(); ++j) Queue(f.phono[j], at, j + 1 == f.phono.size());
  if (s_.fault == Fault::Garbage && noise_.Uniform() < 0.15) {
    // Line noise: a few random bytes, now and then a sync among them.
    const int n = 1 + static_cast<int>(noise_.Next() % 4);
    for (int i = 0; i < n; ++i) {
      const bool sync = noise_.Uniform() < 0.3;
      Queue(sync ? protocol::kFrameSync : static_cast<uint8_t>(noise_.Next()), at);
    }
  }
}

void UnitDevice::StartStream(uint64_t now) {
  if (streaming_) return;
  streaming_ = true;
  streamStart_ = now + kFirstFrameLatency;
  frameNo_ = 0;
  if (s_.nextSeedEachStart) {
    UnitSettings next = s_;
    next.seed = s_.seed + streams_;  // wraps round, as any seed may
    model_.emplace(next, 0, peakFor());
  } else {
    model_.emplace(s_, streams_, peakFor());
  }
  ++streams_;
  if (s_.fault == Fault::Unplug && !unplugAt_) {
    unplugAt_ = now + static_cast<uint64_t>(s_.unplugAfter * 1e6);
  }
}

void UnitDevice::Receive(uint8_t byte, uint64_t now) {
  if (gone_ || s_.fault == Fault::Timeout) return;
  lastHeard_ = now;
  switch (rx_) {
    case Rx::StatusEcho:
      // The program sends the status back, perhaps after a keep-alive from its timer tick.
      if (byte == protocol::kKeepAlive) return;
      rx_ = Rx::Idle;
      if (byte == statusSent_) return;
      break;
    case Rx::AccessPrefix:
      rx_ = Rx::Idle;
      if (byte == protocol::kAccessPrefix) {
        rx_ = Rx::AccessBlock;
        accessIndex_ = 0;
        accessMatch_ = true;
        return;
      }
      break;
    case Rx::AccessBlock:
      // The program's timer may put its keep-alive into the pause after "##"; the block holds no
      // 0x00, so a keep-alive here is no part of the request.
      if (byte == protocol::kKeepAlive) return;
      accessMatch_ = accessMatch_ && byte == protocol::AccessBlock[accessIndex_];
      if (++accessIndex_ == protocol::AccessBlock.size()) {
        rx_ = Rx::Idle;
        if (accessMatch_) {
          // A new session: whatever was streaming stops, and the unit says it is ready.
          streaming_ = false;
          Queue(protocol::ReadyReply, now + kReplyLatency);
        }
      }
      return;
    case Rx::Stop:
      rx_ = Rx::Idle;
      if (byte == protocol::kStopSuffix) {
        streaming_ = false;
        return;
      }
      break;
    case Rx::Idle:
      break;
  }
  Command(byte, now);
}

void UnitDevice::Command(uint8_t byte, uint64_t now) {
  switch (byte) {
    case protocol::kAccessPrefix:
      rx_ = Rx::AccessPrefix;
      break;
    case protocol::kStatusQuery:
      statusSent_ = protocol::kStatusReady | (s_.fault == Fault::Status ? protocol::kStatusCannotMeasure : 0);
      Queue(protocol::kStatusQuery, now + kReplyLatency);
      Queue(statusSent_, now + kReplyLatency);
      rx_ = Rx::StatusEcho;
      break;
    case protocol::kStartStreaming:
      StartStream(now);
      break;
    case protocol::kStopStreaming:
      rx_ = Rx::Stop;
      break;
    default:  // the keep-alive, and anything the unit does not know
      break;
  }
}

uint64_t UnitDevice::FrameDue() const {
  return streamStart_ + frameNo_ * 1'000'000 / protocol::kFramesPerSecond;
}

void UnitDevice::Emit(const Out& o, const Sink& sink) {
  if (o.endsFrame) ++framesSent_;
  sink(o.byte, o.endsFrame);
}

void UnitDevice::Transmit(uint64_t now, const Sink& sink) {
  if (gone_) return;
  const uint64_t until = unplugAt_ ? std::min(now, *unplugAt_) : now;
  if (streaming_ && !s_.stress) {
    const uint64_t silentFrom = lastHeard_ + kSilenceStop;
    while (streaming_ && FrameDue() <= until && FrameDue() <= silentFrom) {
      QueueFrame(FrameDue());
      ++frameNo_;
    }
    if (until > silentFrom) streaming_ = false;
  }
  while (!queue_.empty()) {
    const uint64_t start = std::max(txFree_, queue_.front().readyAt);
    if (start + protocol::kByteMicros > until) break;
    txFree_ = start + protocol::kByteMicros;
    const Out o = queue_.front();
    queue_.pop_front();
    Emit(o, sink);
  }
  if (unplugAt_ && now >= *unplugAt_) {
    gone_ = true;
    streaming_ = false;
    queue_.clear();
  }
}

void UnitDevice::StressFill(uint64_t now, size_t maxBytes, const Sink& sink) {
  if (gone_) return;
  if (streaming_ && now > lastHeard_ + kSilenceStop) streaming_ = false;
  size_t sent = 0;
  while (sent < maxBytes) {
    if (queue_.empty()) {
      if (!streaming_) break;
      QueueFrame(0);
      ++frameNo_;
    }
    Emit(queue_.front(), sink);
    queue_.pop_front();
    ++sent;
  }
}

uint64_t UnitDevice::NextEventTime() const {
  if (gone_) return UINT64_MAX;
  uint64_t t = UINT64_MAX;
  if (!queue_.empty()) t = std::max(txFree_, queue_.front().readyAt) + protocol::kByteMicros;
  if (streaming_ && !s_.stress) t = std::min(t, FrameDue());
  if (unplugAt_) t = std::min(t, *unplugAt_);
  return t;
}

}  // namespace tvx::unit
