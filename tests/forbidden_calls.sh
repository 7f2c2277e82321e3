#!/bin/sh
# A host call in the program's code does not compile, and the error says what to use instead:
# one source with a call of each kind, compiled with core/forbidden.h forced in as the build does,
# must fail on every line with the stand-in's name.
#   forbidden_calls.sh COMPILER SOURCE_DIR
set -u
cxx=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# call | what the error names
cat >"$dir/cases" <<'CASES'
FILE* f = fopen("USER.NME", "rb");|Host::files()
int fd = ::open("USER.NME", 0);|Host::files()
unlink("USER.NME");|Host::files()
printf("%d", 1);|Host::WriteDollarText
std::cout << 1;|Host::WriteDollarText
int c = getchar();|Host::WaitKey
time_t t = time(nullptr);|Host::clock()
auto now = std::chrono::steady_clock::now();|Host::clock()
std::this_thread::sleep_for(std::chrono::milliseconds(1));|Host::Delay
const char* home = getenv("HOME");|platform/host_options.h
system("lp LPT1.PRN");|starts no other program
exit(1);|return a status from main
_exit(1);|return a status from main
signal(2, nullptr);|Host::closeRequested
tcgetattr(0, nullptr);|Host::serial()
SDL_Init(0);|Host::screen()
initscr();|Host::text()
cupsPrintFile(nullptr, nullptr, nullptr, 0, nullptr);|Host::printer()
CASES
{
  echo "void Program() {"
  cut -d'|' -f1 "$dir/cases"
  echo "}"
} >"$dir/program.cpp"
# clang stops at 20 errors unless told otherwise; g++ does not.
limit=
"$cxx" --version | grep -q clang && limit=-ferror-limit=0
"$cxx" -std=c++20 -fsyntax-only $limit -include "$src/core/forbidden.h" "$dir/program.cpp" >"$dir/errors" 2>&1
status=0
line=1
while IFS='|' read -r call instead; do
  line=$((line + 1))
  if ! grep -F "program.cpp:$line:" "$dir/errors" | grep "error:" | grep -qF "$instead"; then
    echo "not refused with \"$instead\": $call"
    status=1
  fi
done <"$dir/cases"
[ $status -eq 0 ] || { echo "--- the compiler said:"; cat "$dir/errors"; exit 1; }
echo "every host call is refused with what to use instead"
