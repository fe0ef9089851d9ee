#!/bin/sh
# Runs a test program on a private X server (Xvfb) under the openbox window
# manager, with tint2's taskbar when screenshots are asked for and tint2 is
# there. The server has no system tray: the tray tests bring their own, so
# tint2 runs without its tray. Each start waits as long as the test's
# time-out allows (start-wait.sh). Exits 77 (skipped) when Xvfb, openbox or
# xprop is missing: scripts/deps.sh installs them.
# usage: run_on_openbox.sh <program> [arguments...]
set -u
. "$(dirname "$0")/start-wait.sh"
needs "scripts/deps.sh installs it" Xvfb openbox xprop
session_begin trellane-x11

# The server picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids="$!"
wait_for Xvfb "$!" "$dir/xvfb.log" test -s "$dir/display"
DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY

HOME="$dir" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
pids="$! $pids"
wait_for openbox "$!" "$dir/openbox.log" window_manager_up

if [ -n "${TRELLANE_SHOTS:-}" ] && command -v tint2 >/dev/null 2>&1; then
  # The system's panel as it looks, less its system tray (S).
  { grep -v '^panel_items' /etc/xdg/tint2/tint2rc 2>/dev/null; echo "panel_items = LTC"; } >"$dir/tint2rc"
  HOME="$dir" tint2 -c "$dir/tint2rc" >"$dir/tint2.log" 2>&1 &
  pids="$! $pids"
  export TRELLANE_TEST_TASKBAR=1
fi

status=0
TRELLANE_TEST_X11=1 "$@" || status=$?
exit $status
