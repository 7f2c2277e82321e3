#include "platform/host.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/png_writer.h"
#include "platform/timing.h"

namespace tvx::platform {

// Out of line, as the header is part of the interface the program's code sees.
void NullFrontend::WaitForInput(uint64_t micros) {
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

namespace {

// A pause wakes this often to let a picture that came too soon after the last one go out.
constexpr uint64_t kPauseSlice = 10 * timing::kMillisecond;
// An idle wait with no interrupt handler to serve and no script to step: only a key (which ends
// the wait at once) or the clock's next minute can change the screen, so the program need not
// wake fifty times a second to look.
constexpr uint64_t kQuietIdlePoll = 100 * timing::kMillisecond;

}  // namespace

Host::Host(HostParts parts)
    : clock_(std::move(parts.clock)),
      frontend_(parts.frontend ? std::move(parts.frontend) : std::make_unique<NullFrontend>()),
      files_(std::move(parts.files)),
      printer_(std::move(parts.printer)),
      com1_(parts.com1 ? std::move(parts.com1) : std::make_unique<SilentSerialPort>()),
      com2_(parts.com2 ? std::move(parts.com2) : std::make_unique<SilentSerialPort>()),
      script_(std::move(parts.script)),
      headless_(parts.headless),
      out_(parts.out ? parts.out : &std::cout),
      events_(parts.events ? parts.events : &std::cerr) {
  if (!clock_) clock_ = std::make_unique<RealClock>();
}

Host::~Host() = default;

SerialPort& Host::serial(int number) { return number == 2 ? *com2_ : *com1_; }

void Host::Event(const std::string& line) {
  if (headless_) *events_ << line << std::endl;
}

void Host::Present() {
  frontend_->Present(screen_, text_);
  if (frontend_->TakeSnapshotRequest()) {
    const DateTime t = clock_->Now();
    char name[64];
    // The text screen is saved as text while no graphics mode is set.
    std::snprintf(name, sizeof name, "tensiovex-%04d%02d%02d-%02d%02d%02d.%s", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, screen_.active() ? "png" : "txt");
    Snapshot(name);
  }
}

void Host::Service() {
  if (inService_) return;
  inService_ = true;
  const uint64_t now = clock_->Micros();
  com1_->Advance(now);
  com2_->Advance(now);
  if (irqPort_ != nullptr) {
    if (onByte_ && irqPort_->ReceiveInterruptEnabled()) {
      while (irqPort_->DataReady()) onByte_(irqPort_->ReadData());
    }
    while (onTick_ && nextTick_ <= now) {
      nextTick_ += timing::kTick;
      onTick_();
    }
  }
  inService_ = false;
}

void Host::InstallInterrupts(SerialPort* port, std::function<void(uint8_t)> onByte,
                             std::function<void()> onTick) {
  irqPort_ = port;
  onByte_ = std::move(onByte);
  onTick_ = std::move(onTick);
  nextTick_ = clock_->Micros() + timing::kTick;
}

void Host::RemoveInterrupts() {
  irqPort_ = nullptr;
  onByte_ = nullptr;
  onTick_ = nullptr;
}

void Host::AdvanceVirtual(uint64_t micros) {
  // Virtual time moves in steps no longer than a millisecond, so bytes and ticks arrive in the
  // order and spacing they would have in real time.
  while (micros > 0) {
    const uint64_t step = micros < timing::kMillisecond ? micros : timing::kMillisecond;
    clock_->Sleep(step);
    micros -= step;
    Service();
  }
}

void Host::Delay(uint64_t micros) {
  // A pause is there for what was just drawn ("Salvataggio O.K.", "Azzeramento completo"), so the
  // picture goes out before it, not after.
  Present();
  EndIfSignalled();
  if (clock_->IsVirtual()) {
    AdvanceVirtual(micros);
    return;
  }
  const uint64_t end = clock_->Micros() + micros;
  for (;;) {
    Service();
    const uint64_t now = clock_->Micros();
    if (now >= end) break;
    const uint64_t left = end - now;
    if (irqPort_ != nullptr) {
      irqPort_->WaitReadable(left < timing::kMillisecond ? left : timing::kMillisecond);
    } else {
      clock_->Sleep(left < kPauseSlice ? left : kPauseSlice);
    }
    // A picture the front end held back (it shows at most one a frame) goes out during the pause.
    Present();
  }
}

void Host::Starved(bool blocking) {
  (void)blocking;
  if (waitUntil_) {
    if (clock_->Micros() < *waitUntil_) return;
    waitUntil_.reset();
  }
  if (!script_) {
    if (headless_) {
      Event("script ended while the program waits for a key");
      Exit(2);
    }
    return;
  }
  if (script_->done()) {
    Event("script ended while the program waits for a key");
    Exit(2);
  }
  const ScriptStep& step = script_->Next();
  switch (step.kind) {
    case ScriptStep::Kind::Keys:
      for (const Key& k : step.keys) keys_.push_back(k);
      break;
    case ScriptStep::Kind::Wait:
      waitUntil_ = clock_->Micros() + step.millis * timing::kMillisecond;
      break;
    case ScriptStep::Kind::Snap:
      Snapshot(step.file);
      break;
  }
}

void Host::EndIfSignalled() {
  if (frontend_->Signalled()) Exit(kSignalledStatus);
}

std::optional<Key> Host::PeekKey() {
  EndIfSignalled();
  Service();
  frontend_->Pump(keys_);
  if (keys_.empty()) {
    Present();
    Starved(false);
    if (keys_.empty() && clock_->IsVirtual() && waitUntil_) {
      // A loop that polls without pausing still lets virtual time pass.
      const uint64_t now = clock_->Micros();
      if (now == lastEmptyPeek_) AdvanceVirtual(timing::kMillisecond);
      lastEmptyPeek_ = clock_->Micros();
    }
  }
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

Key Host::TakeKey() {
  if (keys_.empty()) return WaitKey();
  const Key k = keys_.front();
  keys_.pop_front();
  return k;
}

Key Host::WaitKey() {
  for (;;) {
    EndIfSignalled();
    Service();
    frontend_->Pump(keys_);
    if (!keys_.empty()) break;
    Present();
    Starved(true);
    if (!keys_.empty()) break;
    if (clock_->IsVirtual()) {
      if (waitUntil_) {
        const uint64_t now = clock_->Micros();
        AdvanceVirtual(*waitUntil_ > now ? *waitUntil_ - now : 0);
      }
    } else {
      frontend_->WaitForInput(IdlePoll());
    }
    if (frontend_->CloseRequested()) break;
  }
  // A closed window answers every wait with ESC: each dialog cancels or moves on, and the program
  // unwinds to the main menu, which ends it (asking first about an unsaved measurement).
  if (keys_.empty()) return Key{0x1B, scan::kEsc};
  const Key k = keys_.front();
  keys_.pop_front();
  return k;
}

void Host::IdleWait() {
  EndIfSignalled();
  if (!keys_.empty()) return;
  if (clock_->IsVirtual()) {
    if (waitUntil_) {
      const uint64_t now = clock_->Micros();
      const uint64_t left = *waitUntil_ > now ? *waitUntil_ - now : 0;
      AdvanceVirtual(left < timing::kIdlePoll ? left : timing::kIdlePoll);
      lastEmptyPeek_ = UINT64_MAX;
    }
    return;
  }
  Present();
  frontend_->WaitForInput(IdlePoll());
}

uint64_t Host::IdlePoll() const {
  return irqPort_ == nullptr && !script_ ? kQuietIdlePoll : timing::kIdlePoll;
}

void Host::PushKey(Key key) { keys_.push_back(key); }

void Host::FlushKeys() {
  frontend_->Pump(keys_);
  keys_.clear();
}

void Host::WriteDollarText(std::string_view text) {
  for (char c : text) {
    if (c == '$') break;
    WriteChar(static_cast<uint8_t>(c));
  }
  out_->flush();
}

void Host::WriteChar(uint8_t ch) {
  if (ch == 0x07) {
    Beep();
    return;
  }
  text_.Teletype(ch, 0x07);
  if (headless_) {
    if (ch != 0x0D) {
      std::string s;
      AppendUtf8(s, ch == 0x0A ? U'\n' : Cp437ToUnicode(ch));
      *out_ << s;
    }
  }
}

void Host::Beep() {
  ++beeps_;
  Event("beep");
  frontend_->Beep();
}

bool Host::Snapshot(const std::string& hostPath) {
  bool ok = false;
  if (hostPath.size() >= 4 && hostPath.compare(hostPath.size() - 4, 4, ".txt") == 0) {
    std::ofstream f(hostPath, std::ios::binary);
    f << text_.ToUtf8();
    ok = static_cast<bool>(f);
  } else {
    ok = WritePng(screen_, hostPath);
  }
  Event(ok ? "snap " + hostPath : "snap " + hostPath + " failed");
  return ok;
}

bool Host::closeRequested() const { return frontend_->CloseRequested(); }

void Host::ClearCloseRequest() {
  // The program answers a close by asking first (an unsaved measurement). A window the display
  // server destroyed can show no question and bring no answer, so the program ends here, between
  // two of its steps, as when the terminal of a text-mode program goes away.
  if (frontend_->Lost()) Exit(kLostWindowStatus);
  frontend_->ClearCloseRequest();
}

void Host::Exit(int status) { throw HostExit{status}; }

void Host::ReportExit(int status) {
  out_->flush();
  Event("exit " + std::to_string(status));
}

}  // namespace tvx::platform
