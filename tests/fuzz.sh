#!/usr/bin/env bash
# Builds every libFuzzer target (tests/**/*_fuzz.cpp) with clang and runs each for a while:
#   tests/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]
# Defaults: 60 s per target, 4 targets at once, every target. Each corpus grows in
# build/fuzz/corpus/TARGET from the inputs kept beside the target (its regressions folder); a
# crash, a leak, a time-out or a broken check leaves its input in build/fuzz/findings/TARGET/,
# to be named and kept in that regressions folder. The executions of each run are listed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
parallel=4
while getopts t:j: opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

build=build/fuzz  # the fuzz preset's folder
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$parallel"

declare -A kept
for src in $(find tests -name '*_fuzz.cpp' | sort); do
  target=$(basename "$src" .cpp)
  folder=$(dirname "$src")/regressions
  name=${target%_fuzz}
  # Each target keeps its inputs in regressions/NAME/; the analysis target, the first, in
  # regressions/ itself.
  [ -d "$folder/$name" ] && folder=$folder/$name
  kept[$target]=$folder
done
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(printf '%s\n' "${!kept[@]}" | sort))

# The largest file of a reader, where it is above libFuzzer's default of 4,096 bytes or the largest
# kept input: a whole measurement file, a full trend index.
declare -A max_len=([analysis_fuzz]=14508 [measurement_recall_fuzz]=14508 [trend_index_fuzz]=19215)

run() {
  local target=$1
  local corpus=$build/corpus/$target findings=$build/findings/$target
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  # Past the limit of one input, and the memory a reader may take, libFuzzer reports the input.
  "$build/$target" -max_total_time="$seconds" -max_len="${max_len[$target]:-0}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "${kept[$target]}" >"$build/$target.log" 2>&1 || true
}

for target in "${targets[@]}"; do
  [ -n "${kept[$target]:-}" ] || { echo "no fuzz target $target" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  echo "fuzzing $target for $seconds s"
  run "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log" | tail -1)
  found=$(find "$build/findings/$target" -type f | wc -l)
  printf '%-22s %12s executions  %s findings\n' "$target" "${runs:-?}" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
