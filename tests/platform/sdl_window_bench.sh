#!/bin/sh
# Memory and processor time of `measure` in its window, on an Xvfb of its own.
# usage: tests/platform/sdl_window_bench.sh BUILD_DIR [WARMUP_SECONDS]
# The first WARMUP seconds (title animation, default 8) are counted apart from the 10 seconds of
# idling in the main menu that follow. Processor time is the scheduler's own count, to the
# nanosecond, summed over the process's threads (clock ticks are too coarse for a tenth of a
# percent). Memory is the resident set in the main menu (VmRSS) and its peak since the start
# (VmHWM).
set -e
build=${1:?usage: $0 BUILD_DIR [WARMUP_SECONDS]}
build=$(cd "$build" && pwd)
warmup=${2:-8}
work=$(mktemp -d)
printf '411\004' > "$work/Measure.cfg"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
xvfb=$!
exec 3>&-
for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do [ -s "$work/display" ] && break; sleep 0.5; done
display=":$(cat "$work/display")"
(cd "$work" && DISPLAY=$display exec "$build/measure" --com1 sim >/dev/null 2>&1) &
pid=$!
sleep "$warmup"
cpu_ns() { cat /proc/$pid/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
t0=$(cpu_ns)
sleep 10
t1=$(cpu_ns)
rss=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
hwm=$(awk '/^VmHWM/ {print $2}' /proc/$pid/status)
kill -TERM $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
kill -TERM $xvfb
wait $xvfb 2>/dev/null || true
rm -rf "$work"
echo "resident in the main menu: $((rss / 1024)) MB (VmRSS $rss kB), peak $((hwm / 1024)) MB (VmHWM $hwm kB)"
awk -v w="$warmup" -v a="$t0" -v b="$t1" 'BEGIN {
  printf "processor: start-up (%s s) %.0f ms; idle in the main menu %.1f ms in 10 s = %.2f%% of one core\n",
         w, a / 1e6, (b - a) / 1e6, (b - a) / 1e8 }'
