// The window on a real X server: Xvfb, started here, so the test needs no display of its own;
// what the user sees is read back from the server (the root window's pixels), with and without a
// window manager.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontend.h"
#include "tests/measure/unit_process.h"
#include "tests/test_host.h"
#include "tests/test_process.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Last: the X headers define names (None, Bool) that other headers use for their own.
#include <SDL_syswm.h>

#include "tests/platform/x_session.h"

using tvx::platform::Framebuffer;
using tvx::platform::Frontend;
using tvx::platform::Key;
using tvx::platform::TextScreen;
using tvx::testing::Child;
using tvx::testing::SendKey;
using tvx::testing::SendText;
using tvx::testing::Server;
using tvx::testing::Xvfb;

namespace {

// Keeps presenting and waiting, as the host does, until `done` or five seconds have passed.
bool PresentUntil(Frontend& window, const Framebuffer& fb, const TextScreen& text,
                  const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::deque<Key> keys;
  while (std::chrono::steady_clock::now() < deadline) {
    window.Pump(keys);
    window.Present(fb, text);
    window.WaitForInput(20'000);
    if (done()) return true;
  }
  return false;
}

std::string Measure() { return std::string(TVX_BUILD_DIR) + "/tensiovex"; }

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

  // F11 and Alt-Enter are the window's own (full screen, see below); the program sees neither.
  PushKey(SDL_SCANCODE_F11, SDLK_F11);
  window->Pump(keys);
  PushKey(SDL_SCANCODE_F11, SDLK_F11);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  window->Pump(keys);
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

  // A back end that draws on no screen is no window.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_EQ(tvx::platform::MakeSdlFrontend("Tensiovex test", &error), nullptr);
  EXPECT_NE(error.find("no window system"), std::string::npos) << error;
  unsetenv("SDL_VIDEODRIVER");

  // The program says so on its own, at once, with status 2, and nothing else.
  tvx::testing::TestFolder work;
  tvx::testing::WriteFile(work.path() / "Measure.cfg", "411\x04");
  const std::string err = (work.path() / "err").string();
  Child measure({Measure(), "--workdir", work.str(), "--com1", "sim"}, "", err);
  ASSERT_TRUE(measure.started());
  EXPECT_EQ(measure.Wait(20), 2);
  EXPECT_EQ(tvx::testing::ReadFile(err),
            "tensiovex: cannot open a window: no display (DISPLAY is not set) (try --headless)\n");
}

// F11 fills the screen with the picture at its 4:3 shape, on the text screen and in graphics, and
// gives the window back as it was: through the window manager where there is one, and by the
// window itself where there is none.
TEST(SdlWindow, FullScreenFillsTheScreen) {
  for (const bool withManager : {false, true}) {
    SCOPED_TRACE(withManager ? "openbox" : "no window manager");
    Xvfb server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Server x(server.display());
    ASSERT_NE(x.display(), nullptr);
    std::unique_ptr<Child> manager;
    if (withManager) {
      manager = std::make_unique<Child>(std::vector<std::string>{"openbox"}, server.display());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (manager->started() && !x.WindowManagerRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!x.WindowManagerRunning()) GTEST_SKIP() << "openbox is not installed or did not start";
    }

    std::string error;
    std::unique_ptr<Frontend> window = tvx::platform::MakeSdlFrontend("Tensiovex test", &error);
    ASSERT_NE(window, nullptr) << error;
    SDL_Window* w = TheWindow();
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(w, &windowW, &windowH);

    int sw = 0;
    int sh = 0;
    std::vector<uint32_t> shot;
    const auto at = [&](int px, int py) { return shot[static_cast<size_t>(py) * sw + px]; };
    const auto screenShows = [&](const std::vector<std::pair<int, int>>& points, uint32_t colour) {
      return [&, points, colour] {
        shot = x.Screenshot(&sw, &sh);
        if (shot.empty()) return false;
        for (const auto& [px, py] : points) {
          if (at(px, py) != colour) return false;
        }
        return true;
      };
    };
    const std::vector<std::pair<int, int>> corners = {{1, 1}, {1022, 1}, {1, 766}, {1022, 766}};

    // The text screen, white on blue, over the whole screen.
    Framebuffer fb;
    TextScreen text;
    text.Reset(0x1F);
    ASSERT_TRUE(PresentUntil(*window, fb, text, [&] { return SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN; }));
    PushKey(SDL_SCANCODE_F11, SDLK_F11);
    EXPECT_TRUE(PresentUntil(*window, fb, text, screenShows(corners, 0x0000AA)))
        << "after F11 the text screen does not cover the screen";

    // A VGA picture, green on the left and red on the right, fills the 1024 x 768 screen exactly.
    fb.SetMode(640, 480, true);
    for (int py = 0; py < 480; ++py) {
      for (int px = 0; px < 640; ++px) fb.at(px, py) = px < 320 ? 2 : 4;
    }
    EXPECT_TRUE(PresentUntil(*window, fb, text, screenShows({{1, 1}, {1, 766}, {508, 384}}, 0x00AA00)));
    EXPECT_TRUE(PresentUntil(*window, fb, text, screenShows({{1022, 1}, {1022, 766}, {516, 384}}, 0xAA0000)))
        << "the picture is not drawn at the size of the screen";

    // Alt-Enter gives the window back at its size, the picture still in it at 4:3.
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    int backW = 0;
    int backH = 0;
    EXPECT_TRUE(PresentUntil(*window, fb, text,
                             [&] {
                               SDL_GetWindowSize(w, &backW, &backH);
                               return backW == windowW && backH == windowH;
                             }))
        << backW << " x " << backH << " after full screen, " << windowW << " x " << windowH << " before";
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(w, &wx, &wy);
    EXPECT_TRUE(PresentUntil(
        *window, fb, text,
        screenShows({{wx + 2, wy + windowH / 2}, {wx + windowW / 2 - 4, wy + windowH - 2}}, 0x00AA00)));
    EXPECT_TRUE(PresentUntil(*window, fb, text, screenShows({{wx + windowW - 2, wy + 2}}, 0xAA0000)));
    EXPECT_NE(at(wx + windowW + 2, wy + windowH / 2), 0xAA0000u) << "the window is larger than it was";
  }
}

// A beep lights the window's border for a moment: always with --visual-bell, and when no sound
// can be played.
TEST(SdlWindow, VisualBellFlashesTheBorder) {
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  struct Case {
    const char* what;
    const char* audio;
    bool visualBell;
  } cases[] = {{"--visual-bell, with sound", "dummy", true}, {"no sound to play", "none", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("SDL_AUDIODRIVER", c.audio, 1);
    std::string error;
    std::unique_ptr<Frontend> window = tvx::platform::MakeSdlFrontend("Tensiovex test", &error, c.visualBell);
    ASSERT_NE(window, nullptr) << error;
    SDL_Renderer* r = SDL_GetRenderer(TheWindow());
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(r, &outW, &outH);
    Framebuffer fb;
    TextScreen text;
    fb.SetMode(640, 480, true);
    for (int py = 0; py < 480; ++py) {
      for (int px = 0; px < 640; ++px) fb.at(px, py) = 2;
    }
    const auto border = [&] { return PixelAt(r, outW / 2, 1); };
    ASSERT_TRUE(PresentUntil(*window, fb, text, [&] { return border() == 0x00AA00u; }));
    window->Beep();
    EXPECT_TRUE(PresentUntil(*window, fb, text, [&] { return border() == 0xFFFFFFu; })) << "no flash";
    EXPECT_EQ(PixelAt(r, outW / 2, outH / 2), 0x00AA00u) << "the flash covers the picture";
    EXPECT_TRUE(PresentUntil(*window, fb, text, [&] { return border() == 0x00AA00u; })) << "the flash stays";
  }
}

// `measure` in a window whose X client the server kills (xkill, xdotool windowkill), or whose
// window another client destroys: the program ends by itself as after a close, with no X error.
TEST(SdlWindow, MeasureEndsCleanlyWhenTheServerDestroysItsWindow) {
  for (const bool killClient : {true, false}) {
    SCOPED_TRACE(killClient ? "client killed" : "window destroyed");
    Xvfb server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    Server x(server.display());
    ASSERT_NE(x.display(), nullptr);
    tvx::testing::TestFolder work;
    tvx::testing::WriteFile(work.path() / "Measure.cfg", "411\x04");
    const std::string err = (work.path() / "err").string();
    Child measure({Measure(), "--workdir", work.str(), "--com1", "sim"}, server.display(), err);
    ASSERT_TRUE(measure.started());
    const unsigned long id = x.AwaitWindow("Tensiovex");
    ASSERT_NE(id, 0u) << "no window appeared: " << tvx::testing::ReadFile(err);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // into the title animation
    if (killClient) {
      XKillClient(x.display(), id);
    } else {
      XDestroyWindow(x.display(), id);
    }
    XSync(x.display(), False);
    EXPECT_EQ(measure.Wait(20), 0) << tvx::testing::ReadFile(err);
    const std::string said = tvx::testing::ReadFile(err);
    EXPECT_NE(said.find("closed by the display server"), std::string::npos) << said;
    EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
    EXPECT_EQ(said.find("XIO"), std::string::npos) << said;
  }
}

// A start in a window on a machine without sound or Wayland, and a print that fails (its beeps
// flash the window): nothing on standard error from the libraries underneath.
TEST(SdlWindow, MeasureStartsAndBeepsQuietly) {
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
  tvx::testing::TestFolder work;
  tvx::testing::WriteFile(work.path() / "Measure.cfg", "411\x04");
  tvx::testing::WriteFile(work.path() / "road.txt",
                          "key Enter\nwait 500\nkey Ctrl-P\nwait 1500\nkey Esc\nkey S\n");
  const std::string err = (work.path() / "err").string();
  Child measure(
      {Measure(), "--workdir", work.str(), "--lpt1", "offline", "--script", work.str() + "/road.txt"},
      server.display(), err);
  ASSERT_TRUE(measure.started());
  EXPECT_EQ(measure.Wait(60), 0);
  EXPECT_EQ(tvx::testing::ReadFile(err), "");
}

// A start that fails before the program's screen (here a port value the program does not know,
// as a settings file may hold) opens the window all the same and shows why, on the text screen of
// the start-up messages, until a key or the window's close; standard error and the status are as
// without a window.
TEST(SdlWindow, MeasureShowsWhyItCannotStart) {
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  Server x(server.display());
  ASSERT_NE(x.display(), nullptr);
  tvx::testing::TestFolder work;
  tvx::testing::WriteFile(work.path() / "Measure.cfg", "411\x04");
  const std::string err = (work.path() / "err").string();
  Child measure({Measure(), "--workdir", work.str(), "--com1", "sim:bogus=1"}, server.display(), err);
  ASSERT_TRUE(measure.started());
  const unsigned long id = x.AwaitWindow("Tensiovex");
  ASSERT_NE(id, 0u) << "no window appeared: " << tvx::testing::ReadFile(err);

  // Light grey text (attribute 7) on black: the heading and the reason, some hundreds of pixels.
  size_t lit = 0;
  for (int tries = 0; tries < 100 && lit < 500; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int sw = 0;
    int sh = 0;
    const std::vector<uint32_t> shot = x.Screenshot(&sw, &sh);
    lit = static_cast<size_t>(std::count(shot.begin(), shot.end(), 0xAAAAAAu));
  }
  EXPECT_GE(lit, 500u) << "the window shows no text";
  EXPECT_EQ(measure.Wait(1), -1) << "the message did not wait";

  XDestroyWindow(x.display(), id);
  XSync(x.display(), False);
  EXPECT_EQ(measure.Wait(20), 2);
  const std::string said = tvx::testing::ReadFile(err);
  EXPECT_EQ(said.substr(0, said.find('\n') + 1),
            "tensiovex: sim: unknown key 'bogus' (keys: sys, dia, hr, seed, peak, rate, zero, fault)\n");
}

namespace {

// The results screen is up: the yellow value boxes of the results table, top right.
bool ShowsResults(Server& x, unsigned long window) {
  const tvx::testing::Picture p = tvx::testing::PictureOfWindow(x.display(), window);
  if (p.w < 64) return false;
  int yellow = 0;
  for (int y = p.h * 16 / 100; y < p.h * 26 / 100; ++y) {
    for (int px = p.w * 76 / 100; px < p.w * 83 / 100; ++px) {
      if (p.at(px, y) == 0xFFFF55) ++yellow;
    }
  }
  return yellow > p.w * p.h / 1000;
}

}  // namespace

// As a clinic uses it: the program started as the desktop entry starts it, in the account's home
// with no options, finds the unit's line in the account's settings, measures and saves there.
TEST(SdlWindow, AMeasurementFromTheDesktopEntryGoesThroughTheSettingsPort) {
  if (!tvx::testing::UnitProcess::Built()) GTEST_SKIP() << "tensiovex-unit is not built";
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  Server x(server.display());
  ASSERT_NE(x.display(), nullptr);

  tvx::testing::TestFolder root;
  const std::filesystem::path home = root.path() / "home";
  const std::filesystem::path link = root.path() / "unit-line";
  std::filesystem::create_directories(home / ".config/tensiovex");
  constexpr int kSys = 140;
  constexpr int kDia = 90;
  tvx::testing::UnitProcess unit({"--link", link.string(), "--sys", std::to_string(kSys), "--dia",
                                  std::to_string(kDia), "--hr", "70", "--seed", "2"});
  ASSERT_FALSE(unit.Pty().empty()) << unit.firstLine;
  tvx::testing::WriteFile(home / ".config/tensiovex/tensiovex.conf",
                          "# the unit on this desk\ncom1 = " + link.string() + "\n");

  // The desktop entry's command line, started in the home of an account whose environment
  // names no data folder.
  const std::string err = (root.path() / "err").string();
  const std::string command = "cd '" + home.string() + "' && exec env -u TENSIOVEX_DATA -u XDG_CONFIG_HOME " +
                              "-u XDG_DATA_HOME HOME='" + home.string() + "' '" + Measure() + "'";
  const auto started = std::chrono::steady_clock::now();
  Child measure({"/bin/sh", "-c", command}, server.display(), err);
  ASSERT_TRUE(measure.started());
  unsigned long id = 0;
  while ((id = x.FindWindow("Tensiovex")) == 0 &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(id, 0u) << "no window appeared: " << tvx::testing::ReadFile(err);
  std::this_thread::sleep_for(std::chrono::seconds(5));  // the title animation

  // Utente → Input: a new user ROSSI, Mario Rossi, in A:\ with the default range.
  Display* d = x.display();
  SendKey(d, id, XK_u);
  SendKey(d, id, XK_Return);
  SendText(d, id, "ROSSI");
  SendKey(d, id, XK_Return);
  SendKey(d, id, XK_s, true);
  SendText(d, id, "Mario Rossi");
  SendKey(d, id, XK_Return);
  SendKey(d, id, XK_s, true);
  SendKey(d, id, XK_Return);
  SendKey(d, id, XK_Escape);
  // Misura → Start, the cuff on, the valve closed; the unit pumps and lets the air out.
  SendKey(d, id, XK_m);
  SendKey(d, id, XK_s);
  SendKey(d, id, XK_Return);
  SendKey(d, id, XK_Return);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  bool results = false;
  while (!(results = ShowsResults(x, id)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(results) << "no results screen: " << tvx::testing::ReadFile(err);
  // Salva, its confirmation, then the quit prompt answered.
  SendKey(d, id, XK_s, true);
  SendKey(d, id, XK_s, true);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  SendKey(d, id, XK_space);
  SendKey(d, id, XK_Escape);
  SendKey(d, id, XK_s, true);
  EXPECT_EQ(measure.Wait(30), 0) << tvx::testing::ReadFile(err);
  EXPECT_GT(unit.Stop(), -1);

  // The measurement is in the account's own data folder, as the unit sent it.
  const std::filesystem::path data = home / ".local/share/tensiovex";
  const std::string list = std::string(TVX_BUILD_DIR) + "/tensiovex-export --workdir '" + data.string() +
                           "' trend ROSSI --json >'" + (root.path() / "trend.json").string() + "'";
  ASSERT_EQ(std::system(list.c_str()), 0);
  const auto trend = nlohmann::json::parse(tvx::testing::ReadFile(root.path() / "trend.json"));
  ASSERT_EQ(trend.size(), 1u) << trend.dump();
  EXPECT_TRUE(trend[0]["file_exists"].get<bool>());
  const int sys = trend[0]["systolic"];
  const int dia = trend[0]["diastolic"];
  std::printf("unit sent sys %d dia %d; stored sys %d dia %d mean %d pulse %d\n", kSys, kDia, sys, dia,
              trend[0]["mean"].get<int>(), trend[0]["pulse_rate"].get<int>());
  EXPECT_NEAR(sys, kSys, 10);
  EXPECT_NEAR(dia, kDia, 10);
  EXPECT_EQ(tvx::testing::ReadFile(data / "Measure.cfg").substr(0, 3), "411")
      << "a new folder starts in colour";
}
