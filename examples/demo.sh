#!/usr/bin/env bash
# Starts a private broker and ttusim on a free loopback port, runs the
# example apps against them one after the other, and stops both.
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
# Runs one example app against the broker: name, then its own arguments.
run_example() {
  local name=$1; shift
  echo "---- $name ----"
  "$build/examples/$name" "tcp://127.0.0.1:$port" "$@" || status=$?
  echo
}
run_example demo_app demoApp
run_example rdb_demo rdbDemo "$(dirname "$0")"
run_example stores_demo storesDemo "$work/history"
run_example meter_demo meterDemo
run_example services_cco_demo ccoDemo
run_example framework_demo frameDemo
echo "---- ttusim log ----"
cat "$work/ttusim.log"
exit $status
