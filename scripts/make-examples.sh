#!/usr/bin/env bash
# Rebuilds the example studies examples/household.kvt and examples/small.kvt with the generator
# program examples/generator/make_examples.cpp. Commit the files it writes: a test checks that
# they are what the generator writes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build-examples
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXALDRIN_TESTS=OFF
cmake --build "$build" --target make_examples
"$build/examples/generator/make_examples" examples
