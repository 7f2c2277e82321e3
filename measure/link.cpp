#include "measure/link.h"

#include <algorithm>

#include "core/protocol.h"
#include "platform/timing.h"
#include "screen/widgets.h"

namespace tvx {
namespace {

namespace timing = platform::timing;

constexpr int kAccessAttempts = 16;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kLowerQ = 'q';
constexpr uint8_t kPulseMidScale = 0x80;
// Ticks of the 18.2 Hz timer in one period (about 0.55 s): the label blinks and the stall rule
// counts once a period.
constexpr uint8_t kTicksPerPeriod = 10;

}  // namespace

// Waits until the line status shows a byte, for at most `micros`; the handlers keep running.
bool WaitForLineByte(Program& p, platform::SerialPort& port, uint64_t micros) {
  platform::Clock& clock = p.host.clock();
  const uint64_t end = clock.Micros() + micros;
  for (;;) {
    if (port.DataReady()) return true;
    const uint64_t now = clock.Micros();
    if (now >= end) return false;
    p.host.Delay(std::min<uint64_t>(end - now, timing::kAcquisitionPass));
  }
}

namespace {

// The byte the UART's data register would hold now. With the receive interrupt off it keeps only
// the newest byte, so frames of a unit still streaming from a zeroing or an abandoned measurement
// (neither sends the stop) are overwritten by the ready reply that comes after them. Our line
// buffers every byte: the older ones are dropped here, as the register would have lost them.
uint8_t NewestLineByte(platform::SerialPort& port) {
  uint8_t byte = port.ReadData();
  while (port.DataReady()) byte = port.ReadData();
  return byte;
}

}  // namespace

uint16_t MmHgToRawThreshold(uint16_t mmHg, uint8_t zeroOffset) {
  return static_cast<uint16_t>(mmHg * 5u / 6u + zeroOffset);
}

int LinkPortNumber(const Program& p) { return p.config.serialPortHigh == 2 ? 2 : 1; }

platform::SerialPort& LinkPort(Program& p) { return p.host.serial(LinkPortNumber(p)); }

void SendByte(Program& p, uint8_t byte) {
  LinkState& link = p.measure.link;
  platform::SerialPort& port = LinkPort(p);
  platform::Clock& clock = p.host.clock();
  link.sending = true;
  // A transmitter that never empties (a device that does not drain) must not hang the program.
  const uint64_t end = clock.Micros() + timing::kTransmitLimit;
  while (!port.TransmitterEmpty() && clock.Micros() < end) p.host.Delay(timing::kTransmitPoll);
  port.WriteData(byte);
  link.sending = false;
}

LinkResult OpenDeviceLink(Program& p) {
  LinkState& link = p.measure.link;
  platform::SerialPort& port = LinkPort(p);
  link.IdlePasses = 0;
  link.phase = kPumping;

  // 9,600 baud 8N1, DTR, RTS and OUT2 up, receive interrupt on. A port that cannot be opened is a
  // silent line: the handshake then times out.
  (void)port.Open();
  port.SetReceiveInterrupt(true);
  for (int i = 0; i < 6; ++i) (void)port.DataReady();
  for (int i = 0; i < 6; ++i) (void)port.ReadData();

  link.port = &port;
  p.host.InstallInterrupts(
      &port, [&p](uint8_t byte) { ReceiveHandler(p, byte); }, [&p]() { TickHandler(p); });

  port.SetReceiveInterrupt(false);
  link.recording = false;
  link.parser = FrameParse::Idle;

  for (int i = 0; i < 5; ++i) SendByte(p, protocol::kOpeningByte);
  p.host.Delay(4 * timing::kDelayUnit);

  for (;;) {
    SendByte(p, protocol::kAccessPrefix);
    SendByte(p, protocol::kAccessPrefix);
    p.host.Delay(2 * timing::kDelayUnit);
    for (uint8_t b : protocol::AccessBlock) SendByte(p, b);
    p.host.Delay(timing::kDelayUnit);
    if (WaitForLineByte(p, port, timing::kHandshakeReplyWait) &&
        NewestLineByte(port) == protocol::ReadyReply) {
      return LinkResult::Ok;
    }
    PollAbortKey(p);
    if (++link.IdlePasses >= kAccessAttempts) return LinkResult::TimedOut;
    if (link.AbortRequested) return LinkResult::Aborted;
  }
}

void CloseDeviceLink(Program& p) {
  LinkState& link = p.measure.link;
  link.recording = false;
  link.AbortRequested = false;
  LinkPort(p).SetReceiveInterrupt(false);
  p.host.RemoveInterrupts();
  link.port = nullptr;
}

void ReceiveHandler(Program& p, uint8_t byte) {
  LinkState& link = p.measure.link;
  MeasurementRecord& r = p.record;
  link.IdlePasses = 0;
  if (byte == protocol::kFrameSync) {
    link.parser = FrameParse::AwaitPressure;
    link.pulseDue = false;
    ++link.framesReceived;
    return;
  }
  switch (link.parser) {
    case FrameParse::AwaitPressure:
      link.livePressure = byte;
      link.parser = FrameParse::AwaitPulse;
      if (link.recording && r.SampleCount < MeasurementRecord::kSampleCapacity) {
        const uint16_t n = r.SampleCount;
        r.CuffPressure[n] = byte;
        // Should a sync cut this frame before its pulse byte, the pulse curve holds its last
        // value here rather than a sample of an earlier recording.
        r.PulseWave[n] = n > 0 ? r.PulseWave[n - 1] : kPulseMidScale;
        r.SampleCount = n + 1;
        link.pulseDue = true;
      }
      break;
    case FrameParse::AwaitPulse:
      link.parser = FrameParse::Idle;
      if (link.recording && link.pulseDue) r.PulseWave[r.SampleCount - 1] = byte;
      link.pulseDue = false;
      break;
    case FrameParse::Idle:
      if (link.recording) {
        link.phonoKeep = !link.phonoKeep;
        if (link.phonoKeep && r.PhonoCount < MeasurementRecord::kPhonoCapacity) {
          r.PhonoWave[r.PhonoCount] = byte;
          r.PhonoCount = r.PhonoCount + 1;
        }
      }
      break;
  }
}

void TickHandler(Program& p) {
  LinkState& link = p.measure.link;
  link.tickCount = static_cast<uint8_t>(link.tickCount + 1);
  if (link.tickCount < kTicksPerPeriod) return;
  link.StallPeriods = static_cast<uint8_t>(link.StallPeriods + 1);
  link.BlinkOn = !link.BlinkOn;
  if (link.RedrawPending) return;
  link.tickCount = 0;
  link.RedrawPending = true;
  // The keep-alive goes only on an idle line and never beside a byte the main line is sending.
  if (link.port != nullptr && !link.sending && link.port->TransmitterEmpty()) {
    link.port->WriteData(protocol::kKeepAlive);
  }
}

void PollAbortKey(Program& p) {
  const std::optional<platform::Key> key = p.host.PeekKey();
  if (!key) return;
  (void)p.host.TakeKey();
  if (key->code == kEsc || key->code == kLowerQ) p.measure.link.AbortRequested = true;
}

void BlinkPhaseLabel(Screen& s, LinkState& link) {
  if (!link.RedrawPending) return;
  link.RedrawPending = false;
  const int16_t y = static_cast<int16_t>(5 * s.RowUnit);
  if (link.BlinkOn) {
    DrawPanel(s, kPhaseBoxX, y, kPhaseBoxWidth, kPhaseBoxHeight);
    s.CurrentColour = 15;
    s.DrawFrame(kPhaseBoxX - 1, static_cast<int16_t>(y - 1), kPhaseBoxWidth + 2, kPhaseBoxHeight + 2);
    DrawText(s, PhaseLabels[std::min<size_t>(link.phase, PhaseLabels.size() - 1)], kPhaseBoxX + 1,
             static_cast<int16_t>(6 * s.RowUnit));
  } else {
    ClearArea(s, kPhaseBoxX, y, kPhaseBoxWidth, kPhaseBoxHeight);
  }
}

int16_t PressureColumnBase(const Screen& s) {
  return static_cast<int16_t>(4 * s.RowUnit + 110 * s.RowUnit / 4);
}

void UpdatePressureColumn(Screen& s, MeasureState& measure, uint8_t zeroOffset) {
  LinkState& link = measure.link;
  const uint8_t live = link.livePressure;
  const uint8_t last = link.lastShownPressure;
  link.falling = live < last;
  const uint8_t moved = link.falling ? static_cast<uint8_t>(last - live) : static_cast<uint8_t>(live - last);
  if (moved < 2) return;
  link.lastShownPressure = live;

  const uint8_t zero = zeroOffset;
  const uint16_t mmHg = RawToMmHg(std::max(live, zero), zero);
  // The product is taken in 32 bits: on VGA, 300 pixels times a pressure above 218 mmHg does not
  // fit 16.
  const uint16_t top = measure.ScaleTop;
  const uint16_t h =
      top == 0 ? 0 : static_cast<uint16_t>(static_cast<uint32_t>(mmHg) * measure.ScaleHeight / top);
  const uint16_t old = link.columnHeight;

  const int16_t base = PressureColumnBase(s);
  s.WriteMode = kXor;
  s.CurrentColour = 7;
  if (h > old) {
    s.FillBox(kColumnX, static_cast<int16_t>(base - h), kColumnWidth, static_cast<int16_t>(h - old));
  } else if (h < old) {
    s.FillBox(kColumnX, static_cast<int16_t>(base - old), kColumnWidth, static_cast<int16_t>(old - h));
  }
  s.WriteMode = kReplace;
  link.columnHeight = h;
  link.StallPeriods = 0;
}

}  // namespace tvx
