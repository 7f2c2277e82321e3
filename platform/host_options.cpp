#include "platform/host_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace tvx::platform {
namespace {

// A day that its month does not have (the 30th of February) would otherwise roll over into the
// next month, and the program would start on a date nobody asked for; trailing text is refused
// for the same reason.
bool ParseClockStart(const std::string& s, DateTime* t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  int dateEnd = 0;
  int timeEnd = 0;
  // %n stores how many characters were read and does not count towards n, so n is 3 for a bare
  // date and 5 with a time. "1990-02-03" gives n 3 and used 10, its full length; "1990-02-03T10"
  // gives n 4 and is refused.
  const int n = std::sscanf(s.c_str(), "%d-%d-%d%nT%d:%d%n", &y, &mo, &d, &dateEnd, &h, &mi, &timeEnd);
  const size_t used = static_cast<size_t>(n == 5 ? timeEnd : n == 3 ? dateEnd : 0);
  if ((n != 3 && n != 5) || used != s.size()) return false;
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59) return false;
  // The month's length is the distance between two firsts, with December reaching into January of
  // the next year. February 1990 gives 28, so day 30 is refused.
  const int64_t daysInMonth =
      DaysFromCivil(mo == 12 ? y + 1 : y, mo == 12 ? 1 : mo + 1, 1) - DaysFromCivil(y, mo, 1);
  if (d > daysInMonth) return false;
  *t = DateTime{y, mo, d, h, mi, 0};
  return true;
}

}  // namespace

void AddHostOptions(CLI::App& app, HostOptions& o, bool withPorts) {
  app.add_flag("--headless", o.headless, "no window: the screen is kept in memory (see --script)");
  app.add_option("--script", o.script, "drive the program from a script of key/type/wait/snap lines");
  app.add_flag("--realtime", o.realtime, "use the real clock in headless mode (for an external device)");
  app.add_option("--drive", o.drives, "map a drive letter to a folder, X=FOLDER (repeatable)");
  app.add_option("--clock", o.clockStart,
                 "start the virtual clock of headless mode at YYYY-MM-DDTHH:MM (default: now)");
  app.add_option("--workdir", o.workingFolder,
                 "the working folder, drive A: (without it: the current folder when it holds Measure.cfg, "
                 "else $TENSIOVEX_DATA, data-folder of the settings files, or the account's data folder)");
  app.add_flag("--visual-bell", o.visualBell, "a beep flashes the window's border instead of sounding");
  if (withPorts) {
    app.add_option(
        "--com1", o.com1,
        "COM1: a device or pty path, or sim[:key=value,...] for the simulated unit; overrides com1 "
        "of the settings files (man tensiovex.conf; without either: the one serial adapter in "
        "/dev/serial/by-id)");
    app.add_option("--com2", o.com2,
                   "COM2: as --com1; overrides com2 of the settings files (without either: that "
                   "adapter only while COM1 is not named either)");
    app.add_option(
        "--lpt1", o.lpt1,
        "printer: cups (the default CUPS printer; the default), cups:QUEUE, cups-raw:QUEUE "
        "(the stream unrendered), a file (jobs appended), a device, |command, or offline; overrides "
        "lpt1 of the settings files");
  }
}

std::unique_ptr<Host> BuildHost(const HostOptions& o, FrontendKind kind, const SerialFactory& serialFactory,
                                std::string* error, const JobRenderer& renderer) {
  HostParts parts;
  parts.headless = o.headless;
  if (o.headless && !o.realtime) {
    DateTime start;
    if (o.clockStart.empty()) {
      RealClock real;
      start = real.Now();
    } else if (!ParseClockStart(o.clockStart, &start)) {
      *error = "--clock wants YYYY-MM-DDTHH:MM, not " + o.clockStart;
      return nullptr;
    }
    parts.clock = std::make_unique<VirtualClock>(start);
  } else {
    parts.clock = std::make_unique<RealClock>();
  }
  Clock& clock = *parts.clock;

  parts.files = std::make_unique<FileSystem>(o.workingFolder);
  for (const std::string& d : o.drives) {
    if (d.size() < 3 || d[1] != '=' || !std::isalpha(static_cast<unsigned char>(d[0]))) {
      *error = "--drive wants X=FOLDER, not " + d;
      return nullptr;
    }
    parts.files->MapDrive(d[0], d.substr(2));
  }

  // A port nothing names takes the one serial adapter the system lists: COM1 always, COM2 only
  // while COM1 is unnamed too, so that on a machine with one adapter the unit answers whichever
  // port setup chose. Beside a named COM1 the adapter is most likely that one's, or another
  // device's, and nothing should be sent to it unasked.
  auto openPort = [&](const std::string& where, int number, std::unique_ptr<SerialPort>* port) {
    if (where.empty()) {
      *port = number == 1 || o.com1.empty() ? MakeAdapterSerialPort(o.serialAdapters, number, clock)
                                            : MakeUnnamedSerialPort(clock);
      return true;
    }
    if (serialFactory) {
      *port = serialFactory(where, clock, error);
      if (!*port) return false;
    } else {
      *port = MakeDeviceSerialPort(where, clock);
    }
    return true;
  };
  if (!openPort(o.com1, 1, &parts.com1) || !openPort(o.com2, 2, &parts.com2)) return nullptr;

  parts.printer = MakePrinter(o.lpt1, error, renderer);
  if (!parts.printer) return nullptr;

  if (!o.script.empty()) {
    parts.script = std::make_unique<Script>();
    if (!parts.script->LoadFile(o.script, error)) return nullptr;
  }

  if (o.headless) {
    parts.frontend =
        kind == FrontendKind::Terminal ? MakeHeadlessTerminalFrontend() : MakeHeadlessWindowFrontend();
  }
  if (!o.headless) {
    std::string why;
    parts.frontend = kind == FrontendKind::Window ? MakeSdlFrontend("Tensiovex", &why, o.visualBell)
                                                  : MakeTerminalFrontend(&why, o.visualBell);
    if (!parts.frontend) {
      *error = why + (kind == FrontendKind::Window ? " (try --headless)" : "");
      return nullptr;
    }
  }
  return std::make_unique<Host>(std::move(parts));
}

}  // namespace tvx::platform
