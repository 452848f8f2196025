#!/usr/bin/env bash
# Builds the program. It will also create the sample data folder and start the
# program once the application shell exists.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
cmake --build "$build" --parallel "$(nproc)"
echo "The program itself is not built yet; the libraries and tests are in $build."
