// Forced into every source of the program's libraries (the build adds it with -include): the
// program reaches the host only through platform::Host and the other classes of the host
// interface, and a direct call of a host service here is a compile error that names this file,
// in the manner of ScummVM's common/forbidden.h. The host layer itself never includes it; code
// that must see the host anyway (none so far) defines TVX_HOST_LAYER before the first include.
#pragma once
#ifndef TVX_HOST_LAYER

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

#define TVX_FORBIDDEN(name) tvx_forbidden_host_call_see_core_forbidden_h_##name !

// Each name is undefined first, as the C library may define some of them as macros itself. The
// names are taken whole: std::remove of <algorithm> is refused with remove(), so erase and
// erase_if do that work here.

// C and C++ library services of the host: files and streams, the clock, the environment, commands,
// the end of the process, signals.
#undef fopen
#define fopen(...) TVX_FORBIDDEN(fopen)
#undef freopen
#define freopen(...) TVX_FORBIDDEN(freopen)
#undef fclose
#define fclose(...) TVX_FORBIDDEN(fclose)
#undef fread
#define fread(...) TVX_FORBIDDEN(fread)
#undef fwrite
#define fwrite(...) TVX_FORBIDDEN(fwrite)
#undef fseek
#define fseek(...) TVX_FORBIDDEN(fseek)
#undef ftell
#define ftell(...) TVX_FORBIDDEN(ftell)
#undef fflush
#define fflush(...) TVX_FORBIDDEN(fflush)
#undef fgets
#define fgets(...) TVX_FORBIDDEN(fgets)
#undef fputs
#define fputs(...) TVX_FORBIDDEN(fputs)
#undef fgetc
#define fgetc(...) TVX_FORBIDDEN(fgetc)
#undef fputc
#define fputc(...) TVX_FORBIDDEN(fputc)
#undef fprintf
#define fprintf(...) TVX_FORBIDDEN(fprintf)
#undef printf
#define printf(...) TVX_FORBIDDEN(printf)
#undef vprintf
#define vprintf(...) TVX_FORBIDDEN(vprintf)
#undef puts
#define puts(...) TVX_FORBIDDEN(puts)
#undef putchar
#define putchar(...) TVX_FORBIDDEN(putchar)
#undef getchar
#define getchar(...) TVX_FORBIDDEN(getchar)
#undef scanf
#define scanf(...) TVX_FORBIDDEN(scanf)
#undef perror
#define perror(...) TVX_FORBIDDEN(perror)
#undef remove
#define remove(...) TVX_FORBIDDEN(remove)
#undef rename
#define rename(...) TVX_FORBIDDEN(rename)
#undef tmpfile
#define tmpfile(...) TVX_FORBIDDEN(tmpfile)
#undef popen
#define popen(...) TVX_FORBIDDEN(popen)
#undef pclose
#define pclose(...) TVX_FORBIDDEN(pclose)
#undef time
#define time(...) TVX_FORBIDDEN(time)
#undef localtime
#define localtime(...) TVX_FORBIDDEN(localtime)
#undef localtime_r
#define localtime_r(...) TVX_FORBIDDEN(localtime_r)
#undef gmtime
#define gmtime(...) TVX_FORBIDDEN(gmtime)
#undef mktime
#define mktime(...) TVX_FORBIDDEN(mktime)
#undef strftime
#define strftime(...) TVX_FORBIDDEN(strftime)
#undef gettimeofday
#define gettimeofday(...) TVX_FORBIDDEN(gettimeofday)
#undef clock_gettime
#define clock_gettime(...) TVX_FORBIDDEN(clock_gettime)
#undef getenv
#define getenv(...) TVX_FORBIDDEN(getenv)
#undef setenv
#define setenv(...) TVX_FORBIDDEN(setenv)
#undef putenv
#define putenv(...) TVX_FORBIDDEN(putenv)
#undef system
#define system(...) TVX_FORBIDDEN(system)
#undef exit
#define exit(...) TVX_FORBIDDEN(exit)
#undef _exit
#define _exit(...) TVX_FORBIDDEN(_exit)
#undef quick_exit
#define quick_exit(...) TVX_FORBIDDEN(quick_exit)
#undef atexit
#define atexit(...) TVX_FORBIDDEN(atexit)
#undef signal
#define signal(...) TVX_FORBIDDEN(signal)
#undef sigaction
#define sigaction(...) TVX_FORBIDDEN(sigaction)
#undef raise
#define raise(...) TVX_FORBIDDEN(raise)
#undef kill
#define kill(...) TVX_FORBIDDEN(kill)

// The host's clocks, sleeping and standard streams by name (their headers come in above, or are
// refused where their declarations meet these).
#undef system_clock
#define system_clock TVX_FORBIDDEN(system_clock)
#undef steady_clock
#define steady_clock TVX_FORBIDDEN(steady_clock)
#undef high_resolution_clock
#define high_resolution_clock TVX_FORBIDDEN(high_resolution_clock)
#undef this_thread
#define this_thread TVX_FORBIDDEN(this_thread)
#undef cout
#define cout TVX_FORBIDDEN(cout)
#undef cerr
#define cerr TVX_FORBIDDEN(cerr)
#undef clog
#define clog TVX_FORBIDDEN(clog)

// POSIX: descriptors, folders, terminals, processes, sleeping.
#undef open
#define open(...) TVX_FORBIDDEN(open)
#undef openat
#define openat(...) TVX_FORBIDDEN(openat)
#undef creat
#define creat(...) TVX_FORBIDDEN(creat)
#undef read
#define read(...) TVX_FORBIDDEN(read)
#undef write
#define write(...) TVX_FORBIDDEN(write)
#undef close
#define close(...) TVX_FORBIDDEN(close)
#undef lseek
#define lseek(...) TVX_FORBIDDEN(lseek)
#undef fsync
#define fsync(...) TVX_FORBIDDEN(fsync)
#undef ioctl
#define ioctl(...) TVX_FORBIDDEN(ioctl)
#undef fcntl
#define fcntl(...) TVX_FORBIDDEN(fcntl)
#undef flock
#define flock(...) TVX_FORBIDDEN(flock)
#undef stat
#define stat(...) TVX_FORBIDDEN(stat)
#undef unlink
#define unlink(...) TVX_FORBIDDEN(unlink)
#undef mkdir
#define mkdir(...) TVX_FORBIDDEN(mkdir)
#undef rmdir
#define rmdir(...) TVX_FORBIDDEN(rmdir)
#undef opendir
#define opendir(...) TVX_FORBIDDEN(opendir)
#undef readdir
#define readdir(...) TVX_FORBIDDEN(readdir)
#undef chdir
#define chdir(...) TVX_FORBIDDEN(chdir)
#undef getcwd
#define getcwd(...) TVX_FORBIDDEN(getcwd)
#undef tcgetattr
#define tcgetattr(...) TVX_FORBIDDEN(tcgetattr)
#undef tcsetattr
#define tcsetattr(...) TVX_FORBIDDEN(tcsetattr)
#undef fork
#define fork(...) TVX_FORBIDDEN(fork)
#undef execv
#define execv(...) TVX_FORBIDDEN(execv)
#undef execvp
#define execvp(...) TVX_FORBIDDEN(execvp)
#undef sleep
#define sleep(...) TVX_FORBIDDEN(sleep)
#undef usleep
#define usleep(...) TVX_FORBIDDEN(usleep)
#undef nanosleep
#define nanosleep(...) TVX_FORBIDDEN(nanosleep)

// The host libraries: their headers are not on the program's include path, and a header reached
// by a longer path (<SDL2/SDL.h>, <ncursesw/curses.h>) stops at its first declaration of these
// (names, not calls: libpng declares its functions through macros).
#undef SDL_Init
#define SDL_Init TVX_FORBIDDEN(SDL_Init)
#undef SDL_Quit
#define SDL_Quit TVX_FORBIDDEN(SDL_Quit)
#undef SDL_CreateWindow
#define SDL_CreateWindow TVX_FORBIDDEN(SDL_CreateWindow)
#undef SDL_PollEvent
#define SDL_PollEvent TVX_FORBIDDEN(SDL_PollEvent)
#undef SDL_WaitEventTimeout
#define SDL_WaitEventTimeout TVX_FORBIDDEN(SDL_WaitEventTimeout)
#undef SDL_GetTicks
#define SDL_GetTicks TVX_FORBIDDEN(SDL_GetTicks)
#undef SDL_Delay
#define SDL_Delay TVX_FORBIDDEN(SDL_Delay)
#undef SDL_malloc
#define SDL_malloc TVX_FORBIDDEN(SDL_malloc)
#undef SDL_GetError
#define SDL_GetError TVX_FORBIDDEN(SDL_GetError)
#undef initscr
#define initscr TVX_FORBIDDEN(initscr)
#undef endwin
#define endwin TVX_FORBIDDEN(endwin)
#undef newwin
#define newwin TVX_FORBIDDEN(newwin)
#undef wrefresh
#define wrefresh TVX_FORBIDDEN(wrefresh)
#undef wgetch
#define wgetch TVX_FORBIDDEN(wgetch)
#undef waddch
#define waddch TVX_FORBIDDEN(waddch)
#undef png_create_write_struct
#define png_create_write_struct TVX_FORBIDDEN(png_create_write_struct)
#undef png_create_read_struct
#define png_create_read_struct TVX_FORBIDDEN(png_create_read_struct)
#undef cairo_create
#define cairo_create TVX_FORBIDDEN(cairo_create)
#undef cupsGetDests
#define cupsGetDests TVX_FORBIDDEN(cupsGetDests)
#undef cupsPrintFile
#define cupsPrintFile TVX_FORBIDDEN(cupsPrintFile)
#undef XOpenDisplay
#define XOpenDisplay TVX_FORBIDDEN(XOpenDisplay)

#endif  // TVX_HOST_LAYER
