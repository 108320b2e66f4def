#!/usr/bin/env bash
# Starts a private broker and ttusim on a free loopback port, runs the
# example app against them, and stops both.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d /tmp/ttudemo.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$((20000 + RANDOM % 20000))
until port_free "$port"; do port=$((port + 1)); done

printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest none\n' "$port" \
  > "$work/mosquitto.conf"
mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
"$mosquitto" -c "$work/mosquitto.conf" & pids+=($!)
for _ in $(seq 100); do port_free "$port" || break; sleep 0.05; done
echo "broker     tcp://127.0.0.1:$port"

"$build/tools/ttusim/ttusim" --broker "tcp://127.0.0.1:$port" > "$work/ttusim.log" 2>&1 & pids+=($!)
for _ in $(seq 100); do grep -q 'ttusim ready' "$work/ttusim.log" 2>/dev/null && break; sleep 0.05; done
echo "ttusim     started (log follows the app's output)"
echo

status=0
"$build/examples/demo_app" "tcp://127.0.0.1:$port" demoApp || status=$?
echo
echo "==== the local real-time database (examples/rdb_demo.c) ===="
"$build/examples/rdb_demo" "tcp://127.0.0.1:$port" rdbDemo "$(dirname "$0")" || status=$?
echo
echo "---- ttusim log ----"
cat "$work/ttusim.log"
exit $status
