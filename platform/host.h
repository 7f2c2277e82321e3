#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/framebuffer.h"
#include "platform/frontend.h"
#include "platform/key.h"
#include "platform/printer.h"
#include "platform/script.h"
#include "platform/serial.h"
#include "platform/text_screen.h"

namespace tvx::platform {

// Thrown to end the process from deep inside the program (the script ran out, the host asked
// to stop); the program's main returns `status`.
struct HostExit {
  int status;
};

// The exit status when the window is destroyed while the program still has a question to ask.
inline constexpr int kLostWindowStatus = 130;
// The exit status of a headless program ended by SIGINT, SIGTERM or SIGHUP.
inline constexpr int kSignalledStatus = 130;

struct HostParts {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Frontend> frontend;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<Printer> printer;
  std::unique_ptr<SerialPort> com1;
  std::unique_ptr<SerialPort> com2;
  std::unique_ptr<Script> script;  // null: keys come from the front end only
  bool headless = false;           // text output to stdout, events to stderr
  std::ostream* out = nullptr;     // the system's text output (stdout when null)
  std::ostream* events = nullptr;  // beep / snap / exit lines in headless mode (stderr when null)
};

// Everything the program asks of DOS, the BIOS and the hardware. The program's code reaches the
// host only through this object.
class Host {
 public:
  explicit Host(HostParts parts);
  ~Host();

  Framebuffer& screen() { return screen_; }
  TextScreen& text() { return text_; }
  Clock& clock() { return *clock_; }
  FileSystem& files() { return *files_; }
  Printer& printer() { return *printer_; }
  SerialPort& serial(int number);  // 1 or 2
  bool headless() const { return headless_; }

  // Keyboard with BIOS meaning. PeekKey looks without taking; WaitKey blocks (sleeping, never
  // spinning). A poll that finds nothing lets the script take its next step.
  std::optional<Key> PeekKey();
  Key TakeKey();  // the key PeekKey returned (or waits for one)
  Key WaitKey();
  void PushKey(Key key);
  void FlushKeys();
  // A poll loop that found no key sleeps here for a moment on the event source.
  void IdleWait();

  // A pause that keeps serving the interrupt handlers (DelayUnit and friends).
  void Delay(uint64_t micros);

  // The receive handler (once per received byte) and the tick handler (18.2 Hz), delivered at
  // every poll point: key polls and waits, pauses and Service.
  void InstallInterrupts(SerialPort* port, std::function<void(uint8_t)> onByte, std::function<void()> onTick);
  void RemoveInterrupts();
  void Service();

  // The system's character output: a "$"-terminated text, one character (BEL beeps).
  void WriteDollarText(std::string_view text);
  void WriteChar(uint8_t ch);
  void Beep();
  uint64_t beepCount() const { return beeps_; }

  // The screen as a PNG (graphics) or UTF-8 text (.txt) file at a host path.
  bool Snapshot(const std::string& hostPath);

  // The user closed the window; the main menu treats it as a request to quit. Clearing it (to ask
  // first) ends the program when the window is gone for good.
  bool closeRequested() const;
  void ClearCloseRequest();

  [[noreturn]] void Exit(int status);
  // Writes the closing "exit N" event line in headless mode.
  void ReportExit(int status);

 private:
  // A headless program that was sent a signal ends here, at its next wait: every change of
  // the disk it had under way (none spans a wait) is finished.
  void EndIfSignalled();
  void Present();
  void Starved(bool blocking);
  uint64_t IdlePoll() const;
  void AdvanceVirtual(uint64_t micros);
  void Event(const std::string& line);

  Framebuffer screen_;
  TextScreen text_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Frontend> frontend_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<SerialPort> com1_;
  std::unique_ptr<SerialPort> com2_;
  std::unique_ptr<Script> script_;
  bool headless_;
  std::ostream* out_;
  std::ostream* events_;
  std::deque<Key> keys_;
  uint64_t beeps_ = 0;

  SerialPort* irqPort_ = nullptr;
  std::function<void(uint8_t)> onByte_;
  std::function<void()> onTick_;
  uint64_t nextTick_ = 0;
  bool inService_ = false;

  std::optional<uint64_t> waitUntil_;  // a script "wait" in progress
  uint64_t lastEmptyPeek_ = UINT64_MAX;
};

}  // namespace tvx::platform
