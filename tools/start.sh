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
# first.
has_settings() {
  local dir IFS=:
  for dir in $XDG_CONFIG_DIRS; do
    [ -e "$dir/welka2000/machine.conf" ] && return 0
  done
  return 1
}
# The first folder on the way to the folder $1 that this user may not pass,
# if any; a folder that is missing ends the way.
closed_on_the_way() {
  local rest=${1#/} folder=
  while [ -n "$rest" ]; do
    folder=$folder/${rest%%/*}
    if [[ $rest = */* ]]; then rest=${rest#*/}; else rest=; fi
    [ -d "$folder" ] || return 1
    if [ ! -x "$folder" ]; then
      printf '%s\n' "$folder"
      return 0
    fi
  done
  return 1
}
# The first link on the way to $1, also in a link's text, that neither root
# nor this user owns: it sets others_link and others_owner (a number). A name
# that is missing, no folder or closed ends the way.
others_link_on_the_way() {
  local at= name target owner me hops=0
  local -a rest parts
  me=$(id -u)
  IFS=/ read -r -d '' -a rest < <(printf '%s\0' "$1") || true
  while [ ${#rest[@]} -gt 0 ]; do
    name=${rest[0]}
    rest=("${rest[@]:1}")
    case $name in
      '' | .) continue ;;
      # Every link before it is followed: the folder above is the real one.
      ..) at=${at%/*}; continue ;;
    esac
    if [ -L "$at/$name" ]; then
      owner=$(stat -c %u -- "$at/$name") || return 1
      if [ "$owner" != 0 ] && [ "$owner" != "$me" ]; then
        others_link=$at/$name others_owner=$owner
        return 0
      fi
      hops=$((hops + 1))
      [ "$hops" -le 40 ] || return 1
      # Kept whole, trailing newlines too.
      target=$(readlink -- "$at/$name" && printf x) || return 1
      target=${target%$'\nx'}
      [[ $target = /* ]] && at=
      IFS=/ read -r -d '' -a parts < <(printf '%s\0' "$target") || true
      rest=("${parts[@]}" "${rest[@]}")
      continue
    fi
    [ -d "$at/$name" ] || return 1
    at=$at/$name
  done
  return 1
}
# $1 as ls -b shows a name: control characters, blanks and backslashes escaped.
ls_escaped() {
  local name=$1 shown= c i
  for ((i = 0; i < ${#name}; i++)); do
    c=${name:i:1}
    case $c in
      $'\n') shown+='\n' ;;
      $'\t') shown+='\t' ;;
      $'\r') shown+='\r' ;;
      $'\a') shown+='\a' ;;
      $'\b') shown+='\b' ;;
      $'\f') shown+='\f' ;;
      $'\v') shown+='\v' ;;
      ' ') shown+='\ ' ;;
      \\) shown+='\\' ;;
      [[:cntrl:]]) shown+=$(printf '\\%03o' "'$c") ;;
      *) shown+=$c ;;
    esac
  done
  printf '%s' "$shown"
}
if [ -z "${XDG_CONFIG_DIRS:-}" ] || ! has_settings; then
  source "$root/tools/settings-folder.sh"
  settings=$(welka_settings_folder "$data")
  # Its owner could point it at settings of his (his data folder, his
  # password) whenever he likes: nothing is moved there or read from there.
  if others_link_on_the_way "$settings/welka2000/machine.conf"; then
    owner=$(getent passwd "$others_owner" | cut -d: -f1) || true
    file=$settings/welka2000/machine.conf
    if [[ $others_link = *[[:cntrl:]]* ]]; then
      # A command line with it could not be pasted as one line.
      shown=$(ls_escaped "$others_link")
      removal="Its name holds a control character (names here are shown escaped, as ls -b shows them), so no
command to remove it is given: root checks who put it there and removes it by hand."
    else
      shown=$others_link
      removal="Root checks who put it there and removes it:
  rm $(welka_shell_quoted "$others_link")"
    fi
    if [[ $file$others_link = *[[:cntrl:]]* ]]; then file=$(ls_escaped "$file"); fi
    cat >&2 <<EOM
The machine-wide settings $file (the data folder and the
database password) are reached through the link $shown of the user ${owner:-$others_owner},
who could point it at settings of his own. Nothing is started: the program reads no settings
through another user's link. $removal
EOM
    exit 1
  fi
  welka_move_old_settings "$data" "$settings" "$build/tools/sampledata/welka_sampledata" || exit 1
  if [ -e "$settings/welka2000/machine.conf" ]; then
    export XDG_CONFIG_DIRS="$settings${XDG_CONFIG_DIRS:+:$XDG_CONFIG_DIRS}"
  elif closed=$(closed_on_the_way "$settings/welka2000"); then
    # They may well be there: the program would take the system's settings
    # instead, with another password or data folder, and say nothing of these.
    read -r owner group mode < <(stat -c '%U %G %a' -- "$closed") || true
    cat >&2 <<EOM
The machine-wide settings $settings/welka2000/machine.conf (the data folder and the
database password) cannot be looked up: the user $(id -un) may not pass the folder $closed
(owner $owner, group $group, mode $mode). Whoever set up the installation tells its users which
data folder to give in WELKA_DATA; that folder and its settings beside it lie where every user of
the installation may pass.
EOM
    exit 1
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
