#!/bin/sh
# The host layer (platform/) is the only code that touches the host. This check fails when a
# source of the program, the two text-mode programs or the simulated unit includes a host header
# or calls a host service directly. Programs' own mains (*_main.cpp) and tools are exempt.
cd "$(dirname "$0")/.." || exit 2
folders="frame screen measure analysis results trend print users setup deluser unit"
headers='#include <(SDL|termios|n?curses|unistd|fcntl|dirent|sys/|fstream|iostream|cstdio|chrono|thread|ctime|png|cairo)'
calls='\b(fopen|fprintf|printf|puts|getenv|std::cout|std::cerr|std::system|popen|localtime|gettimeofday|std::chrono|std::thread|exit\()'
found=$(grep -rnE "$headers" $folders --include='*.cpp' --include='*.h' | grep -v '_main\.cpp:')
found2=$(grep -rnE "$calls" $folders --include='*.cpp' --include='*.h' | grep -v '_main\.cpp:' | grep -vE '^[^:]+:[0-9]+:\s*//')
if [ -n "$found$found2" ]; then
  echo "Host services used outside platform/:"
  [ -n "$found" ] && echo "$found"
  [ -n "$found2" ] && echo "$found2"
  exit 1
fi
echo "no host service is used outside platform/"
