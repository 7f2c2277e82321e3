#!/bin/sh
# The host layer (platform/) is the only code that touches the host. This check fails when a
# source of the program, the two text-mode programs or the simulated unit includes a host header
# or calls a host service directly. It is the second net: the build already refuses most of these
# (core/forbidden.h, and no host library on the program's include path). Programs' own mains
# (*_main.cpp), the tools and the forbidden header itself, which names them all, are exempt.
cd "$(dirname "$0")/.." || exit 2
folders="core program frame screen measure analysis results trend print users formats store setup deluser unit tools/check"
headers='#include <(SDL|termios|n?curses|unistd|fcntl|dirent|sys/|fstream|iostream|filesystem|cstdio|stdio\.h|chrono|thread|ctime|time\.h|csignal|signal\.h|png|cairo|cups|X11)'
calls='(\b(fopen|fprintf|printf|puts|getenv|std::cout|std::cerr|std::system|popen|localtime|gettimeofday|std::chrono|std::thread|std::filesystem|exit\()|(^|[^A-Za-z0-9_])::(open|read|write|close)\b)'
found=$(grep -rnE "$headers" $folders --include='*.cpp' --include='*.h' | grep -vE '_main\.cpp:|^core/forbidden\.h:')
found2=$(grep -rnE "$calls" $folders --include='*.cpp' --include='*.h' | grep -vE '_main\.cpp:|^core/forbidden\.h:' | grep -vE '^[^:]+:[0-9]+:\s*//')
if [ -n "$found$found2" ]; then
  echo "Host services used outside platform/:"
  [ -n "$found" ] && echo "$found"
  [ -n "$found2" ] && echo "$found2"
  exit 1
fi
echo "no host service is used outside platform/"
