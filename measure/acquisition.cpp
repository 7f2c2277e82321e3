#include "measure/acquisition.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/protocol.h"
#include "measure/line_trouble.h"
#include "measure/link.h"
#include "platform/timing.h"
#include "screen/widgets.h"

namespace tvx {
namespace {

namespace timing = platform::timing;

constexpr uint16_t kTimeOutPasses = 12287;
constexpr uint8_t kStallLimit = 100;
constexpr uint16_t kPumpMargin = 25;
// The largest pressure byte. With RangeUpper 270 and a zero offset of 6 or more, upper + 25
// passes it and phase 1 could end only by the stall rule; the target is capped here so the
// user is told to stop pumping at the top of what the unit can show.
constexpr uint16_t kLargestPressure = 254;
constexpr int kAirReleasePauses = 30;
// The zeroing. A first reading of kZeroLookedForBelow or more is a cuff not yet empty: no zero is
// looked for. The reading has settled when it moved by no more than kZeroSteadiness while
// IdlePasses went past kZeroSteadyPasses; only a zero below kZeroAccepted is taken.
constexpr uint8_t kZeroLookedForBelow = 15;
constexpr uint8_t kZeroSteadiness = 1;
constexpr uint16_t kZeroSteadyPasses = 4;
constexpr uint8_t kZeroAccepted = 8;
constexpr uint8_t kBell = 7;

constexpr TextBlock kTimeOutMessage{
    35, 3,
    "ERRORE! Time out (Dovuto alle  &batterie o alla porta seriale) &Premete un tasto per proseguire&"};

enum class Pass : uint8_t { Continue, TimedOut, Aborted };

// One pass of a phase loop waits up to a millisecond for the unit; the handlers run meanwhile.
void WaitPass(Program& p) { p.host.Delay(timing::kAcquisitionPass); }

Pass PassChecks(Program& p) {
  LinkState& link = p.measure.link;
  BlinkPhaseLabel(p.screen, p.measure.link);
  PollAbortKey(p);
  link.IdlePasses = static_cast<uint16_t>(link.IdlePasses + 1);
  if (link.IdlePasses >= kTimeOutPasses) return Pass::TimedOut;
  if (link.AbortRequested) return Pass::Aborted;
  if (link.StallPeriods > kStallLimit) return Pass::Aborted;
  return Pass::Continue;
}

AcquisitionOutcome AbortPath(Program& p, bool curvesTouched) {
  p.StatusFlags |= status::AcquisitionFailed;
  // The curves are partly new: they must not pass for the analysed measurement any more.
  if (curvesTouched)
    p.StatusFlags &= static_cast<uint8_t>(~(status::MeasurementValid | status::MeasurementUnsaved));
  CloseDeviceLink(p);
  return AcquisitionOutcome::Aborted;
}

AcquisitionOutcome TimeOutPath(Program& p, bool curvesTouched) {
  p.screen.PanelOrigin = kMessageOrigin;
  ShowMessageBox(p.screen, kTimeOutMessage, 3, 35);
  // The message blames the batteries or the port. When the port's device is the trouble, the box
  // under it says what to mend, and goes with the same key.
  const std::string reason = LineTroubleText(LinkPort(p).Trouble(), LinkPortNumber(p));
  std::optional<OverlayBox> reasonBox;
  if (!reason.empty())
    reasonBox.emplace(p.screen, kLineTroubleOrigin, TextBlock{kLineTroubleWidth, 2, reason});
  (void)p.host.WaitKey();
  reasonBox.reset();
  AbortPath(p, curvesTouched);
  return AcquisitionOutcome::TimedOut;
}

AcquisitionOutcome LeavePhase(Program& p, Pass pass, bool curvesTouched) {
  return pass == Pass::TimedOut ? TimeOutPath(p, curvesTouched) : AbortPath(p, curvesTouched);
}

AcquisitionOutcome LeaveLink(Program& p, LinkResult r) {
  return r == LinkResult::TimedOut ? TimeOutPath(p, false) : AbortPath(p, false);
}

}  // namespace

AcquisitionOutcome RunAcquisition(Program& p) {
  Screen& s = p.screen;
  LinkState& link = p.measure.link;
  MeasurementRecord& r = p.record;

  const int16_t boxY = static_cast<int16_t>(5 * s.RowUnit);
  DrawPanel(s, kPhaseBoxX, boxY, kPhaseBoxWidth, kPhaseBoxHeight);
  s.DrawFrame(kPhaseBoxX - 1, static_cast<int16_t>(boxY - 1), kPhaseBoxWidth + 2, kPhaseBoxHeight + 2);

  const uint16_t upper = MmHgToRawThreshold(p.measure.RangeUpper, r.ZeroOffset);
  const uint16_t lower = MmHgToRawThreshold(p.measure.RangeLower, r.ZeroOffset);
  const uint16_t pumpTarget =
      std::min<uint16_t>(static_cast<uint16_t>(upper + kPumpMargin), kLargestPressure);

  platform::SerialPort& port = LinkPort(p);
  port.NotePressureRange(p.measure.RangeUpper, p.measure.RangeLower);
  const LinkResult opened = OpenDeviceLink(p);
  if (opened != LinkResult::Ok) return LeaveLink(p, opened);

  // The status query. A unit that does not answer is taken as one without a status; one whose
  // answer stops after the first byte is treated as gone.
  SendByte(p, protocol::kStatusQuery);
  if (WaitForLineByte(p, port, timing::kStatusReplyWait)) {
    (void)port.ReadData();
    if (!WaitForLineByte(p, port, timing::kSecondStatusByteWait)) return TimeOutPath(p, false);
    const uint8_t unitStatus = port.ReadData();
    SendByte(p, unitStatus);
    if ((unitStatus & protocol::kStatusCannotMeasure) != 0) return TimeOutPath(p, false);
  }

  port.SetReceiveInterrupt(true);
  link.columnHeight = 0;
  link.lastShownPressure = 0;
  link.livePressure = 0;
  link.StallPeriods = 0;

  SendByte(p, protocol::kStartStreaming);
  p.host.Delay(3 * timing::kDelayUnit);

  // Phase 1: pumping.
  for (;;) {
    WaitPass(p);
    UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
    if (link.livePressure >= pumpTarget) break;
    if (const Pass pass = PassChecks(p); pass != Pass::Continue) return LeavePhase(p, pass, false);
  }

  // Phase 2: stop pumping, wait for the pressure to come down to the range.
  p.host.WriteChar(kBell);
  link.phase = kStopPumping;
  for (;;) {
    WaitPass(p);
    UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
    if (link.livePressure <= upper) break;
    if (const Pass pass = PassChecks(p); pass != Pass::Continue) return LeavePhase(p, pass, false);
  }

  // Phase 3: recording.
  link.phase = kRecording;
  r.SampleCount = 0;
  r.PhonoCount = 0;
  link.recording = true;
  for (;;) {
    WaitPass(p);
    if (r.PhonoCount >= MeasurementRecord::kPhonoCapacity ||
        r.SampleCount >= MeasurementRecord::kSampleCapacity) {
      break;
    }
    UpdatePressureColumn(p.screen, p.measure, p.record.ZeroOffset);
    if (link.livePressure <= lower) break;
    if (const Pass pass = PassChecks(p); pass != Pass::Continue) return LeavePhase(p, pass, true);
  }

  // End of the recording.
  SendByte(p, protocol::kStopStreaming);
  SendByte(p, protocol::kStopSuffix);
  port.SetReceiveInterrupt(false);
  for (int i = 0; i < 3; ++i) p.host.WriteChar(kBell);
  p.StatusFlags &= static_cast<uint8_t>(~status::AcquisitionFailed);
  link.phase = kReleaseAir;

  // Air release: the label blinks while the user opens the valve.
  for (int i = 0; i < kAirReleasePauses; ++i) {
    p.host.Delay(timing::kAirReleasePause);
    BlinkPhaseLabel(p.screen, p.measure.link);
  }
  CloseDeviceLink(p);
  return AcquisitionOutcome::Recorded;
}

AcquisitionOutcome CaptureZero(Program& p) {
  LinkState& link = p.measure.link;
  const LinkResult opened = OpenDeviceLink(p);
  if (opened != LinkResult::Ok) return LeaveLink(p, opened);

  platform::SerialPort& port = LinkPort(p);
  port.SetReceiveInterrupt(true);
  link.livePressure = 0;
  const uint32_t framesBefore = link.framesReceived;
  SendByte(p, protocol::kStartStreaming);
  p.host.Delay(5 * timing::kDelayUnit);

  uint8_t z = link.livePressure;
  bool settled = false;
  if (z < kZeroLookedForBelow) {
    for (;;) {
      WaitPass(p);
      const uint8_t live = link.livePressure;
      const uint8_t moved = live > z ? static_cast<uint8_t>(live - z) : static_cast<uint8_t>(z - live);
      if (moved > kZeroSteadiness) break;  // still moving: the old value stays
      z = live;
      if (!link.BlinkOn) {
        link.IdlePasses = static_cast<uint16_t>(link.IdlePasses + 1);
        if (link.IdlePasses > kZeroSteadyPasses) {
          settled = true;
          break;
        }
      }
      PollAbortKey(p);
      if (link.AbortRequested) {
        settled = true;
        break;
      }
    }
  }
  // The live pressure starts at 0 here; without a frame since the start command, that 0 is the
  // program's own and no reading of the unit, so it is not taken.
  const bool heard = link.framesReceived != framesBefore;
  if (settled && heard && z < kZeroAccepted) p.record.ZeroOffset = z;

  p.StatusFlags &= static_cast<uint8_t>(~status::AcquisitionFailed);
  CloseDeviceLink(p);
  return AcquisitionOutcome::Recorded;
}

}  // namespace tvx
