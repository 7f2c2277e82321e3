// The window on a real X server: Xvfb, started here, so the test needs no display of its own.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/frontend.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

using tvx::platform::Framebuffer;
using tvx::platform::Frontend;
using tvx::platform::Key;
using tvx::platform::TextScreen;

namespace {

// An Xvfb of our own; it picks a free display number itself and tells us which (-displayfd).
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                          "1024x768x24", "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 100) >= 0) {
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The window the front end opened (the only one in this process).
SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  }
  return nullptr;
}

uint32_t PixelAt(SDL_Renderer* r, int x, int y) {
  SDL_Rect one{x, y, 1, 1};
  uint32_t px = 0;
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
  return px & 0xFFFFFFu;
}

void PushKey(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.scancode = sc;
  ev.key.keysym.sym = sym;
  ev.key.keysym.mod = mod;
  SDL_PushEvent(&ev);
}

void PushText(const char* utf8) {
  SDL_Event ev{};
  ev.type = SDL_TEXTINPUT;
  SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
  SDL_PushEvent(&ev);
}

}  // namespace

TEST(SdlWindow, ShowsTheFramebufferAndTranslatesKeys) {
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  // The software renderer keeps the last picture readable after it is shown.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

#if defined(__SANITIZE_ADDRESS__)
  // The X, D-Bus and Mesa libraries behind SDL keep a few allocations for the life of the
  // process; they are theirs to free, not ours.
  __lsan::ScopedDisabler libraryAllocations;
#endif
  std::string error;
  std::unique_ptr<Frontend> window = tvx::platform::MakeSdlFrontend("Tensiovex test", &error);
  ASSERT_NE(window, nullptr) << error;
  SDL_Window* w = TheWindow();
  ASSERT_NE(w, nullptr);
  SDL_Renderer* r = SDL_GetRenderer(w);
  ASSERT_NE(r, nullptr);
  int outW = 0;
  int outH = 0;
  SDL_GetRendererOutputSize(r, &outW, &outH);
  ASSERT_GT(outW, 0);

  // A CGA picture, 640 x 200: the left half lit, one dark line at the bottom.
  Framebuffer fb;
  TextScreen text;
  fb.SetMode(640, 200, true);
  for (int y = 0; y < 199; ++y) {
    for (int x = 0; x < 320; ++x) fb.at(x, y) = 15;
  }
  std::deque<Key> keys;
  window->Present(fb, text);
  window->WaitForInput(50'000);  // a present that came too soon is made up here
  window->Pump(keys);
  EXPECT_EQ(PixelAt(r, outW / 4, outH / 2), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(r, outW * 3 / 4, outH / 2), 0x000000u);
  EXPECT_EQ(PixelAt(r, outW / 4, outH - 1), 0x000000u);
  EXPECT_EQ(PixelAt(r, outW / 4, outH * 9 / 10), 0xFFFFFFu);  // 200 rows fill the 4:3 height

  // A picture drawn later shows up too, even if nobody counted the change.
  for (int y = 90; y < 110; ++y) {
    for (int x = 320; x < 640; ++x) fb.at(x, y) = 15;
  }
  for (int i = 0; i < 20; ++i) {
    window->WaitForInput(20'000);
    window->Present(fb, text);
  }
  EXPECT_EQ(PixelAt(r, outW * 3 / 4, outH / 2), 0xFFFFFFu);

  // Keys: text with the scan code of its key; F12 is for the host, not the program.
  PushKey(SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE);
  PushText("\xC3\xA0");  // à on the Italian layout
  PushKey(SDL_SCANCODE_P, SDLK_p, KMOD_LCTRL);
  PushText("p");  // what an X server may send along with Ctrl-P: not a key of its own
  PushKey(SDL_SCANCODE_F12, SDLK_F12);
  window->Pump(keys);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], (Key{0x85, 0x28}));
  EXPECT_EQ(keys[1], (Key{0x10, 0x19}));
  EXPECT_TRUE(window->TakeSnapshotRequest());
  EXPECT_FALSE(window->TakeSnapshotRequest());

  // A key ends a wait at once.
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  const auto before = std::chrono::steady_clock::now();
  window->WaitForInput(5'000'000);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
  keys.clear();
  window->Pump(keys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (Key{0x1B, 0x01}));

  // A held key fills the type-ahead buffer of 15 and no more.
  keys.clear();
  for (int i = 0; i < 20; ++i) PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
  window->Pump(keys);
  EXPECT_EQ(keys.size(), 15u);
  keys.clear();

  window->Beep();  // to the dummy audio device: must neither fail nor hold the program up

  // F11 and Alt-Enter switch full screen on and off; the program sees neither.
  PushKey(SDL_SCANCODE_F11, SDLK_F11);
  window->Pump(keys);
  EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  window->Pump(keys);
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_TRUE(keys.empty());

  // Closing the window is a request the program answers, not an end.
  EXPECT_FALSE(window->CloseRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  window->Pump(keys);
  EXPECT_TRUE(window->CloseRequested());
  window->ClearCloseRequest();
  EXPECT_FALSE(window->CloseRequested());

  // Text mode, once the graphics mode is left.
  fb.SetMode(0, 0, false);
  text.Reset(0x1F);  // white on blue
  window->Present(fb, text);
  window->WaitForInput(50'000);
  EXPECT_EQ(PixelAt(r, outW / 2, outH / 2), 0x0000AAu);
}

TEST(SdlWindow, WithoutADisplaySaysSo) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string error;
  EXPECT_EQ(tvx::platform::MakeSdlFrontend("Tensiovex test", &error), nullptr);
  EXPECT_NE(error.find("no display"), std::string::npos) << error;

  // A display that is named but not there.
  setenv("DISPLAY", ":4242", 1);
  EXPECT_EQ(tvx::platform::MakeSdlFrontend("Tensiovex test", &error), nullptr);
  EXPECT_NE(error.find("display :4242"), std::string::npos) << error;
}
