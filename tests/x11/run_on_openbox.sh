#!/bin/sh
# Runs a test program on a private X server (Xvfb) under the openbox window
# manager, with tint2's taskbar when screenshots are asked for and tint2 is
# there. Exits 77 (skipped) when Xvfb, openbox or xprop is missing:
# scripts/deps.sh installs them.
# usage: run_on_openbox.sh <program> [arguments...]
set -u
for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "needs $tool (scripts/deps.sh installs it)"
    exit 77
  fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/trellane-x11-XXXXXX")
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  for pid in $pids; do wait "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT

# The server picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids="$!"
tries=0
while [ ! -s "$dir/display" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 200 ]; then
    echo "Xvfb did not start:"; cat "$dir/xvfb.log"; exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY

HOME="$dir" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
pids="$! $pids"
# The window manager is up once it names its check window on the root.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ $tries -gt 200 ]; then
    echo "openbox did not start:"; cat "$dir/openbox.log"; exit 1
  fi
  sleep 0.05
done

if [ -n "${TRELLANE_SHOTS:-}" ] && command -v tint2 >/dev/null 2>&1; then
  HOME="$dir" tint2 >"$dir/tint2.log" 2>&1 &
  pids="$! $pids"
  export TRELLANE_TEST_TASKBAR=1
fi

status=0
TRELLANE_TEST_X11=1 "$@" || status=$?
exit $status
