#!/bin/sh
# Runs a test program as a client of a real Wayland compositor: sway on its
# headless backend (no GPU, no input devices; the test moves and presses
# the pointer through sway's own seat commands), with a private runtime
# folder. sway refuses to run as root, as CI runs: there it runs as the
# user nobody, in a runtime folder of that user's; the program stays root
# and reaches the compositor by the socket's full path. Windows float, as
# a user of a floating layout has them, so one can cover another; window
# activation follows the session's request where the workspace is shown
# ("smart"). Each start waits as long as the test's time-out allows
# (start-wait.sh). Exits 77 (skipped) when sway is missing: scripts/deps.sh
# installs it.
# usage: run_on_sway.sh <program> [arguments...]
set -u
. "$(dirname "$0")/../x11/start-wait.sh"
needs "scripts/deps.sh installs sway" sway swaymsg
# As root the compositor's user must reach its folder: /tmp, not a private
# TMPDIR.
base=${TMPDIR:-/tmp}
[ "$(id -u)" -eq 0 ] && base=/tmp
session_begin trellane-sway "$base"

runtime="$dir/runtime"
mkdir -m 700 "$runtime"
as=""
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$dir"
  chown nobody:nogroup "$runtime"
  as="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
cat >"$dir/config" <<CONFIG
output HEADLESS-1 resolution 1280x800 position 0 0
xwayland disable
focus_on_window_activation smart
for_window [app_id=".*"] floating enable
CONFIG

# shellcheck disable=SC2086
env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman $as sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
pids="$!"
sway_up() {
  for socket in "$runtime"/wayland-[0-9]; do
    [ -S "$socket" ] || continue
    for ipc in "$runtime"/sway-ipc.*.sock; do
      [ -S "$ipc" ] && SWAYSOCK=$ipc WAYLAND_DISPLAY=$socket && return 0
    done
  done
  return 1
}
wait_for sway "$pids" "$dir/sway.log" sway_up
export SWAYSOCK WAYLAND_DISPLAY
ipc_up() { swaymsg -t get_version >/dev/null 2>&1; }
wait_for "sway's IPC" "$pids" "$dir/sway.log" ipc_up

status=0
# No session bus: the tests run without a tray.
env -u DBUS_SESSION_BUS_ADDRESS TRELLANE_TEST_WAYLAND=1 "$@" || status=$?
[ $status -ne 0 ] && tail -n 20 "$dir/sway.log" >&2
exit $status
