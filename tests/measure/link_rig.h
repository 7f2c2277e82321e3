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
    }
    lastPump_ = now;
  }
  void WaitForInput(uint64_t micros) override { clock_.Sleep(micros < 1000 ? micros : 1000); }
  void Present(const platform::Framebuffer&, const platform::TextScreen&) override {}

  std::vector<uint64_t> waits;  // program times of the blocking key waits answered

 private:
  struct Timed {
    platform::Key key;
    uint64_t at;
  };
  platform::Clock& clock_;
  std::deque<Timed> timed_;
  std::optional<uint64_t> lastPump_;
};

class LinkRig {
 public:
  // The in-process simulated unit with these settings on COM1, virtual time.
  explicit LinkRig(const unit::UnitSettings& s = {}) {
    auto clock = std::make_unique<platform::VirtualClock>(platform::DateTime{1991, 3, 5, 10, 0, 0});
    auto sim = std::make_unique<unit::SimulatedUnitPort>(s, *clock);
    this->sim = sim.get();
    Build(std::move(clock), std::move(sim));
  }
  // Any port on COM1; `makePort` receives the rig's clock.
  template <typename MakePort>
  LinkRig(std::unique_ptr<platform::Clock> clock, MakePort makePort) {
    auto port = makePort(*clock);
    Build(std::move(clock), std::move(port));
  }

  Program& p() { return *program; }
  uint64_t now() { return host->clock().Micros(); }
  static constexpr uint64_t kSecond = 1'000'000;

  TestFolder folder;
  unit::SimulatedUnitPort* sim = nullptr;
  LinkKeyboard* keys = nullptr;
  std::unique_ptr<platform::Host> host;
  std::unique_ptr<Program> program;

 private:
  void Build(std::unique_ptr<platform::Clock> clock, std::unique_ptr<platform::SerialPort> port) {
    platform::HostParts parts;
    auto keyboard = std::make_unique<LinkKeyboard>(*clock);
    keys = keyboard.get();
    parts.clock = std::move(clock);
    parts.frontend = std::move(keyboard);
    parts.files = std::make_unique<platform::FileSystem>(folder.str());
    parts.com1 = std::move(port);
    parts.out = &out_;
    parts.events = &events_;
    host = std::make_unique<platform::Host>(std::move(parts));
    program = std::make_unique<Program>(*host);
    program->screen.SetDisplayMode(kVga);
    program->measure.ScaleTop = 250;
    program->measure.ScaleHeight = 300;
  }
  std::ostringstream out_;
  std::ostringstream events_;
};

}  // namespace tvx::testing
