#!/usr/bin/env bash
# Builds the timing program in a Release build and runs it: saving, opening, filtering and
# recomputing large studies, each in turn with this machine's limit (one write + fdatasync or one
# read of the same bytes, a hand-written loop over the columns), the computed column also under
# a load of its own, conditions run one record at a time on 1,000 variables in turn with 100,
# the ratios beside their goals, the peak memory of a save and of an open, and PSPP on the same
# data when pspp is installed.
#
# Usage: scripts/bench.sh [a|b|e|v|s|all] [--scale F] [--folder DIR]
#        scripts/bench.sh records [RECORDS[:VARIABLES] ...] [--folder DIR]
#                         (record actions right after an open; default 100k, 1M and 4M records)
#        scripts/bench.sh grid [--scale F]   (the data grid over 1,000,000 records)
#        scripts/bench.sh interchange [--records N] [--variables V] [--folder DIR]
#                         (records to and from tab-separated text; PSPP's GET DATA beside it)
#        scripts/bench.sh entry [--records N]   (record entry steps against the keystroke budget)
#        scripts/bench.sh forms [--variables N]   (building the page-style entry form)
#        scripts/bench.sh hostile [--scale F] [--runs N] [SHAPE ...]   (opening files of hostile
#                         shapes at two sizes: growth with the file's size, XML peak memory)
#        scripts/bench.sh startup [--scale F]   (the program's start to a 1,000,000-record study
#                         shown, against the core open; the memory the study adds)
#        scripts/bench.sh choice [--variables N]   (opening the choice of variables to verify on
#                         N, 2N and 4N variables with rules: the growth per doubling)
#        scripts/bench.sh statistics [RECORDS]   (the memory a column statistic takes at
#                         4,000,000 records: no copy of the column's values)
# "s" times saving a study of 1,000,000 records x 30 variables, a third of them texts, and the
# same without texts, each against writing its bytes to a new file, fdatasync and a rename.
# BENCH_BUILD_DIR chooses the build folder (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXALDRIN_TESTS=OFF > /dev/null
program=study_bench
case "${1:-}" in
  grid) program=grid_bench; shift ;;
  interchange) program=interchange_bench; shift ;;
  entry) program=entry_bench; shift ;;
  forms) program=entry_forms_bench; shift ;;
  records) program=record_bench; shift ;;
  hostile) program=hostile_files_bench; shift ;;
  startup) program=startup_bench; shift ;;
  choice) program=verify_choice_bench; shift ;;
  statistics) program=statistics_bench; shift ;;
esac
cmake --build "$build" --target "$program"
echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); load:$(uptime | sed 's/.*load average//')"
exec "$build/bench/$program" "$@"
