# shellcheck shell=bash
# on_exit COMMAND: runs COMMAND when the calling shell exits, after every
# command added later (last added, first run). One EXIT trap for all of them,
# so that one helper's clean-up does not replace another's.
# Sourced by several helpers: the list is kept when it exists.
declare -p _on_exit_commands >/dev/null 2>&1 || _on_exit_commands=()
_run_on_exit() {
  local i
  for ((i = ${#_on_exit_commands[@]} - 1; i >= 0; i--)); do eval "${_on_exit_commands[i]}"; done
}
on_exit() {
  _on_exit_commands+=("$1")
  trap _run_on_exit EXIT
}
