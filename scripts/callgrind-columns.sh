#!/usr/bin/env bash
# Counts the instructions of one small workload over the value columns (bench/column_runs_bench:
# reading every cell, a record filter, a computed variable, writing and reading every column) at
# two commits (by default the older one and this checkout), both built in Release, and prints them
# side by side.
# By default the older commit is the one before the value columns were kept in blocks.
#
# Then runs both natively, five times in turn at ten times the records, and prints the median
# wall times (a loaded machine makes these noisy; the instruction counts are not).
#
# Usage: scripts/callgrind-columns.sh [OLD_COMMIT [NEW_COMMIT [RECORDS]]]
#   NEW_COMMIT "." (the default) is this checkout as it is; RECORDS defaults to 100000.
# CALLGRIND_DIR holds the commits' sources, their builds, the outputs and the counts (default
# /tmp/vexaldrin-callgrind); BENCH_BUILD_DIR is this checkout's Release build (default
# build-bench). Needs valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 1; }
if [ -n "${1:-}" ]; then
  old=$(git rev-parse --verify "$1^{commit}")
else
  first_blocks=$(git log --format=%H -S 'class TBlockVector' -- model/kinds/ColumnStorage.h | tail -1)
  old=$(git rev-parse "$first_blocks^")
fi
new=${2:-.}
[ "$new" = . ] || new=$(git rev-parse --verify "$new^{commit}")
records=${3:-100000}
folder=${CALLGRIND_DIR:-/tmp/vexaldrin-callgrind}
mkdir -p "$folder"

# A commit's sources with today's workload program added, built in Release; prints the program.
build_at() {
  local commit=$1 source_dir build_dir
  if [ "$commit" = . ]; then
    source_dir=.
    build_dir=${BENCH_BUILD_DIR:-build-bench}
  else
    source_dir="$folder/src-${commit:0:12}"
    build_dir="$source_dir/build-rel"
    if [ ! -d "$source_dir" ]; then
      mkdir -p "$source_dir.part"
      git archive "$commit" | tar -x -C "$source_dir.part"
      mv "$source_dir.part" "$source_dir"
    fi
    cp bench/column_runs_bench.cpp "$source_dir/bench/"
    if ! grep -q column_runs_bench "$source_dir/bench/CMakeLists.txt"; then
      printf '\nadd_executable(column_runs_bench column_runs_bench.cpp)\ntarget_link_libraries(column_runs_bench PRIVATE bench_studies)\n' \
        >> "$source_dir/bench/CMakeLists.txt"
    fi
  fi
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXALDRIN_TESTS=OFF > /dev/null
  cmake --build "$build_dir" --target column_runs_bench -j3 > /dev/null
  echo "$build_dir/bench/column_runs_bench"
}
old_program=$(build_at "$old")
new_program=$(build_at "$new")
if [ "$new" = . ]; then
  new_name="$(git rev-parse --short=12 HEAD)$(git diff --quiet HEAD -- model expr platform || echo ' with local changes')"
else
  new_name=${new:0:12}
fi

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

count "$old_program" old > "$folder/old.counts"
count "$new_program" new > "$folder/new.counts"
echo "instructions (callgrind Ir), $records records; old = ${old:0:12}, new = $new_name"
printf '%-18s %16s %16s %8s\n' phase old new new/old
join <(sort "$folder/old.counts") <(sort "$folder/new.counts") |
  awk '{ printf "%-18s %16d %16d %8.3f\n", $1, $2, $3, ($2 > 0 ? $3 / $2 : 0) }'

# Wall times and page faults: both programs in turn, the median of five per phase.
rm -f "$folder"/{old,new}.{times,faults}
for run in 1 2 3 4 5; do
  for side in old new; do
    program=$old_program
    [ "$side" = new ] && program=$new_program
    "$program" $((records * 10)) > "$folder/$side.run"
    awk '$3 == "ms" { print $1, $2 }' "$folder/$side.run" >> "$folder/$side.times"
    awk '$3 == "ms" { print $1, $4 }' "$folder/$side.run" >> "$folder/$side.faults"
  done
done
median() {
  sort -k1,1 -k2,2g "$1" | awk '{ v[$1] = v[$1] " " $2 } END { for (p in v) { n = split(v[p], a, " "); print p, a[int((n + 1) / 2)] } }' | sort
}
echo
echo "wall time (ms) and page faults, medians of 5 runs in turn, $((records * 10)) records; load:$(uptime | sed 's/.*load average//')"
printf '%-18s %12s %12s %8s %12s %12s\n' phase "old ms" "new ms" new/old "old faults" "new faults"
join <(median "$folder/old.times") <(median "$folder/new.times") |
  join - <(median "$folder/old.faults") | join - <(median "$folder/new.faults") |
  awk '{ printf "%-18s %12.3f %12.3f %8.3f %12d %12d\n", $1, $2, $3, ($2 > 0 ? $3 / $2 : 0), $4, $5 }'
