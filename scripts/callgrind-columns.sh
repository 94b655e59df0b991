#!/usr/bin/env bash
# Counts the instructions of one small workload over the value columns (bench/column_runs_bench:
# reading every cell, a record filter, a computed variable, writing and reading every column) at
# an older commit and in this checkout, both built in Release, and prints them side by side.
# By default the older commit is the one before the value columns were kept in blocks.
#
# Usage: scripts/callgrind-columns.sh [OLD_COMMIT] [RECORDS]
# CALLGRIND_DIR holds the older sources, both builds' outputs and the counts (default
# /tmp/vexaldrin-callgrind); BENCH_BUILD_DIR is this checkout's Release build (default
# build-bench). Needs valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 1; }
if [ -n "${1:-}" ]; then
  old=$(git rev-parse --verify "$1^{commit}")
else
  first_blocks=$(git log --format=%H -S 'class TBlockVector' -- model/ColumnStorage.h | tail -1)
  old=$(git rev-parse "$first_blocks^")
fi
records=${2:-100000}
folder=${CALLGRIND_DIR:-/tmp/vexaldrin-callgrind}
build=${BENCH_BUILD_DIR:-build-bench}
mkdir -p "$folder"

# The older sources with today's workload program added.
source_dir="$folder/src-${old:0:12}"
if [ ! -d "$source_dir" ]; then
  mkdir -p "$source_dir.part"
  git archive "$old" | tar -x -C "$source_dir.part"
  mv "$source_dir.part" "$source_dir"
fi
cp bench/column_runs_bench.cpp "$source_dir/bench/"
if ! grep -q column_runs_bench "$source_dir/bench/CMakeLists.txt"; then
  printf '\nadd_executable(column_runs_bench column_runs_bench.cpp)\ntarget_link_libraries(column_runs_bench PRIVATE bench_studies)\n' \
    >> "$source_dir/bench/CMakeLists.txt"
fi

for side in old new; do
  if [ "$side" = old ]; then src=$source_dir; out=$source_dir/build-rel; else src=.; out=$build; fi
  cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXALDRIN_TESTS=OFF > /dev/null
  cmake --build "$out" --target column_runs_bench -j3 > /dev/null
done

# Runs the workload under callgrind; prints "phase instructions" per phase.
count() {
  local program=$1 label=$2
  rm -f "$folder/$label".out*
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$folder/$label.out" "$program" "$records" > /dev/null 2> "$folder/$label.log"
  for dump in "$folder/$label".out.*; do
    phase=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
    total=$(sed -n 's/^totals: //p;s/^summary: //p' "$dump" | head -1)
    [ -n "$phase" ] && echo "$phase $total"
  done
}

count "$source_dir/build-rel/bench/column_runs_bench" old > "$folder/old.counts"
count "$build/bench/column_runs_bench" new > "$folder/new.counts"
echo "instructions (callgrind Ir), $records records; old = ${old:0:12}, new = $(git rev-parse --short=12 HEAD)$(git diff --quiet HEAD -- model expr platform || echo ' with local changes')"
printf '%-18s %16s %16s %8s\n' phase old new new/old
join <(sort "$folder/old.counts") <(sort "$folder/new.counts") |
  awk '{ printf "%-18s %16d %16d %8.3f\n", $1, $2, $3, $2 > 0 ? $3 / $2 : 0 }'
