#!/usr/bin/env bash
# Installs what is missing, builds the program, makes the sample data folder
# on first use and starts the program on it (through tools/start.sh, which
# every other user of the installation runs, and which starts it on a virtual
# display when there is none). BUILD_DIR: the build folder (build), WELKA_DATA:
# the data folder (sample-data), JOBS: the compile jobs (every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
# The same options as tools/test.sh, so that the tests built there later
# find the program built and do not compile it again.
cmake -S . -B "$build" -G Ninja -DWELKA_WERROR=${WELKA_WERROR:-ON}
# Only what running needs: the tests and benchmarks are built by tools/test.sh.
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target welka2000 welka_sampledata_tool

# The sample installation keeps its machine-wide settings (data folder and
# database password) beside its data folder instead of in /etc/xdg. A
# relative folder is taken from the checkout, as the build folder is, and
# made absolute: the program and the sample-data tool ignore a relative
# settings folder and read /etc/xdg instead.
data=${WELKA_DATA:-sample-data}
[[ $data = /* ]] || data=$PWD/$data
source tools/settings-folder.sh
settings=$(welka_settings_folder "$data")
export XDG_CONFIG_DIRS="$settings"
welka_check_settings "$data" "$settings" "$build/tools/sampledata/welka_sampledata" || [ $? -eq 3 ] || exit 1
# The tool makes the settings folder itself, once it has judged the way
# there: a link another user put in its place is refused, not followed.
if [ ! -f "$data/Welka2000.MDB" ]; then
  "$build/tools/sampledata/welka_sampledata" --create-password --set-netpath "$data"
fi
BUILD_DIR=$build WELKA_DATA=$data exec bash tools/start.sh "$@"
