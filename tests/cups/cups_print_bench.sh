#!/bin/sh
# How long Ctrl-P takes to hand a VGA screen to CUPS: whole runs of measure (headless) that print
# the title screen once, on a private CUPS server with a cups-pdf queue, against the same runs
# printing to /dev/null. The difference is the render and the submission of one job.
#
#   tests/cups/cups_print_bench.sh [BUILD_DIR] [RUNS]     (as root; BUILD_DIR default build/run)
set -eu
build=$(cd "${1:-build/run}" && pwd)
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/tvx-cups-bench.XXXXXX)
trap '"$here/private_cupsd.sh" stop "$dir"; rm -rf "$dir"' EXIT
socket=$("$here/private_cupsd.sh" start "$dir") || { echo "no private CUPS server here"; exit 77; }
export CUPS_SERVER="$socket"
mkdir -p "$dir/work"
printf 'wait 4000\nkey Ctrl-P\nkey Esc\nkey S\n' >"$dir/print.script"

measure_runs() {  # config lpt1 -> median milliseconds of the runs
  printf '%s\004' "$1" >"$dir/work/Measure.cfg"
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s%N)
    "$build/tensiovex" --headless --workdir "$dir/work" --script "$dir/print.script" --lpt1 "$2" \
      >/dev/null 2>"$dir/events"
    end=$(date +%s%N)
    grep -q 'printer:' "$dir/events" && { cat "$dir/events" >&2; exit 1; }
    echo $(((end - start) / 1000000))
    i=$((i + 1))
  done | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

for printer in "431 LaserJet" "411 Epson-FX" "421 Epson-LQ"; do
  config=${printer% *}
  name=${printer#* }
  cups=$(measure_runs "$config" cups:tvxpdf)
  null=$(measure_runs "$config" /dev/null)
  echo "$name VGA: whole run $cups ms printing through CUPS, $null ms printing to /dev/null (median of $runs)"
done
