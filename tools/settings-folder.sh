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

# Whether the group numbered $1 lets in nobody but the user numbered $2: it
# bears the user's name, lists no other member and is no other user's
# primary group. Where that cannot be told, it counts as shared.
welka_private_group() {
  local group user members everyone name gid
  group=$(getent group "$1") && user=$(getent passwd "$2") || return 1
  IFS=: read -r group _ _ members <<<"$group"
  user=${user%%:*}
  [ "$group" = "$user" ] || return 1
  [ -z "$members" ] || [ "$members" = "$user" ] || return 1
  everyone=$(getent passwd) || return 1
  while IFS=: read -r name _ _ gid _; do
    [ "$gid" = "$1" ] && [ "$name" != "$user" ] && return 1
  done <<<"$everyone"
  return 0
}

# Whether another user than the owner $2 may write what has the mode $1 and
# the group $3.
welka_writable_by_others() {
  (( (8#$1 & 8#002) != 0 )) && return 0
  (( (8#$1 & 8#020) != 0 )) && ! welka_private_group "$3" "$2"
}

# Fails, saying why, where a user other than the data folder's owner or
# root could have put the settings in "$1/etc". The data folder may be
# reached through a link; nothing below it is followed.
welka_why_not_movable() {
  local data=$1 mode owner group type uid gid name path why=
  if ! read -r mode owner group < <(stat -L -c '%a %u %g' -- "$data"); then
    echo "the data folder $data cannot be read"
    return 1
  fi
  if welka_writable_by_others "$mode" "$owner" "$group"; then
    echo "others may write the data folder $data"
    return 1
  fi
  while IFS=' ' read -r -d '' type uid gid mode name path; do
    if [ "$type" = l ]; then
      why="$path is a link"
    elif [ "$type" != f ] && [ "$type" != d ]; then
      why="$path is no regular file or folder"
    elif [ "$uid" != 0 ] && [ "$uid" != "$owner" ]; then
      why="$path belongs to the user $name"
    elif welka_writable_by_others "$mode" "$uid" "$gid"; then
      why="others may write $path"
    fi
    if [ -n "$why" ]; then
      echo "$why"
      return 1
    fi
  done < <(find -P "$data/etc" -printf '%y %U %G %m %u %p\0')
  wait $! || { echo "$data/etc cannot be read through"; return 1; }
}

# Moves the settings an earlier set-up left in "$1/etc" to "$2", unless
# another user could have planted them there: then it stops and says what to
# do. Returns 0 when there is nothing (left) to do.
welka_move_old_settings() {
  local data=$1 settings=$2 why
  while [[ $data = */ && $data != / ]]; do data=${data%/}; done
  local old=$data/etc
  if [ ! -e "$old/welka2000/machine.conf" ] || [ -e "$settings/welka2000/machine.conf" ]; then
    return 0
  fi
  # Whatever stops the check stops the move.
  if ! why=$(welka_why_not_movable "$data"); then
    cat >&2 <<EOM
The machine-wide settings are in $old, inside the data folder $data,
but ${why:-they could not be checked}: another user could have put them there. An administrator
checks $old/welka2000/machine.conf (NetPath and the file's owner) and moves
the folder beside the data folder, where members cannot replace it:
  mv '$old' '$settings'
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
