#!/usr/bin/env bash
# Installs what is missing, builds Vexaldrin and starts it on the bundled example study.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXALDRIN_TESTS=OFF
cmake --build build --target vexaldrin
example=examples/household.kvt
if [ -f "$example" ]; then
  exec ./build/vexaldrin "$example"
fi
exec ./build/vexaldrin
