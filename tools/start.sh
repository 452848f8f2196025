#!/usr/bin/env bash
# Starts the program that tools/run.sh built, without installing or building
# anything: the start command for every user of an installation, root or
# not. Usage: bash tools/start.sh  (without a display it runs on a virtual
# one, Xvfb with one 1600x1000 screen on a display it picks, and says which)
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

# The sample installation keeps its machine-wide settings beside its data
# folder; an installation of its own keeps them in
# /etc/xdg/welka2000/machine.conf.
data=${WELKA_DATA:-sample-data}
[[ $data = /* ]] || data=$root/$data
# A desktop session may set XDG_CONFIG_DIRS without them; they are then put
# first. An entry that is no full path counts for nothing, as for the program.
has_settings() {
  local dir IFS=:
  for dir in $XDG_CONFIG_DIRS; do
    [[ $dir = /* ]] && [ -e "$dir/welka2000/machine.conf" ] && return 0
  done
  return 1
}
if [ -z "${XDG_CONFIG_DIRS:-}" ] || ! has_settings; then
  source "$root/tools/settings-folder.sh"
  settings=$(welka_settings_folder "$data")
  # The sample-data tool judges the way to them, and moves those an earlier
  # set-up left in the data folder where no other user could have put them.
  if welka_check_settings "$data" "$settings" "$build/tools/sampledata/welka_sampledata"; then
    export XDG_CONFIG_DIRS="$settings${XDG_CONFIG_DIRS:+:$XDG_CONFIG_DIRS}"
  else
    [ $? -eq 3 ] || exit 1
  fi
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
  for tool in Xvfb xauth mcookie; do
    if ! command -v "$tool" >/dev/null; then
      echo "No display found, and no virtual one: $tool is not installed (bash tools/install-deps.sh)." >&2
      exit 1
    fi
  done
  # Nobody sees that display: its number and authority file let a tool reach
  # it (a screenshot, a remote-desktop server), and the process number lets
  # the program be ended as by Datei > Beenden. The display runs in a session
  # of its own, so that Ctrl+C here reaches only this script, which ends the
  # program that way too: Xvfb would otherwise die at once and take the
  # program's orderly end with it. The server picks a free display itself
  # (-displayfd): lock files that any account may leave in the system's
  # temporary folder then cannot make it take a display it cannot run.
  session=$(mktemp -d "${TMPDIR:-/tmp}/welka-display.XXXXXX")
  setsid -w bash -c '
    session=$1 program=$2
    shift 2
    cookie=$(mcookie)
    # The server takes every cookie in its file; the number is not known yet.
    touch "$session/server" "$session/Xauthority"
    xauth -q -f "$session/server" add :0 . "$cookie"
    mkfifo "$session/display"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -auth "$session/server" \
      3>"$session/display" >"$session/Xvfb.log" 2>&1 &
    server=$!
    read -r number <"$session/display" || number=
    if [ -z "$number" ]; then
      wait "$server"
      echo "No display found, and no virtual one could be started; Xvfb said:" >&2
      sed "s/^/  /" "$session/Xvfb.log" >&2
      exit 1
    fi
    export DISPLAY=:$number XAUTHORITY=$session/Xauthority
    xauth -q add "$DISPLAY" . "$cookie"
    "$program" "$@" &
    pid=$!
    echo "$pid" >"$session/pid"
    echo "No display found: the program runs on the virtual display $DISPLAY (authority file $XAUTHORITY)," >&2
    echo "which nobody sees. End it with Ctrl+C here or with: kill $pid" >&2
    status=0
    wait "$pid" || status=$?
    kill "$server" 2>/dev/null
    wait "$server"
    exit "$status"' bash "$session" "$program" "$@" </dev/null &
  runner=$!
  end_program() {
    local pid
    pid=$(cat "$session/pid" 2>/dev/null) || true
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
    return 0
  }
  trap end_program INT TERM HUP
  status=0
  while :; do
    wait "$runner" && status=0 || status=$?
    kill -0 "$runner" 2>/dev/null || break
  done
  rm -rf "$session"
  exit "$status"
fi
exec "$program" "$@"
