#!/usr/bin/env bash
# Builds the program, makes the sample data folder on first use and starts
# the program on it. Without a display, run it under a virtual one:
#   xvfb-run -a -s '-screen 0 1600x1000x24' bash tools/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
# Only what running needs: the tests and benchmarks are built by tools/test.sh.
cmake --build "$build" --parallel "$(nproc)" --target welka2000 welka_sampledata_tool

# The sample installation keeps its machine-wide settings (data folder and
# database password) beside its data instead of in /etc/xdg.
data=${WELKA_DATA:-$PWD/sample-data}
export XDG_CONFIG_DIRS="$data/etc"
mkdir -p "$data/etc"
if [ ! -f "$data/Welka2000.MDB" ]; then
  "$build/tools/sampledata/welka_sampledata" --create-password --set-netpath "$data"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Start the program under a virtual display:" >&2
  echo "  xvfb-run -a -s '-screen 0 1600x1000x24' bash tools/run.sh" >&2
  exit 1
fi
exec "$build/src/app/welka2000" "$@"
