#pragma once
// An X session of a test's own: an Xvfb, programs started on it, the test's own connection to
// it, and keys sent to a program's window as the server delivers them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Last: the X headers define names (None, Bool) that other headers use for their own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;

namespace tvx::testing {

// An Xvfb of our own; it picks a free display number itself and tells us which (-displayfd).
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    // -noreset: a server that resets when its last client leaves refuses the next window of the
    // same test for a moment, which a loaded machine turns into a failure.
    const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                          "1024x768x24", "-nolisten",  "tcp",      "-noreset", nullptr};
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

// A program of our own on the test's display, with the environment of a desktop session that has
// no sound and no Wayland; ended (if still running) when it goes.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::string& display, const std::string& errFile = "") {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view v(*e);
      if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") ||
          v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("SDL_") || v.starts_with("ASAN_OPTIONS=")) {
        continue;
      }
      env.emplace_back(v);
    }
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    // The X and SDL libraries keep allocations for the life of the process.
    env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The exit status once it ended by itself within `seconds`; -1 when it did not.
  int Wait(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

// A connection of the test's own to the server: screenshots, and the window manager's state.
class Server {
 public:
  explicit Server(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
  ~Server() {
    if (d_ != nullptr) XCloseDisplay(d_);
  }
  Display* display() const { return d_; }

  // The screen as the user sees it, 0xRRGGBB.
  std::vector<uint32_t> Screenshot(int* width, int* height) {
    XWindowAttributes a;
    XGetWindowAttributes(d_, DefaultRootWindow(d_), &a);
    *width = a.width;
    *height = a.height;
    std::vector<uint32_t> px(static_cast<size_t>(a.width) * a.height);
    XImage* img = XGetImage(d_, DefaultRootWindow(d_), 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (img == nullptr) return {};
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x)
        px[static_cast<size_t>(y) * a.width + x] = XGetPixel(img, x, y) & 0xFFFFFF;
    }
    XDestroyImage(img);
    return px;
  }

  bool WindowManagerRunning() {
    const Atom check = XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d_, DefaultRootWindow(d_), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data != nullptr) XFree(data);
    return found;
  }

  // A top-level window with this title, anywhere below the root (a window manager reparents it).
  unsigned long FindWindow(const std::string& title) { return Find(DefaultRootWindow(d_), title); }
  // The same, once it appears within 20 s; 0 when it does not.
  unsigned long AwaitWindow(const std::string& title) {
    unsigned long id = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((id = FindWindow(title)) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return id;
  }

 private:
  unsigned long Find(unsigned long w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d_, w, &name) != 0 && name != nullptr) {
      const bool same = title == name;
      XFree(name);
      if (same) return w;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    unsigned long found = 0;
    if (XQueryTree(d_, w, &root, &parent, &children, &n) != 0) {
      for (unsigned int i = 0; i < n && found == 0; ++i) found = Find(children[i], title);
      if (children != nullptr) XFree(children);
    }
    return found;
  }

  Display* d_;
};

// What a window shows, 0xRRGGBB, cut to the 4:3 picture in its middle.
struct Picture {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

inline Picture PictureOfWindow(Display* d, unsigned long window) {
  Picture p;
  XWindowAttributes a;
  // A window that is not on the screen (yet) has no picture: XGetImage would be an X error,
  // which ends the process.
  if (XGetWindowAttributes(d, window, &a) == 0 || a.map_state != IsViewable || a.width < 4 || a.height < 3)
    return p;
  XImage* img = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (img == nullptr) return p;
  p.w = std::min(a.width, a.height * 4 / 3);
  p.h = p.w * 3 / 4;
  const int left = (a.width - p.w) / 2;
  const int top = (a.height - p.h) / 2;
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x)
      p.px[static_cast<size_t>(y) * p.w + x] = XGetPixel(img, left + x, top + y) & 0xFFFFFF;
  }
  XDestroyImage(img);
  return p;
}

// A key pressed on the window as the X server delivers it to the client: a KeyPress and a
// KeyRelease for the key that types `keysym`, with Shift where the character needs it.
inline void SendKey(Display* d, unsigned long window, KeySym keysym, bool shift = false) {
  XKeyEvent e{};
  e.display = d;
  e.window = window;
  e.root = DefaultRootWindow(d);
  e.subwindow = 0;
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(d, keysym);
  e.state = shift ? ShiftMask : 0;
  for (const int type : {KeyPress, KeyRelease}) {
    e.type = type;
    e.time = CurrentTime;
    XSendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
               reinterpret_cast<XEvent*>(&e));
  }
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

inline void SendText(Display* d, unsigned long window, const std::string& text) {
  for (const char c : text) {
    const bool upper = c >= 'A' && c <= 'Z';
    const KeySym sym =
        c == ' ' ? XK_space : XStringToKeysym(std::string(1, upper ? c + 'a' - 'A' : c).c_str());
    SendKey(d, window, sym, upper);
  }
}

}  // namespace tvx::testing
