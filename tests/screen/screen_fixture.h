#pragma once
// A headless screen in a chosen display mode, with helpers to look at its pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "screen/screen.h"
#include "tests/test_host.h"

namespace tvx::testing {

class ScreenTest : public ::testing::Test {
 protected:
  // Builds a fresh host (with a script of keys) and a screen in `mode`.
  void Start(uint8_t mode, const std::string& script = "",
             platform::DateTime start = {1991, 3, 5, 10, 0, 0}) {
    screen.reset();
    TestHostOptions o;
    o.script = script;
    o.start = start;
    host = std::make_unique<TestHost>(std::move(o));
    screen = std::make_unique<Screen>(*host->host);
    screen->SetDisplayMode(mode);
  }
  void SetUp() override { Start(kVga); }

  Screen& s() { return *screen; }
  platform::Framebuffer& fb() { return screen->framebuffer(); }
  uint8_t At(int x, int y) { return fb().at(x, y); }
  void Paint(uint8_t colour) {
    for (int y = 0; y < fb().height(); ++y)
      for (int x = 0; x < fb().width(); ++x) fb().at(x, y) = colour;
  }
  std::vector<uint8_t> Pixels() { return {fb().pixels(), fb().pixels() + fb().width() * fb().height()}; }
  // The lit (non-zero) pixels of row y between x0 and x1, as a string of '#' and '.'.
  std::string Row(int y, int x0, int x1) {
    std::string r;
    for (int x = x0; x <= x1; ++x) r += At(x, y) != 0 ? '#' : '.';
    return r;
  }
  int CountNonZero() {
    int n = 0;
    for (uint8_t p : Pixels()) n += p != 0;
    return n;
  }

  std::unique_ptr<TestHost> host;
  std::unique_ptr<Screen> screen;
};

}  // namespace tvx::testing
