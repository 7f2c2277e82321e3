#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/framebuffer.h"
#include "platform/key.h"
#include "platform/text_screen.h"

namespace tvx::platform {

// What the user sees and types on: an SDL window, a terminal, or nothing (headless).
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Moves waiting host input into the key queue without blocking.
  virtual void Pump(std::deque<Key>& keys) = 0;
  // Sleeps until input may be there or `micros` have passed.
  virtual void WaitForInput(uint64_t micros) = 0;
  // Shows the picture: the framebuffer while a graphics mode is set, the text screen otherwise.
  // Called at every wait and during pauses; a front end throttles it itself, and shows a picture
  // it held back at a later call.
  virtual void Present(const Framebuffer& fb, const TextScreen& text) = 0;
  // The user closed the window (or the terminal went away).
  virtual bool CloseRequested() const { return false; }
  virtual void ClearCloseRequest() {}
  // The window is gone for good (destroyed by the display server): nothing can be shown or typed
  // any more, and CloseRequested stays true whatever is cleared.
  virtual bool Lost() const { return false; }
  virtual void Beep() {}
  // SIGINT, SIGTERM or SIGHUP came to a headless program that ends at its next wait.
  virtual bool Signalled() const { return false; }
  // A snapshot key the program never sees was pressed (F12): the front end asks the host to save
  // one.
  virtual bool TakeSnapshotRequest() { return false; }
};

class NullFrontend final : public Frontend {
 public:
  void Pump(std::deque<Key>&) override {}
  // No input ever comes from here (keys come from the script), so on the real clock a menu that
  // waits for input just sleeps instead of spinning a core.
  void WaitForInput(uint64_t micros) override;
  void Present(const Framebuffer&, const TextScreen&) override {}
};

// The SDL window (null when no display can be opened; `error` then says why). With `visualBell`
// a beep flashes the window's border instead of sounding; without it, it does so only when no
// sound can be played.
std::unique_ptr<Frontend> MakeSdlFrontend(const std::string& title, std::string* error,
                                          bool visualBell = false);
// The terminal, through ncurses, for the text-mode programs. With `visualBell` a beep flashes the
// terminal instead of ringing it.
std::unique_ptr<Frontend> MakeTerminalFrontend(std::string* error, bool visualBell = false);
// The text-mode programs with --headless: no screen, but SIGINT, SIGTERM and SIGHUP end them
// through their orderly path, as on a terminal.
std::unique_ptr<Frontend> MakeHeadlessTerminalFrontend();
// The graphics program with --headless: no window, and SIGINT, SIGTERM and SIGHUP end it at its
// next wait for a key or a pause, with status 130. It has nothing to ask by then: no change of
// the disk spans a wait, so what it was writing is finished, and nobody is there to answer a
// question about an unsaved measurement.
std::unique_ptr<Frontend> MakeHeadlessWindowFrontend();

}  // namespace tvx::platform
