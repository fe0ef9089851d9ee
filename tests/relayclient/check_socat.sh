#!/usr/bin/env bash
# An outside listener (socat) replays the relay's clock frame; relay_probe
# logs in; the 83 bytes that come back must be a well-formed login answer.
# Skipped (77) where socat is not installed.
set -euo pipefail
probe="$1"
lib="$2"
command -v socat >/dev/null 2>&1 || { echo "socat not installed"; exit 77; }

tmp=$(mktemp -d)
trap 'kill "$listener" 2>/dev/null || true; rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" TMPDIR="$tmp"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
out="$tmp/answer.bin"

# F1 01 0E 00 "20240102030405" 7B F2, then keep the 83 bytes that come back.
cat > "$tmp/serve.sh" <<SERVE
printf '\\361\\001\\016\\00020240102030405\\173\\362'
head -c 83 > "$out"
SERVE
socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" SYSTEM:"sh $tmp/serve.sh" &
listener=$!

connected=0
for _ in $(seq 1 100); do
  if "$probe" "$lib" 127.0.0.1 "$port" "" "" 10 > "$tmp/probe.txt"; then
    connected=1
    break
  fi
  sleep 0.1
done
cat "$tmp/probe.txt"
[ "$connected" = 1 ] || { echo "relay_probe never connected"; exit 1; }
wait "$listener" || true

size=$(stat -c %s "$out")
hex=$(xxd -p "$out" | tr -d '\n')
echo "answer: $size bytes, $hex"
[ "$size" = 83 ] || { echo "expected 83 bytes"; exit 1; }
[ "${hex:0:14}" = "f1a14d00016500" ] || { echo "wrong start"; exit 1; }
[ "${hex:164:2}" = "f2" ] || { echo "wrong end byte"; exit 1; }
x=0
for ((i = 0; i < 81; i++)); do
  x=$(( x ^ 0x${hex:$((i * 2)):2} ))
done
check=$(printf '%02x' $(( x & 0x7f )))
[ "${hex:162:2}" = "$check" ] || { echo "check byte ${hex:162:2}, computed $check"; exit 1; }
echo "login answer well-formed"
