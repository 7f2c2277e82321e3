// The program's window: the framebuffer (or, before a graphics mode is set, the text screen) at
// the 4:3 shape of the original monitor, and the keyboard with the BIOS's meaning.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/frontend.h"
#include "platform/sdl_beeper.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_picture.h"
#include "platform/sdl_text_font.h"

namespace tvx::platform {
namespace {

// At most about 60 pictures a second, however often the program draws.
constexpr uint64_t kFrameMs = 16;
// How often an unchanged generation is double-checked against the picture itself.
constexpr uint64_t kContentCheckMs = 250;
// The window opens at this height (4:3), or smaller on a small desktop.
constexpr int kPreferredHeight = 720;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
// The BIOS type-ahead buffer holds 15 keys and drops what comes on top, so a held key never runs
// on for seconds after it is released.
constexpr size_t kTypeAhead = 15;
// Events fetched this recently are not fetched again: a poll right after a wait finds nothing new
// (a key that comes later ends the next wait at once), and every fetch talks to the X server.
constexpr uint64_t kRefetchMs = 2;
// A wait on the X connection that sees nothing arrive fetches events anyway this often, in case
// some came in with a reply and wait in the library's queue, where the connection shows nothing.
constexpr uint64_t kQuietFetchMs = 250;
// The visual bell: the border lights for about as long as the tone sounds, with a gap after it
// so that two beeps in a row show as two; more than two waiting are dropped, as tones are.
constexpr uint64_t kFlashMs = 31 * 1000 / 64;
constexpr uint64_t kFlashGapMs = 120;
constexpr size_t kMaxQueuedFlashes = 2;
constexpr uint8_t kFlashColour = 15;  // bright white

// The window systems that show a window on the user's screen, in SDL's own order of preference,
// each only where its display is named. SDL would otherwise go on to back ends that draw on no
// screen at all (the console's KMS, offscreen), and the program would sit there unseen.
std::vector<std::string> WindowDrivers(std::string* why) {
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0;
  };
  const bool x11 = set("DISPLAY");
  // Wayland's library complains aloud when it has no runtime folder to find the display in.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool way = set("WAYLAND_DISPLAY") && (set("XDG_RUNTIME_DIR") || wayland[0] == '/');
  std::vector<std::string> wanted = {"x11", "wayland"};
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen != nullptr && *chosen != 0) {
    wanted.clear();
    std::string_view list(chosen);
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string_view name = list.substr(0, comma);
      if (name == "x11" || name == "wayland") wanted.emplace_back(name);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    if (wanted.empty()) {
      *why = std::string("SDL_VIDEODRIVER=") + chosen + " names no window system (x11, wayland)";
      return {};
    }
  }
  std::vector<std::string> drivers;
  for (const std::string& d : wanted) {
    if ((d == "x11" && x11) || (d == "wayland" && way)) drivers.push_back(d);
  }
  if (drivers.empty()) *why = "no display (DISPLAY is not set)";
  return drivers;
}

class SdlFrontend;
// The one window of the process, for the X library's error handlers, which are per process.
SdlFrontend* gWindow = nullptr;

class SdlFrontend final : public Frontend {
 public:
  explicit SdlFrontend(bool visualBell) : visualBell_(visualBell) {}
  SdlFrontend(const SdlFrontend&) = delete;
  SdlFrontend& operator=(const SdlFrontend&) = delete;
  ~SdlFrontend() override;

  bool Open(const std::string& title, std::string* error);

  void Pump(std::deque<Key>& keys) override;
  void WaitForInput(uint64_t micros) override;
  void Present(const Framebuffer& fb, const TextScreen& text) override;
  bool CloseRequested() const override { return closeRequested_ || lost_; }
  void ClearCloseRequest() override { closeRequested_ = false; }
  bool Lost() const override { return lost_; }
  void Beep() override;
  bool TakeSnapshotRequest() override { return std::exchange(snapshotRequested_, false); }

  // The X server closed the connection (the client was killed) or destroyed the window.
  void LoseWindow();
  bool IsOurWindow(unsigned long id) const { return display_ != nullptr && id == xWindow_; }

 private:
  void Handle(const SDL_Event& ev);
  void HandleKeyDown(const SDL_KeyboardEvent& ev);
  void DrainEvents();
  void WaitForEvents(uint64_t ms);
  bool InputWaiting() const { return !keys_.empty() || snapshotRequested_; }
  void ToggleFullScreen();
  bool WindowManagerDoesFullScreen() const;
  void OutputSize(int* w, int* h) const;
  void WatchX11();
  void UnwatchX11();

  bool FlashOn(uint64_t now);
  uint64_t NextFlashChange(uint64_t now) const;
  void DrawFlash();

  void ShowIfChanged();
  bool GenerationChanged() const;
  bool ContentChanged() const;
  void Draw();
  void RememberShown();
  bool EnsureTexture(SDL_Texture*& texture, int& w, int& h, int wantW, int wantH, bool target);
  void CopyScaled(int srcW, int srcH);
  void EchoTextScreen();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // The picture at its own size, and the same enlarged by whole factors; the enlarged one is
  // then smoothed to the window, so pixels stay sharp at any window size without the uneven
  // rows that a direct stretch gives.
  SDL_Texture* picture_ = nullptr;
  int pictureW_ = 0;
  int pictureH_ = 0;
  SDL_Texture* enlarged_ = nullptr;
  int enlargedW_ = 0;
  int enlargedH_ = 0;
  bool targetsWork_ = false;
  std::vector<uint32_t> argb_;

  std::optional<TextModeFont> font_;
  std::string lastEcho_;

  // What the window shows now, to tell whether the next Present has anything new.
  const Framebuffer* fb_ = nullptr;
  const TextScreen* text_ = nullptr;
  bool shownAnything_ = false;
  bool shownGraphics_ = false;
  uint64_t shownGeneration_ = 0;
  int shownW_ = 0;
  int shownH_ = 0;
  std::vector<uint8_t> shownPixels_;
  std::vector<uint8_t> shownCells_;
  bool dirty_ = true;     // the window lost its picture (exposed, resized, full screen)
  bool pending_ = false;  // something new arrived too soon after the last picture
  uint64_t nextFrameAt_ = 0;
  uint64_t nextContentCheckAt_ = 0;

  std::deque<Key> keys_;
  uint64_t lastFetchMs_ = 0;
  uint64_t lastDrainMs_ = 0;
  bool acceptText_ = true;  // the last key press types the text that follows it
  uint8_t textScan_ = 0;
  bool closeRequested_ = false;
  bool snapshotRequested_ = false;
  bool fullScreen_ = false;
  bool coveringScreen_ = false;  // full screen without a window manager: the window's own size
  SDL_Rect windowed_{};          // where the window was before that

  // The X connection, watched directly: an idle wait sleeps on it rather than on SDL's wait,
  // which asks the server several times over at every wake.
  Display* display_ = nullptr;
  unsigned long xWindow_ = 0;
  XErrorHandler previousErrorHandler_ = nullptr;
  XIOErrorHandler previousIoErrorHandler_ = nullptr;
  bool lost_ = false;

  const bool visualBell_;
  std::deque<std::pair<uint64_t, uint64_t>> flashes_;  // [from, to) in SDL ticks
  bool flashShown_ = false;

  SdlBeeper beeper_;
  bool sdlStarted_ = false;
};

int OnXError(Display* display, XErrorEvent* e) {
  // A window destroyed by another client makes every later request on it fail: that is the end
  // of the window, not of the program. Other errors are SDL's to live with; the default handler
  // would end the process on them.
  if (gWindow != nullptr && (e->error_code == BadWindow || e->error_code == BadDrawable) &&
      gWindow->IsOurWindow(e->resourceid)) {
    gWindow->LoseWindow();
  }
  (void)display;
  return 0;
}

// The default handler prints the broken connection and ends the process; the exit handler below
// lets the program end on its own path instead.
int OnXIoError(Display*) { return 0; }

void OnXIoErrorExit(Display*, void*) {
  if (gWindow != nullptr) gWindow->LoseWindow();
}

SdlFrontend::~SdlFrontend() {
  beeper_.Close();
  if (lost_) {
    // Every request on a dead connection fails; the process ends without them.
    UnwatchX11();
    return;
  }
  UnwatchX11();
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  // The window is the process's only user of SDL: everything SDL opened goes with it.
  if (sdlStarted_) SDL_Quit();
}

bool SdlFrontend::Open(const std::string& title, std::string* error) {
  // A program that sits in a menu for hours should not keep the display awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A 640 x 480 picture is scaled well enough by SDL's software renderer; an OpenGL one would load
  // a whole software GL stack and its compiler (some 90 MB) on a machine without a graphics card.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  std::string why;
  const std::vector<std::string> drivers = WindowDrivers(&why);
  if (drivers.empty()) {
    *error = "cannot open a window: " + why;
    return false;
  }
  bool started = false;
  for (const std::string& driver : drivers) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      started = true;
      break;
    }
    const char* display = std::getenv(driver == "x11" ? "DISPLAY" : "WAYLAND_DISPLAY");
    why = std::string("cannot open a window on display ") + (display != nullptr ? display : "") + ": " +
          SDL_GetError();
  }
  if (!started) {
    *error = why;
    return false;
  }
  sdlStarted_ = true;

  int height = kPreferredHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
    height = std::min(height, usable.h * 9 / 10);
    height = std::min(height, usable.w * 9 / 10 * 3 / 4);
  }
  height = std::max(height, kMinimumHeight);
  const int width = height * 4 / 3;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  WatchX11();
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  targetsWork_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  SDL_StartTextInput();

  font_ = LoadHostTextModeFont(&why);
  if (!font_) {
    std::fprintf(stderr, "%s: the text screen goes to standard output, not to the window: %s\n",
                 title.c_str(), why.c_str());
  }
  Draw();
  return true;
}

void SdlFrontend::WatchX11() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  xWindow_ = info.info.x11.window;
  gWindow = this;
  // SDL's own handlers, set for a few calls of its own, give back to these.
  previousErrorHandler_ = XSetErrorHandler(OnXError);
  previousIoErrorHandler_ = XSetIOErrorHandler(OnXIoError);
  XSetIOErrorExitHandler(display_, OnXIoErrorExit, nullptr);
  // The window destroyed by another client arrives as the X event itself.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void SdlFrontend::UnwatchX11() {
  if (gWindow != this) return;
  // SDL closes the connection after this: its own handlers judge what happens then.
  XSetErrorHandler(previousErrorHandler_);
  XSetIOErrorHandler(previousIoErrorHandler_);
  gWindow = nullptr;
}

void SdlFrontend::LoseWindow() {
  if (lost_) return;
  lost_ = true;
  closeRequested_ = true;
  std::fprintf(stderr, "the window was closed by the display server\n");
}

// ---- input ----

void SdlFrontend::HandleKeyDown(const SDL_KeyboardEvent& ev) {
  const SdlKeyResult r = TranslateSdlKey(ev.keysym);
  switch (r.action) {
    case SdlKeyAction::Ignore:
      return;
    case SdlKeyAction::Key:
      keys_.push_back(r.key);
      break;
    case SdlKeyAction::Text:
      acceptText_ = true;
      textScan_ = r.key.scan;
      return;
    case SdlKeyAction::Swallow:
      break;
    case SdlKeyAction::Snapshot:
      if (ev.repeat == 0) snapshotRequested_ = true;
      break;
    case SdlKeyAction::ToggleFullScreen:
      if (ev.repeat == 0) ToggleFullScreen();
      break;
  }
  acceptText_ = false;
}

void SdlFrontend::Handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          dirty_ = true;
          pending_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(ev.key);
      break;
    case SDL_TEXTINPUT:
      if (acceptText_) {
        const size_t length = strnlen(ev.text.text, sizeof ev.text.text);
        AppendSdlText(std::string_view(ev.text.text, length), textScan_, keys_);
        // Text that arrives later on its own (an input method) has no key of its own.
        textScan_ = 0;
      }
      break;
    case SDL_SYSWMEVENT:
      if (ev.syswm.msg != nullptr && ev.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = ev.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && IsOurWindow(x.xdestroywindow.window)) LoseWindow();
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures' contents are gone; they are made again at the next picture.
      if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
      if (picture_ != nullptr) SDL_DestroyTexture(picture_);
      enlarged_ = picture_ = nullptr;
      enlargedW_ = enlargedH_ = pictureW_ = pictureH_ = 0;
      dirty_ = true;
      pending_ = true;
      break;
    default:
      break;
  }
}

void SdlFrontend::DrainEvents() {
  SDL_Event ev;
  while (!lost_ && SDL_PollEvent(&ev) != 0) Handle(ev);
  lastFetchMs_ = lastDrainMs_ = SDL_GetTicks64();
}

void SdlFrontend::Pump(std::deque<Key>& keys) {
  if (lost_) {
    keys_.clear();
    return;
  }
  if (SDL_GetTicks64() - lastFetchMs_ >= kRefetchMs) {
    DrainEvents();
  } else {
    // What is already in SDL's own queue is taken without asking the X server.
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(ev);
  }
  for (const Key& k : keys_) {
    if (keys.size() < kTypeAhead) keys.push_back(k);
  }
  keys_.clear();
}

// Sleeps until an event may be there or `ms` have passed, then takes in what came.
void SdlFrontend::WaitForEvents(uint64_t ms) {
  if (display_ == nullptr) {
    SDL_Event ev;
    // Blocks in the window system's event wait: an idle program uses no processor here.
    if (SDL_WaitEventTimeout(&ev, static_cast<int>(ms)) != 0) {
      Handle(ev);
      DrainEvents();
    } else {
      lastFetchMs_ = SDL_GetTicks64();
    }
    return;
  }
  // Events can also wait where the connection no longer shows them: in SDL's queue, or read along
  // with the replies to a picture's requests into the X library's own. Asking the library to
  // read what it has costs one read; SDL's fetch asks the server several times over.
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE ||
      XEventsQueued(display_, QueuedAfterReading) > 0) {
    DrainEvents();
    return;
  }
  pollfd p{ConnectionNumber(display_), POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(ms));
  const uint64_t now = SDL_GetTicks64();
  if (ready != 0 || now - lastDrainMs_ >= kQuietFetchMs) {
    DrainEvents();
  } else {
    // Nothing came: a poll right after this one has nothing to fetch either.
    lastFetchMs_ = now;
  }
}

void SdlFrontend::WaitForInput(uint64_t micros) {
  if (InputWaiting()) return;
  // A close that comes during the wait ends it; one that was already there must not turn a
  // program's idle wait into a spin.
  const bool closing = closeRequested_;
  const uint64_t end = SDL_GetTicks64() + std::max<uint64_t>(1, (micros + 999) / 1000);
  for (;;) {
    const uint64_t now = SDL_GetTicks64();
    if (now >= end) return;
    if (lost_) {
      SDL_Delay(static_cast<Uint32>(end - now));
      return;
    }
    uint64_t until = end;
    if (pending_ && fb_ != nullptr) until = std::min(until, std::max(nextFrameAt_, now));
    if (fb_ != nullptr) until = std::min(until, NextFlashChange(now));
    WaitForEvents(until - now);
    if (fb_ != nullptr) ShowIfChanged();
    if (InputWaiting() || (closeRequested_ && !closing) || lost_) return;
  }
}

// A window manager that follows the desktop's full-screen protocol announces it on the root
// window, through a check window of its own that names itself.
bool SdlFrontend::WindowManagerDoesFullScreen() const {
  const auto windowProperty = [&](unsigned long w, Atom property) -> unsigned long {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display_, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1) {
      value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) XFree(data);
    return value;
  };
  const unsigned long root = DefaultRootWindow(display_);
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  const unsigned long wm = windowProperty(root, check);
  if (wm == 0 || windowProperty(wm, check) != wm) return false;
  const Atom supported = XInternAtom(display_, "_NET_SUPPORTED", False);
  const Atom fullScreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    found = std::find(atoms, atoms + count, fullScreen) != atoms + count;
  }
  if (data != nullptr) XFree(data);
  return found;
}

void SdlFrontend::ToggleFullScreen() {
  dirty_ = true;
  pending_ = true;
  if (!fullScreen_ && display_ != nullptr && !WindowManagerDoesFullScreen()) {
    // Nobody to ask for full screen: SDL would take it as granted and draw for the whole screen
    // in a window that keeps its size. The window is laid over the screen itself instead.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
    fullScreen_ = true;
    coveringScreen_ = true;
  } else if (fullScreen_ && coveringScreen_) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    fullScreen_ = false;
    coveringScreen_ = false;
  } else if (SDL_SetWindowFullscreen(window_, fullScreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    fullScreen_ = !fullScreen_;
  }
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
}

// The size the picture is drawn for: the renderer's, but never more than the window really has.
// SDL takes a change of size as made when it asks for it; until the window system has made it
// (or when it never does), a picture laid out for the larger size would show only its top-left
// part.
void SdlFrontend::OutputSize(int* w, int* h) const {
  SDL_GetRendererOutputSize(renderer_, w, h);
  XWindowAttributes a;
  if (display_ != nullptr && XGetWindowAttributes(display_, xWindow_, &a) != 0 && a.width > 0 &&
      a.height > 0) {
    *w = std::min(*w, a.width);
    *h = std::min(*h, a.height);
  }
}

// ---- the visual bell ----

void SdlFrontend::Beep() {
  if (lost_) return;
  if (!visualBell_ && beeper_.Beep()) return;
  const uint64_t now = SDL_GetTicks64();
  while (!flashes_.empty() && flashes_.front().second + kFlashGapMs <= now) flashes_.pop_front();
  if (flashes_.size() >= kMaxQueuedFlashes) return;
  const uint64_t from = flashes_.empty() ? now : flashes_.back().second + kFlashGapMs;
  flashes_.emplace_back(from, from + kFlashMs);
  pending_ = true;
}

bool SdlFrontend::FlashOn(uint64_t now) {
  while (!flashes_.empty() && flashes_.front().second <= now) flashes_.pop_front();
  return !flashes_.empty() && flashes_.front().first <= now;
}

uint64_t SdlFrontend::NextFlashChange(uint64_t now) const {
  for (const auto& [from, to] : flashes_) {
    if (from > now) return from;
    if (to > now) return to;
  }
  return UINT64_MAX;
}

// A frame along the window's edges, over whatever is there, so that it shows on every screen and
// at any window shape.
void SdlFrontend::DrawFlash() {
  int outW = 0;
  int outH = 0;
  OutputSize(&outW, &outH);
  const int t = std::max(3, std::min(outW, outH) / 100);
  const uint32_t c = kDefaultPalette[kFlashColour];
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                         static_cast<Uint8>(c), 255);
  const SDL_Rect edges[4] = {
      {0, 0, outW, t}, {0, outH - t, outW, t}, {0, 0, t, outH}, {outW - t, 0, t, outH}};
  SDL_RenderFillRects(renderer_, edges, 4);
}

// ---- pictures ----

void SdlFrontend::Present(const Framebuffer& fb, const TextScreen& text) {
  if (lost_) return;
  fb_ = &fb;
  text_ = &text;
  beeper_.Idle();
  ShowIfChanged();
}

bool SdlFrontend::GenerationChanged() const {
  if (dirty_ || !shownAnything_) return true;
  const bool graphics = fb_->active();
  if (graphics != shownGraphics_) return true;
  return (graphics ? fb_->generation() : text_->generation()) != shownGeneration_;
}

// A picture drawn without its generation being counted must still reach the screen: a stale
// reading on the screen is worse than a comparison, made a few times a second.
bool SdlFrontend::ContentChanged() const {
  if (fb_->active()) {
    if (fb_->width() != shownW_ || fb_->height() != shownH_) return true;
    return std::memcmp(fb_->pixels(), shownPixels_.data(), shownPixels_.size()) != 0;
  }
  size_t i = 0;
  for (int r = 0; r < TextScreen::kRows; ++r) {
    for (int c = 0; c < TextScreen::kColumns; ++c) {
      const TextScreen::Cell& cell = text_->at(r, c);
      if (shownCells_[i] != cell.ch || shownCells_[i + 1] != cell.attr) return true;
      i += 2;
    }
  }
  return shownCells_[i] != (text_->active ? 1 : 0) || shownCells_[i + 1] != text_->cursorRow ||
         shownCells_[i + 2] != text_->cursorCol;
}

void SdlFrontend::RememberShown() {
  shownAnything_ = true;
  shownGraphics_ = fb_->active();
  if (shownGraphics_) {
    shownGeneration_ = fb_->generation();
    shownW_ = fb_->width();
    shownH_ = fb_->height();
    shownPixels_.assign(fb_->pixels(), fb_->pixels() + static_cast<size_t>(shownW_) * shownH_);
  } else {
    shownGeneration_ = text_->generation();
    shownCells_.clear();
    for (int r = 0; r < TextScreen::kRows; ++r) {
      for (int c = 0; c < TextScreen::kColumns; ++c) {
        shownCells_.push_back(text_->at(r, c).ch);
        shownCells_.push_back(text_->at(r, c).attr);
      }
    }
    shownCells_.push_back(text_->active ? 1 : 0);
    shownCells_.push_back(static_cast<uint8_t>(text_->cursorRow));
    shownCells_.push_back(static_cast<uint8_t>(text_->cursorCol));
  }
}

void SdlFrontend::ShowIfChanged() {
  if (lost_) return;
  const uint64_t now = SDL_GetTicks64();
  const bool changed = pending_ || GenerationChanged() || FlashOn(now) != flashShown_;
  if (now < nextFrameAt_) {
    pending_ = changed;
    return;
  }
  if (!changed) {
    if (now < nextContentCheckAt_) return;
    nextContentCheckAt_ = now + kContentCheckMs;
    if (!ContentChanged()) return;
  }
  Draw();
  nextFrameAt_ = now + kFrameMs;
}

bool SdlFrontend::EnsureTexture(SDL_Texture*& texture, int& w, int& h, int wantW, int wantH, bool target) {
  if (texture != nullptr && w == wantW && h == wantH) return true;
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                              target ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STREAMING, wantW, wantH);
  if (texture == nullptr) {
    w = h = 0;
    return false;
  }
  w = wantW;
  h = wantH;
  SDL_SetTextureScaleMode(texture, target ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return true;
}

void SdlFrontend::CopyScaled(int srcW, int srcH) {
  int outW = 0;
  int outH = 0;
  OutputSize(&outW, &outH);
  const PictureRect fit = FitFourByThree(outW, outH);
  if (fit.w <= 0 || fit.h <= 0) return;
  const SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
  const int fx = std::max(1, fit.w / srcW);
  const int fy = std::max(1, fit.h / srcH);
  const bool exact = fit.w == srcW * fx && fit.h == srcH * fy;
  if (targetsWork_ && !exact &&
      EnsureTexture(enlarged_, enlargedW_, enlargedH_, srcW * fx, srcH * fy, true) &&
      SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, enlarged_, nullptr, &dst);
    return;
  }
  SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
}

// Without a font the text screen cannot be drawn, so its text goes to standard output, where the
// start-up messages can still be read.
void SdlFrontend::EchoTextScreen() {
  const std::string lines = text_->ToUtf8();
  std::string trimmed;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    size_t last = end;
    while (last > start && lines[last - 1] == ' ') --last;
    trimmed.append(lines, start, last - start);
    trimmed += '\n';
    start = end + 1;
  }
  while (trimmed.size() >= 2 && trimmed[trimmed.size() - 1] == '\n' && trimmed[trimmed.size() - 2] == '\n') {
    trimmed.pop_back();
  }
  if (trimmed == lastEcho_) return;
  lastEcho_ = trimmed;
  std::fwrite(trimmed.data(), 1, trimmed.size(), stdout);
  std::fflush(stdout);
}

void SdlFrontend::Draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int w = 0;
  int h = 0;
  if (fb_ != nullptr && fb_->active()) {
    RenderFramebuffer(*fb_, argb_);
    w = fb_->width();
    h = fb_->height();
  } else if (text_ != nullptr && text_->active) {
    if (!font_) EchoTextScreen();
    RenderTextScreen(*text_, font_ ? &*font_ : nullptr, argb_);
    w = kTextPictureWidth;
    h = kTextPictureHeight;
  }
  if (w > 0 && h > 0 && EnsureTexture(picture_, pictureW_, pictureH_, w, h, false)) {
    SDL_UpdateTexture(picture_, nullptr, argb_.data(), w * static_cast<int>(sizeof(uint32_t)));
    CopyScaled(w, h);
  }
  flashShown_ = FlashOn(SDL_GetTicks64());
  if (flashShown_) DrawFlash();
  SDL_RenderPresent(renderer_);
  if (fb_ != nullptr && text_ != nullptr) RememberShown();
  dirty_ = false;
  pending_ = false;
}

}  // namespace

std::unique_ptr<Frontend> MakeSdlFrontend(const std::string& title, std::string* error, bool visualBell) {
  auto frontend = std::make_unique<SdlFrontend>(visualBell);
  if (!frontend->Open(title, error)) return nullptr;
  return frontend;
}

}  // namespace tvx::platform
