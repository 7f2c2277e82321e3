// Forced into every source of the program's libraries (the build adds it with -include): the
// program reaches the host only through platform::Host and the other classes of the host
// interface, and a direct call of a host service here is a compile error that names this file
// and says what to use instead, in the manner of ScummVM's common/forbidden.h. The host layer,
// the tools, the programs' mains and the tests are built without it; code that must reach the
// host belongs there, so there is no way to switch it off in the program's code.
#pragma once

// Declared first, so that the macros below catch only the program's own calls and not the
// library's declarations; these come with the standard headers the program uses anyway.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

// A refused name expands to an error that says what to use instead (a pragma takes one string,
// so each is whole), then to an identifier no declaration has, for any compiler that would let the
// pragma pass.
#define TVX_FORBIDDEN_PRAGMA(text) _Pragma(#text)
#define TVX_FORBIDDEN_ERROR(instead) TVX_FORBIDDEN_PRAGMA(GCC error instead)
#define TVX_FORBIDDEN(name, instead) \
  TVX_FORBIDDEN_ERROR(instead) tvx_forbidden_host_call_see_core_forbidden_h_##name !

#define TVX_INSTEAD_FILES "host call: use the files of platform::Host (Host::files(), platform/files.h)"
#define TVX_INSTEAD_TEXT "host call: use the host's text output (Host::WriteDollarText, platform/host.h)"
#define TVX_INSTEAD_KEYS "host call: use the host's keyboard (Host::WaitKey, PeekKey; platform/host.h)"
#define TVX_INSTEAD_CLOCK "host call: use the host clock (Host::clock(), platform/clock.h)"
#define TVX_INSTEAD_PAUSE "host call: use the host's pauses (Host::Delay, platform/host.h; platform/timing.h)"
#define TVX_INSTEAD_OPTIONS "host call: use the host options and settings (platform/host_options.h)"
#define TVX_INSTEAD_COMMANDS "host call with no stand-in: the program's code starts no other program"
#define TVX_INSTEAD_EXIT "host call: return a status from main (or Host::Exit, platform/host.h)"
#define TVX_INSTEAD_SIGNALS "host call with no stand-in: the host layer takes signals (Host::closeRequested)"
#define TVX_INSTEAD_DEVICES "host call: use the host's serial ports (Host::serial(), platform/serial.h)"
#define TVX_INSTEAD_WINDOW "host call: draw on Host::screen() (platform/framebuffer.h), the host's window"
#define TVX_INSTEAD_MEMORY "host call: use the standard containers (std::vector, std::make_unique)"
#define TVX_INSTEAD_ERRORS "host call with no stand-in: the host layer reports its own errors"
#define TVX_INSTEAD_TERMINAL "host call: write on Host::text() (platform/text_screen.h, platform/text_bios.h)"
#define TVX_INSTEAD_SNAPSHOT "host call: use Host::Snapshot (platform/host.h)"
#define TVX_INSTEAD_PRINTER "host call: print through Host::printer() (platform/printer.h)"

// Each name is undefined first, as the C library may define some of them as macros itself. The
// names are taken whole: std::remove of <algorithm> is refused with remove(), so erase and
// erase_if do that work here.

// C and C++ library services of the host: files and streams, the clock, the environment, commands,
// the end of the process, signals.
#undef fopen
#define fopen(...) TVX_FORBIDDEN(fopen, TVX_INSTEAD_FILES)
#undef freopen
#define freopen(...) TVX_FORBIDDEN(freopen, TVX_INSTEAD_FILES)
#undef fclose
#define fclose(...) TVX_FORBIDDEN(fclose, TVX_INSTEAD_FILES)
#undef fread
#define fread(...) TVX_FORBIDDEN(fread, TVX_INSTEAD_FILES)
#undef fwrite
#define fwrite(...) TVX_FORBIDDEN(fwrite, TVX_INSTEAD_FILES)
#undef fseek
#define fseek(...) TVX_FORBIDDEN(fseek, TVX_INSTEAD_FILES)
#undef ftell
#define ftell(...) TVX_FORBIDDEN(ftell, TVX_INSTEAD_FILES)
#undef fflush
#define fflush(...) TVX_FORBIDDEN(fflush, TVX_INSTEAD_TEXT)
#undef fgets
#define fgets(...) TVX_FORBIDDEN(fgets, TVX_INSTEAD_FILES)
#undef fputs
#define fputs(...) TVX_FORBIDDEN(fputs, TVX_INSTEAD_FILES)
#undef fgetc
#define fgetc(...) TVX_FORBIDDEN(fgetc, TVX_INSTEAD_FILES)
#undef fputc
#define fputc(...) TVX_FORBIDDEN(fputc, TVX_INSTEAD_FILES)
#undef fprintf
#define fprintf(...) TVX_FORBIDDEN(fprintf, TVX_INSTEAD_TEXT)
#undef printf
#define printf(...) TVX_FORBIDDEN(printf, TVX_INSTEAD_TEXT)
#undef vprintf
#define vprintf(...) TVX_FORBIDDEN(vprintf, TVX_INSTEAD_TEXT)
#undef puts
#define puts(...) TVX_FORBIDDEN(puts, TVX_INSTEAD_TEXT)
#undef putchar
#define putchar(...) TVX_FORBIDDEN(putchar, TVX_INSTEAD_TEXT)
#undef getchar
#define getchar(...) TVX_FORBIDDEN(getchar, TVX_INSTEAD_KEYS)
#undef scanf
#define scanf(...) TVX_FORBIDDEN(scanf, TVX_INSTEAD_KEYS)
#undef perror
#define perror(...) TVX_FORBIDDEN(perror, TVX_INSTEAD_TEXT)
#undef remove
#define remove(...) TVX_FORBIDDEN(remove, TVX_INSTEAD_FILES)
#undef rename
#define rename(...) TVX_FORBIDDEN(rename, TVX_INSTEAD_FILES)
#undef tmpfile
#define tmpfile(...) TVX_FORBIDDEN(tmpfile, TVX_INSTEAD_FILES)
#undef popen
#define popen(...) TVX_FORBIDDEN(popen, TVX_INSTEAD_COMMANDS)
#undef pclose
#define pclose(...) TVX_FORBIDDEN(pclose, TVX_INSTEAD_COMMANDS)
#undef time
#define time(...) TVX_FORBIDDEN(time, TVX_INSTEAD_CLOCK)
#undef localtime
#define localtime(...) TVX_FORBIDDEN(localtime, TVX_INSTEAD_CLOCK)
#undef localtime_r
#define localtime_r(...) TVX_FORBIDDEN(localtime_r, TVX_INSTEAD_CLOCK)
#undef gmtime
#define gmtime(...) TVX_FORBIDDEN(gmtime, TVX_INSTEAD_CLOCK)
#undef mktime
#define mktime(...) TVX_FORBIDDEN(mktime, TVX_INSTEAD_CLOCK)
#undef strftime
#define strftime(...) TVX_FORBIDDEN(strftime, TVX_INSTEAD_CLOCK)
#undef gettimeofday
#define gettimeofday(...) TVX_FORBIDDEN(gettimeofday, TVX_INSTEAD_CLOCK)
#undef clock_gettime
#define clock_gettime(...) TVX_FORBIDDEN(clock_gettime, TVX_INSTEAD_CLOCK)
#undef getenv
#define getenv(...) TVX_FORBIDDEN(getenv, TVX_INSTEAD_OPTIONS)
#undef setenv
#define setenv(...) TVX_FORBIDDEN(setenv, TVX_INSTEAD_OPTIONS)
#undef putenv
#define putenv(...) TVX_FORBIDDEN(putenv, TVX_INSTEAD_OPTIONS)
#undef system
#define system(...) TVX_FORBIDDEN(system, TVX_INSTEAD_COMMANDS)
#undef exit
#define exit(...) TVX_FORBIDDEN(exit, TVX_INSTEAD_EXIT)
#undef _exit
// The C library's own _exit, refused by its name.
#define _exit(...) TVX_FORBIDDEN(_exit, TVX_INSTEAD_EXIT)  // NOLINT(bugprone-reserved-identifier)
#undef quick_exit
#define quick_exit(...) TVX_FORBIDDEN(quick_exit, TVX_INSTEAD_EXIT)
#undef atexit
#define atexit(...) TVX_FORBIDDEN(atexit, TVX_INSTEAD_EXIT)
#undef signal
#define signal(...) TVX_FORBIDDEN(signal, TVX_INSTEAD_SIGNALS)
#undef sigaction
#define sigaction(...) TVX_FORBIDDEN(sigaction, TVX_INSTEAD_SIGNALS)
#undef raise
#define raise(...) TVX_FORBIDDEN(raise, TVX_INSTEAD_SIGNALS)
#undef kill
#define kill(...) TVX_FORBIDDEN(kill, TVX_INSTEAD_SIGNALS)

// The host's clocks, sleeping and standard streams by name (their headers come in above, or are
// refused where their declarations meet these).
#undef system_clock
#define system_clock TVX_FORBIDDEN(system_clock, TVX_INSTEAD_CLOCK)
#undef steady_clock
#define steady_clock TVX_FORBIDDEN(steady_clock, TVX_INSTEAD_CLOCK)
#undef high_resolution_clock
#define high_resolution_clock TVX_FORBIDDEN(high_resolution_clock, TVX_INSTEAD_CLOCK)
#undef this_thread
#define this_thread TVX_FORBIDDEN(this_thread, TVX_INSTEAD_PAUSE)
#undef cout
#define cout TVX_FORBIDDEN(cout, TVX_INSTEAD_TEXT)
#undef cerr
#define cerr TVX_FORBIDDEN(cerr, TVX_INSTEAD_TEXT)
#undef clog
#define clog TVX_FORBIDDEN(clog, TVX_INSTEAD_TEXT)

// POSIX: descriptors, folders, terminals, processes, sleeping.
#undef open
#define open(...) TVX_FORBIDDEN(open, TVX_INSTEAD_FILES)
#undef openat
#define openat(...) TVX_FORBIDDEN(openat, TVX_INSTEAD_FILES)
#undef creat
#define creat(...) TVX_FORBIDDEN(creat, TVX_INSTEAD_FILES)
#undef read
#define read(...) TVX_FORBIDDEN(read, TVX_INSTEAD_FILES)
#undef write
#define write(...) TVX_FORBIDDEN(write, TVX_INSTEAD_FILES)
#undef close
#define close(...) TVX_FORBIDDEN(close, TVX_INSTEAD_FILES)
#undef lseek
#define lseek(...) TVX_FORBIDDEN(lseek, TVX_INSTEAD_FILES)
#undef fsync
#define fsync(...) TVX_FORBIDDEN(fsync, TVX_INSTEAD_FILES)
#undef ioctl
#define ioctl(...) TVX_FORBIDDEN(ioctl, TVX_INSTEAD_DEVICES)
#undef fcntl
#define fcntl(...) TVX_FORBIDDEN(fcntl, TVX_INSTEAD_FILES)
#undef flock
#define flock(...) TVX_FORBIDDEN(flock, TVX_INSTEAD_FILES)
#undef stat
#define stat(...) TVX_FORBIDDEN(stat, TVX_INSTEAD_FILES)
#undef unlink
#define unlink(...) TVX_FORBIDDEN(unlink, TVX_INSTEAD_FILES)
#undef mkdir
#define mkdir(...) TVX_FORBIDDEN(mkdir, TVX_INSTEAD_FILES)
#undef rmdir
#define rmdir(...) TVX_FORBIDDEN(rmdir, TVX_INSTEAD_FILES)
#undef opendir
#define opendir(...) TVX_FORBIDDEN(opendir, TVX_INSTEAD_FILES)
#undef readdir
#define readdir(...) TVX_FORBIDDEN(readdir, TVX_INSTEAD_FILES)
#undef chdir
#define chdir(...) TVX_FORBIDDEN(chdir, TVX_INSTEAD_FILES)
#undef getcwd
#define getcwd(...) TVX_FORBIDDEN(getcwd, TVX_INSTEAD_FILES)
#undef tcgetattr
#define tcgetattr(...) TVX_FORBIDDEN(tcgetattr, TVX_INSTEAD_DEVICES)
#undef tcsetattr
#define tcsetattr(...) TVX_FORBIDDEN(tcsetattr, TVX_INSTEAD_DEVICES)
#undef fork
#define fork(...) TVX_FORBIDDEN(fork, TVX_INSTEAD_COMMANDS)
#undef execv
#define execv(...) TVX_FORBIDDEN(execv, TVX_INSTEAD_COMMANDS)
#undef execvp
#define execvp(...) TVX_FORBIDDEN(execvp, TVX_INSTEAD_COMMANDS)
#undef sleep
#define sleep(...) TVX_FORBIDDEN(sleep, TVX_INSTEAD_PAUSE)
#undef usleep
#define usleep(...) TVX_FORBIDDEN(usleep, TVX_INSTEAD_PAUSE)
#undef nanosleep
#define nanosleep(...) TVX_FORBIDDEN(nanosleep, TVX_INSTEAD_PAUSE)

// The host libraries: their headers are not on the program's include path, and a header reached
// by a longer path (<SDL2/SDL.h>, <ncursesw/curses.h>) stops at its first declaration of these
// (names, not calls: libpng declares its functions through macros).
#undef SDL_Init
#define SDL_Init TVX_FORBIDDEN(SDL_Init, TVX_INSTEAD_WINDOW)
#undef SDL_Quit
#define SDL_Quit TVX_FORBIDDEN(SDL_Quit, TVX_INSTEAD_WINDOW)
#undef SDL_CreateWindow
#define SDL_CreateWindow TVX_FORBIDDEN(SDL_CreateWindow, TVX_INSTEAD_WINDOW)
#undef SDL_PollEvent
#define SDL_PollEvent TVX_FORBIDDEN(SDL_PollEvent, TVX_INSTEAD_WINDOW)
#undef SDL_WaitEventTimeout
#define SDL_WaitEventTimeout TVX_FORBIDDEN(SDL_WaitEventTimeout, TVX_INSTEAD_WINDOW)
#undef SDL_GetTicks
#define SDL_GetTicks TVX_FORBIDDEN(SDL_GetTicks, TVX_INSTEAD_CLOCK)
#undef SDL_Delay
#define SDL_Delay TVX_FORBIDDEN(SDL_Delay, TVX_INSTEAD_PAUSE)
#undef SDL_malloc
#define SDL_malloc TVX_FORBIDDEN(SDL_malloc, TVX_INSTEAD_MEMORY)
#undef SDL_GetError
#define SDL_GetError TVX_FORBIDDEN(SDL_GetError, TVX_INSTEAD_ERRORS)
#undef initscr
#define initscr TVX_FORBIDDEN(initscr, TVX_INSTEAD_TERMINAL)
#undef endwin
#define endwin TVX_FORBIDDEN(endwin, TVX_INSTEAD_TERMINAL)
#undef newwin
#define newwin TVX_FORBIDDEN(newwin, TVX_INSTEAD_TERMINAL)
#undef wrefresh
#define wrefresh TVX_FORBIDDEN(wrefresh, TVX_INSTEAD_TERMINAL)
#undef wgetch
#define wgetch TVX_FORBIDDEN(wgetch, TVX_INSTEAD_KEYS)
#undef waddch
#define waddch TVX_FORBIDDEN(waddch, TVX_INSTEAD_TERMINAL)
#undef png_create_write_struct
#define png_create_write_struct TVX_FORBIDDEN(png_create_write_struct, TVX_INSTEAD_SNAPSHOT)
#undef png_create_read_struct
#define png_create_read_struct TVX_FORBIDDEN(png_create_read_struct, TVX_INSTEAD_SNAPSHOT)
#undef cairo_create
#define cairo_create TVX_FORBIDDEN(cairo_create, TVX_INSTEAD_PRINTER)
#undef cupsGetDests
#define cupsGetDests TVX_FORBIDDEN(cupsGetDests, TVX_INSTEAD_PRINTER)
#undef cupsPrintFile
#define cupsPrintFile TVX_FORBIDDEN(cupsPrintFile, TVX_INSTEAD_PRINTER)
#undef XOpenDisplay
#define XOpenDisplay TVX_FORBIDDEN(XOpenDisplay, TVX_INSTEAD_WINDOW)

