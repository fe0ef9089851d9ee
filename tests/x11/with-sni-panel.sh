#!/bin/sh
# Runs a program with a StatusNotifierItem tray, as KDE, Xfce, LXQt and
# waybar have it: a private D-Bus session bus and a real panel on it
# (lxqt-panel with its status notifier plugin only, at the screen's bottom
# edge), which owns the StatusNotifierWatcher and shows items as icons.
# Run it inside an X session (run_on_openbox.sh). Exits 77 (skipped) when
# dbus-daemon or lxqt-panel is missing: scripts/deps.sh installs them.
# usage: with-sni-panel.sh <program> [arguments...]
set -u
. "$(dirname "$0")/start-wait.sh"
needs "scripts/deps.sh installs dbus, lxqt-panel and xdotool" dbus-daemon dbus-send lxqt-panel xdotool
session_begin trellane-sni

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$dir/address" 2>"$dir/dbus.log" &
pids="$!"
wait_for dbus-daemon "$!" "$dir/dbus.log" test -s "$dir/address"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/address")
export DBUS_SESSION_BUS_ADDRESS
# The test programs keep this bus (they point any other at nothing).
export TRELLANE_TEST_SESSION_BUS=1

mkdir -p "$dir/config/lxqt"
cat >"$dir/config/lxqt/panel.conf" <<CONFIG
[General]
__userfile__=true

[panel1]
plugins=statusnotifier
position=Bottom
panelSize=32
iconSize=22
alignment=-1
width=100
width-percent=true

[statusnotifier]
type=statusnotifier
CONFIG
# The panel draws on this X server whatever platform the caller's Qt
# programs are told to use: the test suite is often run with
# QT_QPA_PLATFORM=offscreen, under which the panel would serve the bus but
# show no window, and the clicks on its icon would land on the bare screen.
HOME="$dir" XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=xcb lxqt-panel >"$dir/panel.log" 2>&1 &
pids="$! $pids"
# Up when it hosts the items on the bus and its window is on the screen.
host_up() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q "boolean true" &&
    xdotool search --onlyvisible --class lxqt-panel >/dev/null 2>&1
}
wait_for lxqt-panel "$!" "$dir/panel.log" host_up

status=0
TRELLANE_TEST_SNI_PANEL=lxqt-panel "$@" || status=$?
exit $status
