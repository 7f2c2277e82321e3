#!/bin/sh
# Memory and processor time of `tensiovex` in its window, on an Xvfb of its own (1024 x 768).
# usage: tests/platform/sdl_window_bench.sh BUILD_DIR [WARMUP_SECONDS]
# First run: the first WARMUP seconds (title animation, default 8), then 10 seconds of idling in
# the main menu. Second run: a whole measurement on the simulated unit, driven by a script, 40
# seconds of it counted from the Start. Processor time is the scheduler's own count, to the
# nanosecond, summed over the process's threads (clock ticks are too coarse for a tenth of a
# percent). Memory is the resident set (VmRSS) and its peak since the start (VmHWM).
set -e
build=${1:?usage: $0 BUILD_DIR [WARMUP_SECONDS]}
build=$(cd "$build" && pwd)
warmup=${2:-8}
work=$(mktemp -d)
printf '411\004' > "$work/Measure.cfg"
printf 'key Enter\nwait 1000\nkey M\nkey s\nkey Enter\nkey Enter\nwait 600000\n' > "$work/road.txt"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
xvfb=$!
exec 3>&-
for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do [ -s "$work/display" ] && break; sleep 0.5; done
display=":$(cat "$work/display")"

cpu_ns() { cat /proc/$pid/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
kB() { awk -v k="$1" '$1 == k":" {print $2}' /proc/$pid/status; }
# The window gets SIGKILL: a close would ask about the unsaved measurement and wait.
stop() { kill -KILL $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; }

(cd "$work" && DISPLAY=$display exec "$build/tensiovex" --com1 sim >/dev/null 2>&1) &
pid=$!
sleep "$warmup"
t0=$(cpu_ns)
sleep 10
t1=$(cpu_ns)
rss=$(kB VmRSS)
hwm=$(kB VmHWM)
stop

(cd "$work" && DISPLAY=$display exec "$build/tensiovex" --com1 sim --script road.txt >/dev/null 2>&1) &
pid=$!
sleep 2
m0=$(cpu_ns)
sleep 40
m1=$(cpu_ns)
mhwm=$(kB VmHWM)
stop

kill -TERM $xvfb
wait $xvfb 2>/dev/null || true
rm -rf "$work"
echo "memory: main menu $((rss / 1024)) MB (VmRSS $rss kB), peak $((hwm / 1024)) MB (VmHWM $hwm kB);" \
     "peak during a measurement $((mhwm / 1024)) MB (VmHWM $mhwm kB)"
awk -v w="$warmup" -v a="$t0" -v b="$t1" -v c="$m0" -v d="$m1" 'BEGIN {
  printf "processor: start-up (%s s) %.0f ms; idle in the main menu %.1f ms in 10 s = %.2f%% of one core\n",
         w, a / 1e6, (b - a) / 1e6, (b - a) / 1e8
  printf "processor: a measurement, 40 s of it: %.0f ms = %.1f%% of one core\n", (d - c) / 1e6, (d - c) / 4e8 }'
