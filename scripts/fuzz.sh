#!/usr/bin/env bash
# Builds the fuzzer of the "KVT4.0" study file reader (FUZZ_READER=old: of the older "KVT1.0" and
# "KVT1.5" files) with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) and runs it
# for the given number of seconds (default 600). The corpus starts from generated seed studies
# and the inputs kept under tests/model/fuzz-regressions; it grows in the build folder across
# runs. An input that makes the reader fail (a crash, a sanitizer report, one allocation above
# 512 MB, a study that does not save and open again the same) lands in the build folder's
# fuzz-artifacts: keep it as a regression file.
#
# Usage: scripts/fuzz.sh [seconds] [extra libFuzzer options...]
# FUZZ_BUILD_DIR chooses the build folder (default build-fuzz). FUZZ_TARGET chooses the reader:
# kvt (default), old (the "KVT1.0" and "KVT1.5" reader; FUZZ_READER=old says the same),
# questionnaire (keyword text), xml (XML questionnaire and interviews) or text (tab-separated
# records); the last three start from the inputs of tests/model/questionnaire-inputs and keep
# their findings under tests/model/interchange-fuzz-regressions/<target>. Each keeps its own corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true

bash scripts/setup.sh fuzz
build=${FUZZ_BUILD_DIR:-build-fuzz}
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVEXALDRIN_FUZZ=ON -DVEXALDRIN_TESTS=OFF > /dev/null
target=${FUZZ_TARGET:-kvt}
[ "${FUZZ_READER:-}" = "old" ] && target=old
seeds="$build/fuzz-seeds-$target"
corpus="$build/fuzz-corpus-$target"
artifacts="$build/fuzz-artifacts-$target"
[ "$target" = kvt ] && { seeds="$build/fuzz-seeds"; corpus="$build/fuzz-corpus"; artifacts="$build/fuzz-artifacts"; }
[ "$target" = old ] && { seeds="$build/fuzz-seeds"; corpus="$build/fuzz-corpus-old"; artifacts="$build/fuzz-artifacts-old"; }
mkdir -p "$seeds" "$corpus" "$artifacts"
case "$target" in
  kvt|old)
    [ "$target" = old ] && binary=kvt_old_reader_fuzzer || binary=kvt_reader_fuzzer
    cmake --build "$build" --target "$binary" kvt_seed_generator
    "$build/fuzz/kvt_seed_generator" "$seeds"
    fuzzer="$build/fuzz/$binary"
    regressions=tests/model/fuzz-regressions ;;
  questionnaire|xml|text)
    declare -A binaries=([questionnaire]=questionnaire_reader_fuzzer [xml]=xml_import_fuzzer [text]=text_import_fuzzer)
    declare -A extensions=([questionnaire]=que [xml]=xml [text]=txt)
    cmake --build "$build" --target "${binaries[$target]}"
    cp tests/model/questionnaire-inputs/*."${extensions[$target]}" "$seeds"/
    fuzzer="$build/fuzz/${binaries[$target]}"
    regressions=tests/model/interchange-fuzz-regressions/$target ;;
  *) echo "unknown FUZZ_TARGET $target" >&2; exit 2 ;;
esac

# Scratch files of every run go to memory when it can, in a folder removed at the end (a run
# stopped by a fault leaves its files behind).
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch=$(mktemp -d "$base/vexaldrin-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: as in scripts/test.sh, keeps the leak check from crashing on dynamic
# thread-local blocks.
export ASAN_OPTIONS=malloc_context_size=3:detect_leaks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=4096 -malloc_limit_mb=512 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" \
  "$corpus" "$seeds" "$regressions"
