# shellcheck shell=bash
# answer_help SCRIPT ARGS…: when the first argument is -h or --help, prints
# the comment block at the head of SCRIPT (the lines after the #! line up to
# the first line that is not a comment) without the leading "# ", and exits.
# Every script a user runs sources this first, so that its head is its help.
answer_help() {
  local script=$1
  shift
  case "${1:-}" in
    -h | --help) ;;
    *) return 0 ;;
  esac
  local line
  while IFS= read -r line; do
    case "$line" in
      '#!'*) continue ;;
      '#') echo ;;
      '# '*) echo "${line#\# }" ;;
      *) break ;;
    esac
  done <"$script"
  exit 0
}

# needs_bootstrap NAME: stops with one line saying what to run first when the
# packages scripts/bootstrap installs are not there yet (a fresh clone).
# The calling script has set `root` to the repository.
needs_bootstrap() {
  # shellcheck disable=SC2154
  [ -f "$root/ui/node_modules/.bootstrap-stamp" ] && return 0
  echo "$1: run scripts/bootstrap first (it installs the packages this needs)" >&2
  exit 1
}
