#!/bin/sh
# clang-tidy's bugprone and performance checks (the root .clang-tidy) over the program's own
# sources, every folder but the tests and the build folders: any finding fails, and the findings
# are listed. The compile commands are the build's (g++'s): clang is told to pass over the warning
# options it does not know and to keep its own warnings, which are not these checks, out of it.
#   clang_tidy.sh SOURCE_DIR BUILD_DIR
# Skipped (77) where clang-tidy is not installed (scripts/install-deps.sh installs it).
set -u
src=$1
build=$(cd "$2" 2>/dev/null && pwd) || { echo "no build folder $2"; exit 1; }
command -v clang-tidy >/dev/null 2>&1 || { echo "SKIPPED: clang-tidy is not installed"; exit 77; }
[ -f "$build/compile_commands.json" ] || { echo "no compile commands in $build"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$src" || exit 1
find . \( -path ./tests -o -path './build*' -o -path './.*' \) -prune -o -name '*.cpp' -print | sort |
  xargs -P "$(nproc)" -I{} sh -c '
    log="$1/$(echo "$2" | tr / _).log"
    clang-tidy -p "$0" --quiet --warnings-as-errors="*" --extra-arg=-Wno-unknown-warning-option \
      --extra-arg=-Wno-error "$2" >"$log" 2>&1 || echo "$2" >>"$1/failed"' "$build" "$out" {}
count=$(find . \( -path ./tests -o -path './build*' -o -path './.*' \) -prune -o -name '*.cpp' -print | wc -l)
if [ -s "$out/failed" ]; then
  # A finding in a header is told once, not once for every source that includes it.
  for f in $(sort "$out/failed"); do cat "$out/$(echo "$f" | tr / _).log"; done |
    awk '/^[^ ]+:[0-9]+:[0-9]+: (error|warning): / { show = !seen[$0]++ } /^Error while processing/ { print; next } show'
  echo "clang-tidy has findings in $(wc -l <"$out/failed") of $count sources"
  exit 1
fi
echo "clang-tidy: no findings in $count sources"
