// The terminal front end of the text-mode programs: the 80 x 25 text screen through ncurses,
// code page 437 shown as Unicode, the attributes' colours, and terminal keys translated to the
// character and scan codes the BIOS would have reported.
//
// The terminal must come back as it was found on every way out: the destructor ends curses, and
// SIGINT, SIGTERM and SIGHUP (the terminal closed) only raise a flag that the key wait reports as
// a close request, so the program ends through its own orderly path (a user list is never left
// half rewritten) and the destructor runs.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cwchar>
#include <thread>

#include "platform/host_options.h"
#include "platform/terminal_keys.h"

namespace tvx::platform {
namespace {

// Set by the signal handlers, read by the front end at its next poll. A sig_atomic_t is the only
// thing a handler may touch; there is one terminal per process.
volatile std::sig_atomic_t gSignalled = 0;

extern "C" void OnTerminalSignal(int) { gSignalled = 1; }

// PC colour numbers (blue is 1, red 4) to curses colour numbers (red is 1, blue 4).
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalFrontend final : public Frontend {
 public:
  explicit TerminalFrontend(bool visualBell) : visualBell_(visualBell) {}
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  bool Start(std::string* error) {
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
      *error = "the text screen needs a terminal on standard input and output (try --headless)";
      return false;
    }
    std::setlocale(LC_ALL, "");
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      *error = "the terminal type is not known to ncurses (check TERM, or try --headless)";
      return false;
    }
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    if (has_colors()) {
      start_color();
      colours16_ = COLORS >= 16;
    }
    InstallHandlers();
    started_ = true;
    return true;
  }

  ~TerminalFrontend() override {
    if (!started_) return;
    endwin();
    delscreen(screen_);
    RestoreHandlers();
  }

  void Pump(std::deque<Key>& keys) override {
    CheckSignals();
    if (closed_) return;
    for (;;) {
      wint_t ch = 0;
      const int kind = wget_wch(stdscr, &ch);
      if (kind == ERR) break;
      if (kind == KEY_CODE_YES) {
        const Key k = TerminalKeyToBios(ch, true);
        if (k.code != 0 || k.scan != 0) keys.push_back(k);
        if (ch == static_cast<wint_t>(KEY_RESIZE)) dirty_ = resized_ = true;
        continue;
      }
      if (ch == 0x1B) {
        // Esc that ncurses could not join to a function key: a character right behind it is
        // the terminal's way of sending Alt with that character.
        wint_t next = 0;
        const int nextKind = wget_wch(stdscr, &next);
        if (nextKind == OK && next >= 0x20 && next < 0x7F) {
          keys.push_back(AltKey(next));
          continue;
        }
        keys.push_back(TerminalKeyToBios(0x1B, false));
        if (nextKind != ERR) {
          const Key k = TerminalKeyToBios(next, nextKind == KEY_CODE_YES);
          if (k.code != 0 || k.scan != 0) keys.push_back(k);
        }
        continue;
      }
      const Key k = TerminalKeyToBios(ch, false);
      if (k.code != 0 || k.scan != 0) keys.push_back(k);
    }
  }

  void WaitForInput(uint64_t micros) override {
    CheckSignals();
    if (closed_) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(micros / 1000));
    if (r < 0 && errno != EINTR) closed_ = true;
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) closed_ = true;
    CheckSignals();
  }

  void Present(const Framebuffer&, const TextScreen& text) override {
    if (closed_) return;
    if (!dirty_ && text.generation() == shown_) return;
    shown_ = text.generation();
    dirty_ = false;
    if (resized_ || !text.active) erase();
    resized_ = false;
    if (text.active) {
      const int rows = LINES < TextScreen::kRows ? LINES : TextScreen::kRows;
      const int cols = COLS < TextScreen::kColumns ? COLS : TextScreen::kColumns;
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) DrawCell(r, c, text.at(r, c));
      }
      if (text.cursorRow < rows && text.cursorCol < cols) {
        curs_set(1);
        move(text.cursorRow, text.cursorCol);
      } else {
        curs_set(0);
      }
    }
    refresh();
  }

  bool CloseRequested() const override { return closed_; }
  void ClearCloseRequest() override {}
  void Beep() override {
    if (closed_) return;
    if (visualBell_) {
      flash();
    } else {
      beep();
    }
  }

 private:
  void InstallHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnTerminalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
    sigaction(SIGHUP, &sa, &oldHup_);
  }

  void RestoreHandlers() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
  }

  void CheckSignals() {
    if (gSignalled != 0) closed_ = true;
  }

  // The curses colour pair of a foreground and background PC colour, made on first use.
  short PairOf(int fg, int bg) {
    const int index = bg * 16 + fg;
    if (pairs_[index] == 0) {
      if (nextPair_ >= COLOR_PAIRS) return 0;
      const short cfg = static_cast<short>(kCursesColour[fg & 7] + ((fg & 8) != 0 && colours16_ ? 8 : 0));
      init_pair(nextPair_, cfg, kCursesColour[bg & 7]);
      pairs_[index] = nextPair_++;
    }
    return pairs_[index];
  }

  void DrawCell(int row, int col, const TextScreen::Cell& cell) {
    wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    const int fg = cell.attr & 0x0F;
    const int bg = (cell.attr >> 4) & 0x07;
    if (has_colors()) {
      pair = PairOf(fg, bg);
      if ((fg & 8) != 0 && !colours16_) attrs |= A_BOLD;
    } else {
      // A monochrome terminal: bright is bold, a light background is reverse video.
      if ((fg & 8) != 0) attrs |= A_BOLD;
      if (bg == 7) attrs |= A_REVERSE;
    }
    if ((cell.attr & 0x80) != 0) attrs |= A_BLINK;
    cchar_t cc;
    setcchar(&cc, wc, attrs, pair, nullptr);
    mvadd_wch(row, col, &cc);
  }

  SCREEN* screen_ = nullptr;
  bool started_ = false;
  bool colours16_ = false;
  bool closed_ = false;
  bool visualBell_ = false;
  bool dirty_ = true;
  bool resized_ = false;
  uint64_t shown_ = UINT64_MAX;
  std::array<short, 128> pairs_{};
  short nextPair_ = 1;
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  struct sigaction oldHup_ {};
};

}  // namespace

namespace {

// The programs run headless: no screen, keys from the script. SIGINT, SIGTERM and SIGHUP are
// caught: the text-mode programs get the same answer as on a terminal (a close request at the
// next key wait), so they end through their own orderly path however they are run; the graphics
// program, which would ask about an unsaved measurement with nobody to answer, is ended by the
// host at its next wait.
class HeadlessFrontend final : public Frontend {
 public:
  explicit HeadlessFrontend(bool endsAtWait) : endsAtWait_(endsAtWait) {
    struct sigaction sa {};
    sa.sa_handler = OnTerminalSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
    sigaction(SIGHUP, &sa, &oldHup_);
  }
  HeadlessFrontend(const HeadlessFrontend&) = delete;
  HeadlessFrontend& operator=(const HeadlessFrontend&) = delete;
  ~HeadlessFrontend() override {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
  }

  void Pump(std::deque<Key>&) override {}
  void WaitForInput(uint64_t micros) override {
    // In short slices: a sleep resumed after the signal would let the wait run on.
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    while (gSignalled == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void Present(const Framebuffer&, const TextScreen&) override {}
  bool CloseRequested() const override { return !endsAtWait_ && gSignalled != 0; }
  bool Signalled() const override { return endsAtWait_ && gSignalled != 0; }

 private:
  bool endsAtWait_;
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  struct sigaction oldHup_ {};
};

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessWindowFrontend() { return std::make_unique<HeadlessFrontend>(true); }

std::unique_ptr<Frontend> MakeHeadlessTerminalFrontend() {
  return std::make_unique<HeadlessFrontend>(false);
}

std::unique_ptr<Frontend> MakeTerminalFrontend(std::string* error, bool visualBell) {
  auto frontend = std::make_unique<TerminalFrontend>(visualBell);
  if (!frontend->Start(error)) return nullptr;
  return frontend;
}

}  // namespace tvx::platform
