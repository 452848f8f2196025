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

# Asks the built sample-data tool $3 whether the program may start on the
# data folder $1 with its settings in $2 (see its --check-start), which also
# moves the settings an earlier set-up left in "$1/etc" there where no other
# user could have put them. Returns 0 when the program takes the settings in
# $2, 3 when it takes those XDG_CONFIG_DIRS names (or the system's), and 1,
# after saying why, when nothing may start.
welka_check_settings() {
  local data=$1 settings=$2 tool=$3 status=0
  if [ ! -x "$tool" ]; then
    cat >&2 <<EOM
The machine-wide settings of the data folder $data are checked by the
sample-data tool before the program starts (and moved beside it from an earlier set-up's
$data/etc where no other user could have put them), but that tool ($tool) is not built.
Whoever set up the installation builds it (tools/run.sh does too), and the program is started again:
  cmake --build $(welka_shell_quoted "${tool%/tools/sampledata/welka_sampledata}") --target welka_sampledata_tool
EOM
    return 1
  fi
  "$tool" --check-start "$settings" "$data" >&2 || status=$?
  case $status in
    0 | 3) return "$status" ;;
    *) return 1 ;;
  esac
}
