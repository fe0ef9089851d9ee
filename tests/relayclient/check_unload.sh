#!/usr/bin/env bash
# relay_probe_core, which links no network library of its own, logs in to a
# local listener that keeps the connection open, then unloads the relay
# library after Terminate and, in a second run, without it. The event loop
# then runs on: anything of the library left behind (a socket waiting for its
# deferred delete, queued work) would crash the host. relay_probe stores the
# relay host for it first.
set -euo pipefail
store="$1"
probe="$2"
lib="$3"
command -v python3 >/dev/null 2>&1 || { echo "python3 not installed"; exit 77; }
if ldd "$probe" | grep -q 'libQt6Network'; then
  echo "relay_probe_core links the network library: the check would prove nothing"
  exit 1
fi

tmp=$(mktemp -d)
listener=
trap '[ -n "$listener" ] && kill "$listener" 2>/dev/null; rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" TMPDIR="$tmp"

# Accepts connections, sends the relay's clock frame and keeps each open.
cat > "$tmp/listen.py" <<'PY'
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(8)
print(s.getsockname()[1], flush=True)
kept = []
while True:
    c, _ = s.accept()
    c.sendall(bytes.fromhex("f1010e00") + b"20240102030405" + bytes.fromhex("7bf2"))
    kept.append(c)
PY
python3 "$tmp/listen.py" > "$tmp/port" &
listener=$!
for _ in $(seq 1 50); do
  [ -s "$tmp/port" ] && break
  sleep 0.1
done
port=$(cat "$tmp/port")
"$store" "$lib" 127.0.0.1 "$port" "" "" 0 > "$tmp/store.txt" 2>&1 || { cat "$tmp/store.txt"; exit 1; }

for end in terminate unload; do
  status=0
  "$probe" "$lib" 127.0.0.1 "$port" "" "" 1 "$end" > "$tmp/probe.txt" 2>&1 || status=$?
  cat "$tmp/probe.txt"
  if [ "$status" != 0 ] || ! tail -n 1 "$tmp/probe.txt" | grep -q '^Unloaded$'; then
    echo "the host did not survive unloading the library ($end): exit $status"
    exit 1
  fi
done
echo "the host survives unloading the library"
