#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# BUILD_DIR: the build folder (build); JOBS: the compile and test jobs (every
# core). Arguments go to ctest, e.g. -R jet.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DWELKA_WERROR=${WELKA_WERROR:-ON}
jobs=${JOBS:-$(nproc)}
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
