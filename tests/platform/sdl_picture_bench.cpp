// The per-picture work of the window before SDL takes over: the framebuffer through the palette,
// the text screen through the font. Both run at most 60 times a second.
#include <benchmark/benchmark.h>

#include "platform/sdl_picture.h"

namespace {

void BM_RenderVgaFramebuffer(benchmark::State& state) {
  tvx::platform::Framebuffer fb;
  fb.SetMode(640, 480, false);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) fb.at(x, y) = static_cast<uint8_t>((x ^ y) & 15);
  }
  std::vector<uint32_t> out;
  for (auto _ : state) {
    tvx::platform::RenderFramebuffer(fb, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RenderVgaFramebuffer);

void BM_RenderTextScreen(benchmark::State& state) {
  tvx::platform::TextModeFont font;
  for (int c = 0; c < 256; ++c) font.glyphs[static_cast<size_t>(c)].fill(static_cast<uint8_t>(c));
  tvx::platform::TextScreen text;
  text.Reset(0x1F);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) text.at(r, c).ch = static_cast<uint8_t>('A' + (r + c) % 26);
  }
  std::vector<uint32_t> out;
  for (auto _ : state) {
    tvx::platform::RenderTextScreen(text, &font, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RenderTextScreen);

}  // namespace

BENCHMARK_MAIN();
