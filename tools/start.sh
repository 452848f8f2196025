#!/usr/bin/env bash
# Starts the program that tools/run.sh built, without installing or building
# anything: the start command for every user of an installation, root or
# not. Usage: bash tools/start.sh  (without a display it runs on a virtual
# one, as xvfb-run -a -s '-screen 0 1600x1000x24' would start it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A relative folder is taken from the checkout, wherever this is started.
build=${BUILD_DIR:-build}
[[ $build = /* ]] || build=$root/$build
program=$build/src/app/welka2000
if [ ! -x "$program" ]; then
  echo "$program is not built yet; whoever set up the installation runs: bash tools/run.sh" >&2
  exit 1
fi

# The sample installation keeps its machine-wide settings beside its data;
# an installation of its own keeps them in /etc/xdg/welka2000/machine.conf.
data=${WELKA_DATA:-sample-data}
[[ $data = /* ]] || data=$root/$data
if [ -z "${XDG_CONFIG_DIRS:-}" ] && [ -e "$data/etc/welka2000/machine.conf" ]; then
  export XDG_CONFIG_DIRS="$data/etc"
fi

# Numbers in the German form ("5.400 kg") unless the session chose a locale:
# under C or POSIX "5,400 kg" would read as 5.4 kg to a German user.
case "${LANG:-}" in
  "" | C | POSIX | C.UTF-8 | C.utf8)
    if [ -z "${LC_ALL:-}" ]; then
      export LANG=de_DE.UTF-8
    fi
    ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "No display found, and no virtual one: xvfb-run is not installed (bash tools/install-deps.sh)." >&2
    exit 1
  fi
  echo "No display found: the program runs on a virtual display (xvfb-run)." >&2
  exec xvfb-run -a -s '-screen 0 1600x1000x24' "$program" "$@"
fi
exec "$program" "$@"
