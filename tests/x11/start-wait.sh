# Sourced by the X session runners: waits for what they start (the X
# server, the window manager, the input method) for as long as the test's
# own time-out allows, so that a loaded machine is slow, not red.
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
