# Sourced by tools/run.sh and tools/start.sh. The sample installation keeps
# its machine-wide settings (data folder and database password) beside its
# data folder, in "<data folder>-etc", not inside it: a data folder shared
# with a group is writable for every member, who could replace a settings
# folder there and so point everyone's program, root's too, at hers.

# The settings folder of the data folder $1 (an absolute path).
welka_settings_folder() {
  # "data/." or "data/" name the folder itself: the settings go beside it.
  local data
  data=$(realpath -ms -- "$1")
  printf '%s\n' "$data-etc"
}

# $1 as one word for /bin/sh, in the '...'\''...' form: bash's printf %q
# may give $'...', which dash does not read.
welka_shell_quoted() {
  local quote="'\\''"
  printf "'%s'" "${1//\'/$quote}"
}

# Moves the settings an earlier set-up left in "$1/etc" to "$2", unless
# another user could have planted them there: then it stops and says what to
# do. The built sample-data tool $3, which judges the settings --group
# shares, judges that too. Returns 0 when there is nothing (left) to do.
welka_move_old_settings() {
  local data=$1 settings=$2 tool=$3 why
  while [[ $data = */ && $data != / ]]; do data=${data%/}; done
  local old=$data/etc
  if [ ! -e "$old/welka2000/machine.conf" ] || [ -e "$settings/welka2000/machine.conf" ]; then
    return 0
  fi
  if [ ! -x "$tool" ]; then
    cat >&2 <<EOM
The machine-wide settings are in $old, inside the data folder $data, and move to
$settings once the sample-data tool has checked that no other user could have put them
there, but that tool ($tool) is not built. Whoever set up the installation
builds it (tools/run.sh does too), and the program is started again:
  cmake --build $(welka_shell_quoted "${tool%/tools/sampledata/welka_sampledata}") --target welka_sampledata_tool
EOM
    return 1
  fi
  # Whatever stops the check stops the move.
  if ! why=$("$tool" --check-old-settings "$data"); then
    cat >&2 <<EOM
The machine-wide settings are in $old, inside the data folder $data,
but ${why:-they could not be checked}: another user could have put them there. An administrator
checks $old/welka2000/machine.conf (NetPath and the file's owner) and moves
the folder beside the data folder, where members cannot replace it:
  mv $(welka_shell_quoted "$old") $(welka_shell_quoted "$settings")
EOM
    return 1
  fi
  if [ -e "$settings" ]; then
    rmdir "$settings" 2>/dev/null || {
      echo "Cannot move $old to $settings: $settings is in the way." >&2
      return 1
    }
  fi
  mv "$old" "$settings" && echo "The machine-wide settings moved from $old to $settings." >&2
}
