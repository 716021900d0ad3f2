# shellcheck shell=bash
# start_wine <build-windows folder>: the Windows suites' Wine set-up. The
# prefix lives in <folder>/wineprefix (created on first use), without Mono or
# Gecko; one Wine server runs for the calling script and is ended with it.
# shellcheck source=scripts/lib/on_exit.sh
. "$(dirname "${BASH_SOURCE[0]}")/on_exit.sh"
start_wine() {
  export WINEPREFIX="$1/wineprefix"
  export WINEDEBUG=-all
  # No Mono or Gecko add-ons: nothing here needs them and they cannot be fetched.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows: creating the Wine prefix"
    wineboot -i >/dev/null 2>&1 || true
    # wineboot returns before the registry files are written; the server's end
    # marks the prefix as complete.
    wineserver -w
  fi
  # One Wine server for the whole suite, ended with it. Wine's background
  # services start here, with their output away from the tests' pipes: a
  # test runner would otherwise wait for them to close the pipes of the
  # first test.
  wineserver -p
  on_exit 'wineserver -k 2>/dev/null || true'
  wine cmd /C exit </dev/null >/dev/null 2>&1 || true
}
