#!/bin/sh
# Processor time of `measure` idling in its window, on an Xvfb of its own.
# usage: tests/platform/sdl_idle_cpu.sh BUILD_DIR [WARMUP_SECONDS]
# The first WARMUP seconds (title animation, default 8) are counted apart from the 10 seconds of
# idling in the main menu that follow; 10 clock ticks in those 10 s are 1% of one core.
set -e
build=${1:?usage: $0 BUILD_DIR [WARMUP_SECONDS]}
warmup=${2:-8}
work=$(mktemp -d)
printf '411\004' > "$work/Measure.cfg"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
xvfb=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do [ -s "$work/display" ] && break; sleep 0.5; done
display=":$(cat "$work/display")"
(cd "$work" && DISPLAY=$display exec "$build/measure" --com1 sim >/dev/null 2>&1) &
pid=$!
sleep "$warmup"
hz=$(getconf CLK_TCK)
t0=$(awk '{print $14 + $15}' /proc/$pid/stat)
sleep 10
t1=$(awk '{print $14 + $15}' /proc/$pid/stat)
kill -TERM $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
kill -TERM $xvfb
wait $xvfb 2>/dev/null || true
rm -rf "$work"
echo "start-up ($warmup s): $t0 ticks; idle 10 s: $((t1 - t0)) ticks of $hz per second" \
     "= $(awk "BEGIN { printf \"%.2f\", ($t1 - $t0) * 100 / ($hz * 10) }")% of one core"
