# Sourced by the session runners (X, D-Bus, Wayland): waits for what they
# start (the X server, the window manager, the input method, a panel, the
# compositor) for as long as the test's own time-out allows, so that a
# loaded machine is slow, not red; and, for the runners that ask, checks
# their tools and keeps their folder and processes (see needs and
# session_begin below).
#
# TRELLANE_X11_TIMEOUT is the test's time-out in seconds (ctest's TIMEOUT of
# the entry, set beside it; 300 when run by hand). A start that has not come
# by then less a margin ends the run with a line saying what did not start
# and how long it was given, before ctest would end it without a word.

start_wait_began=$(date +%s)
start_wait_deadline=$((start_wait_began + ${TRELLANE_X11_TIMEOUT:-300} - 15))

# wait_for WHAT PID LOG COMMAND...: runs COMMAND until it succeeds. Fails
# the run when process PID (none: "") ends first or the time is up, with
# the tail of LOG (none: "").
wait_for() {
  what=$1 pid=$2 log=$3
  shift 3
  until "$@"; do
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      echo "$what ended before it was up" >&2
      [ -n "$log" ] && tail -n 20 "$log" >&2
      exit 1
    fi
    if [ "$(date +%s)" -ge "$start_wait_deadline" ]; then
      echo "$what did not start in $(($(date +%s) - start_wait_began)) s, all the time the test's time-out (${TRELLANE_X11_TIMEOUT:-300} s) leaves" >&2
      [ -n "$log" ] && tail -n 20 "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
}

# Whether the window manager is up: it names its check window on the root.
window_manager_up() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# needs HINT TOOL...: ends the run as skipped (77) when a tool is missing,
# saying which and what installs it (HINT).
needs() {
  hint=$1
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "needs $tool ($hint)"
      exit 77
    fi
  done
}

# session_begin NAME [BASE]: the runner's private folder ($dir, made under
# BASE, else TMPDIR or /tmp). At the end of the run, or on a signal, the
# processes listed in $pids are ended and the folder removed.
session_begin() {
  dir=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/$1-XXXXXX")
  pids=""
  trap session_end EXIT
  trap 'exit 1' INT TERM HUP PIPE
}
session_end() {
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  for pid in $pids; do wait "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
