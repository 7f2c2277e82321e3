#!/bin/sh
# The link's reliability figures: tensiovex-unit on a real pty, streamed for 3 minutes at the
# 9,600-baud pace and for 20 s at stress rate (frames back to back), counting lost frames, the
# CPU share of the program while it records and its longest main-loop pass.
#   tests/measure/link_soak.sh [BUILD_DIR]
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/release}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target link_bench tensiovex-unit -j4
"$build/link_bench" --benchmark_filter='BM_Pty(Paced/180|Stress)' --benchmark_counters_tabular=true
