#pragma once
// A program on a headless host whose COM1 is a given port (the simulated unit by default), with a
// keyboard that answers every blocking key wait with Enter and can press keys at set times.
#include <deque>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/host.h"
#include "program/program.h"
#include "tests/test_host.h"
#include "unit/simulated_port.h"

namespace tvx::testing {

// Keys for the link tests: `press` delivers a key once program time reaches `at`; a blocking
// wait (the program polls twice at the same instant) gets Enter and is noted.
class LinkKeyboard final : public platform::Frontend {
 public:
  explicit LinkKeyboard(platform::Clock& clock) : clock_(clock) {}
  void Press(platform::Key key, uint64_t atMicros) { timed_.push_back({key, atMicros}); }

  void Pump(std::deque<platform::Key>& keys) override {
    const uint64_t now = clock_.Micros();
    if (!timed_.empty() && now >= timed_.front().at) {
      keys.push_back(timed_.front().key);
      timed_.pop_front();
    } else if (lastPump_ && *lastPump_ == now && keys.empty()) {
      keys.push_back(platform::Key{13, platform::scan::kEnter});
      waits.push_back(now);
      if (shown_ != nullptr) screensAtWaits.push_back(*shown_);
    }
    lastPump_ = now;
  }
  void WaitForInput(uint64_t micros) override { clock_.Sleep(micros < 1000 ? micros : 1000); }
  // A blocking wait presents the screen before it asks for a key.
  void Present(const platform::Framebuffer& fb, const platform::TextScreen&) override { shown_ = &fb; }

  std::vector<uint64_t> waits;                        // program times of the blocking key waits answered
  std::vector<platform::Framebuffer> screensAtWaits;  // what each of those waits showed

 private:
  struct Timed {
    platform::Key key;
    uint64_t at;
  };
  platform::Clock& clock_;
  std::deque<Timed> timed_;
  std::optional<uint64_t> lastPump_;
  const platform::Framebuffer* shown_ = nullptr;
};

// The common program rig without a script: COM1 is the given port and LinkKeyboard the keys.
class LinkRig : public ProgramRig {
 public:
  // The in-process simulated unit with these settings on COM1, virtual time.
  explicit LinkRig(const unit::UnitSettings& s = {})
      : LinkRig(nullptr,
                [s](platform::Clock& clock) { return std::make_unique<unit::SimulatedUnitPort>(s, clock); }) {
    sim = static_cast<unit::SimulatedUnitPort*>(&host->serial(1));
  }
  // Any port on COM1; `makePort` receives the rig's clock (a virtual clock at the usual start
  // when `clock` is none).
  template <typename MakePort>
  LinkRig(std::unique_ptr<platform::Clock> clock, MakePort makePort)
      : ProgramRig(Options(std::move(clock), PortMaker(std::move(makePort)))),
        keys(static_cast<LinkKeyboard*>(frontend)) {
    program->measure.ScaleTop = 250;
    program->measure.ScaleHeight = 300;
  }

  uint64_t now() { return host->clock().Micros(); }
  static constexpr uint64_t kSecond = 1'000'000;

  unit::SimulatedUnitPort* sim = nullptr;
  LinkKeyboard* keys;

 private:
  static TestHostOptions Options(std::unique_ptr<platform::Clock> clock, PortMaker com1) {
    TestHostOptions o;
    o.scripted = false;
    o.clock = std::move(clock);
    o.com1 = std::move(com1);
    o.frontend = [](platform::Clock& c) { return std::make_unique<LinkKeyboard>(c); };
    return o;
  }
};

}  // namespace tvx::testing
