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

# Moves the settings an earlier set-up left in "$1/etc" to "$2", unless the
# data folder is open to others, whose members may have planted them: then
# it stops and says what to do. Returns 0 when there is nothing (left) to do.
welka_move_old_settings() {
  local data=$1 settings=$2
  local old=$data/etc
  if [ ! -e "$old/welka2000/machine.conf" ] || [ -e "$settings/welka2000/machine.conf" ]; then
    return 0
  fi
  # A group of the owner's own (a umask of 002 with a group per user) lets
  # nobody else in.
  local mode others=022
  mode=$(stat -c %a "$data")
  [ "$(stat -c %G "$data")" = "$(stat -c %U "$data")" ] && others=002
  if (( (8#$mode & 8#$others) != 0 )); then
    cat >&2 <<EOF
The machine-wide settings are in $old, inside the data folder $data,
which others may write: any of them could have replaced them. An administrator
checks $old/welka2000/machine.conf (NetPath and the file's owner) and moves
the folder beside the data folder, where members cannot replace it:
  mv '$old' '$settings'
EOF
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
