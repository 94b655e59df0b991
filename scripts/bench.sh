#!/usr/bin/env bash
# Builds the timing program in a Release build and runs it: saving, opening, filtering and
# recomputing large studies, each next to this machine's limit (plain read and write of the same
# bytes, a hand-written loop over the columns), and the peak memory of an open.
#
# Usage: scripts/bench.sh [a|b|e|all] [--scale F] [--folder DIR]
#        scripts/bench.sh entry [--records N]   (record entry steps against the keystroke budget)
# BENCH_BUILD_DIR chooses the build folder (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXALDRIN_TESTS=OFF > /dev/null
cmake --build "$build" --target study_bench entry_bench
echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
if [ "${1:-}" = entry ]; then
  shift
  exec "$build/bench/entry_bench" "$@"
fi
exec "$build/bench/study_bench" "$@"
