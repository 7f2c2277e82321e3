// The host and its front end: what a pause is for reaches the screen before the pause (the host
// hands the picture over first, so a message shown for a fixed time is seen for that time), and a
// window that is gone for good ends the program where it would ask the user.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/analysis.h"
#include "platform/timing.h"
#include "program/handlers.h"
#include "tests/analysis/synthetic_recording.h"
#include "tests/test_host.h"
#include "tests/test_user.h"
#include "users/storage.h"
#include "users/user_texts.h"

namespace tvx {
namespace {

// Keeps each picture it is given that differs from the one before, with the program's time.
class RecordingFrontend final : public platform::Frontend {
 public:
  struct Frame {
    uint64_t at;
    std::vector<uint8_t> pixels;
  };
  void Pump(std::deque<platform::Key>&) override {}
  void WaitForInput(uint64_t) override {}
  void Present(const platform::Framebuffer& fb, const platform::TextScreen&) override {
    std::vector<uint8_t> pixels(fb.pixels(), fb.pixels() + static_cast<size_t>(fb.width()) * fb.height());
    if (!frames.empty() && frames.back().pixels == pixels) return;
    frames.push_back({clock->Micros(), std::move(pixels)});
  }
  platform::Clock* clock = nullptr;
  std::vector<Frame> frames;
};

// The status strip of a save, 408 x 14 pixels at (190, 140).
std::vector<uint8_t> StatusStrip(const std::vector<uint8_t>& pixels, int width) {
  std::vector<uint8_t> strip;
  for (int y = 140; y < 154; ++y) {
    const auto row = pixels.begin() + y * width;
    strip.insert(strip.end(), row + 190, row + 190 + 408);
  }
  return strip;
}

TEST(HostFrontend, SavedMessageIsShownForTheWholePause) {
  // The strip as it reads "Salvataggio O.K.".
  testing::TestHost reference;
  Program shown(*reference.host);
  shown.screen.SetDisplayMode(kVga);
  shown.screen.PanelOrigin = Point{190, 40};
  ShowStatusLine(shown.screen, user_texts::kSaved);
  const platform::Framebuffer& ref = reference.host->screen();
  const std::vector<uint8_t> saved =
      StatusStrip(std::vector<uint8_t>(ref.pixels(), ref.pixels() + ref.width() * ref.height()), ref.width());

  testing::TestHostOptions o = testing::HostOptions("type S\n");
  o.frontend = [](platform::Clock&) { return std::make_unique<RecordingFrontend>(); };
  testing::ProgramRig rig(std::move(o));
  platform::Host& host = *rig.host;
  RecordingFrontend& frames = *static_cast<RecordingFrontend*>(rig.frontend);
  frames.clock = &host.clock();
  Program& p = rig.p();
  testing::AddSelectedUser(p, "Paziente Uno", "UNO1");
  testing::RecordingModel model;
  auto recording = testing::MakeRecording(model);
  ASSERT_EQ(AnalyseNewRecording(*recording), AnalysisOutcome::Ok);
  p.record = *recording;
  p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
  RunSave(p);
  ASSERT_EQ(p.StatusFlags & status::MeasurementUnsaved, 0) << "the save itself failed";
  const uint64_t saveEnded = host.clock().Micros();

  const auto shownAt = std::find_if(frames.frames.begin(), frames.frames.end(), [&](const auto& f) {
    return StatusStrip(f.pixels, host.screen().width()) == saved;
  });
  ASSERT_NE(shownAt, frames.frames.end()) << "no picture with \"Salvataggio O.K.\" reached the front end";
  EXPECT_GE(saveEnded - shownAt->at, platform::timing::kSavePause)
      << "the message reached the front end only " << (saveEnded - shownAt->at) / 1000
      << " ms before it went";
}

// A window the display server destroyed can take no answer: where the program would clear the
// close to ask about an unsaved measurement, it ends instead.
TEST(HostFrontend, LostWindowEndsTheProgramWhereItWouldAsk) {
  class LostFrontend final : public platform::Frontend {
   public:
    void Pump(std::deque<platform::Key>&) override {}
    void WaitForInput(uint64_t) override {}
    void Present(const platform::Framebuffer&, const platform::TextScreen&) override {}
    bool CloseRequested() const override { return true; }
    bool Lost() const override { return lost; }
    bool lost = false;
  };
  for (const bool lost : {false, true}) {
    testing::TestFolder folder;
    std::ostringstream out;
    std::ostringstream events;
    platform::HostParts parts = testing::HeadlessParts(folder, "", out, events);
    parts.script.reset();  // keys from the window only
    parts.headless = false;
    auto frontend = std::make_unique<LostFrontend>();
    frontend->lost = lost;
    parts.frontend = std::move(frontend);
    platform::Host host(std::move(parts));
    EXPECT_EQ(host.WaitKey(), (platform::Key{0x1B, platform::scan::kEsc})) << "a closed window answers Esc";
    int status = -1;
    try {
      host.ClearCloseRequest();
    } catch (const platform::HostExit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, lost ? platform::kLostWindowStatus : -1) << (lost ? "lost" : "closed");
  }
}

}  // namespace
}  // namespace tvx
