#!/usr/bin/env bash
# Installs what is missing, builds Vexaldrin and starts it on a copy of the bundled example study.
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
# The program works on a copy of the example in the user's data folder, made on the first run, so
# that saving from the program never changes the repository's file.
example=examples/household.kvt
data="${XDG_DATA_HOME:-$HOME/.local/share}/vexaldrin"
copy="$data/household.kvt"
if [ ! -f "$copy" ] && [ -f "$example" ]; then
  mkdir -p "$data"
  cp "$example" "$copy"
fi
if [ -f "$copy" ]; then
  exec ./build/vexaldrin "$copy"
fi
exec ./build/vexaldrin
