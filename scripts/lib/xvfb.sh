# shellcheck shell=bash
# start_xvfb: starts a private Xvfb display for the GUI suites (unless one is
# given already) and a D-Bus session bus for WebKit, both ended on exit.
# shellcheck source=scripts/lib/on_exit.sh
. "$(dirname "${BASH_SOURCE[0]}")/on_exit.sh"
start_xvfb() {
  if [ -n "${CORVANE_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  eval "$(dbus-launch --sh-syntax)"
  export DBUS_SESSION_BUS_ADDRESS
  on_exit "kill $xvfb ${DBUS_SESSION_BUS_PID:-} 2>/dev/null || true"
}
