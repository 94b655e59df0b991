#!/usr/bin/env bash
# Installs what is missing, builds Vexaldrin and starts it on the bundled example study.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Vexaldrin is a desktop program and needs a display: run this script in a graphical" >&2
  echo "session (DISPLAY or WAYLAND_DISPLAY set), or set QT_QPA_PLATFORM." >&2
  exit 1
fi
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXALDRIN_TESTS=OFF
cmake --build build --target vexaldrin
example=examples/household.kvt
if [ -f "$example" ]; then
  exec ./build/vexaldrin "$example"
fi
exec ./build/vexaldrin
