#!/usr/bin/env bash
# Starts a private broker and ttusim on a free loopback port, with ttusim's
# live page on another one, runs the example apps against them one after the
# other, and stops both. With --keep [SECONDS] (default 300) ttusim stays up
# that long afterwards, so its page can be looked at; Ctrl-C ends it sooner.
# Usage: demo.sh [BUILD_DIR] [--keep [SECONDS]]
set -euo pipefail
build=${1:-build}
keep=0
if [ "${2:-}" = "--keep" ]; then keep=${3:-300}; fi
work=$(mktemp -d /tmp/ttudemo.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {  # a free loopback port other than $1
  local p=$((20000 + RANDOM % 20000))
  until [ "$p" != "${1:-}" ] && port_free "$p"; do p=$((p + 1)); done
  echo "$p"
}
port=$(free_port)
http=$(free_port "$port")

printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest none\n' "$port" \
  > "$work/mosquitto.conf"
mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
"$mosquitto" -c "$work/mosquitto.conf" & pids+=($!)
for _ in $(seq 100); do port_free "$port" || break; sleep 0.05; done
echo "broker     tcp://127.0.0.1:$port"

start_sim() {  # extra ttusim options...
  "$build/tools/ttusim/ttusim" --broker "tcp://127.0.0.1:$port" "$@" > "$work/ttusim.log" 2>&1 &
  sim=$!
  for _ in $(seq 100); do
    grep -q 'ttusim ready' "$work/ttusim.log" 2>/dev/null && return 0
    kill -0 "$sim" 2>/dev/null || return 1
    sleep 0.05
  done
  kill -0 "$sim" 2>/dev/null  # still starting: go on as if ready
}
if start_sim --http "127.0.0.1:$http"; then
  pids+=("$sim")
  echo "live page  http://127.0.0.1:$http/"
else
  # A ttusim built without its page (no cpp-httplib) refuses --http.
  sed 's/^/           /' "$work/ttusim.log"
  start_sim; pids+=("$sim")
  keep=0
fi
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
run_example rdb104_demo rdb104Demo "$(dirname "$0")"
run_example stores_demo storesDemo "$work/history"
run_example meter_demo meterDemo
run_example services_cco_demo ccoDemo
run_example framework_demo frameDemo
run_example composite_demo compositeDemo "$(dirname "$0")"

# ttuctl reads back what the example apps left in the data center: the
# registered devices, then the values demo_app reported for its meter.
echo "---- ttuctl device list ----"
ttuctl=("$build/tools/ttuctl/ttuctl" --broker "tcp://127.0.0.1:$port")
devices=$("${ttuctl[@]}" device list) || status=$?
echo "$devices"
dev=$(echo "$devices" | awk '$2 == "demoMeter" { print $1; exit }')
echo "---- ttuctl realtime $dev ----"
"${ttuctl[@]}" realtime "$dev" || status=$?
echo
if [ "$keep" -gt 0 ]; then
  echo "ttusim stays up for $keep s: open http://127.0.0.1:$http/ (Ctrl-C ends it sooner)"
  trap 'echo; echo "---- ttusim log ----"; cat "$work/ttusim.log"; cleanup; exit $status' INT TERM
  sleep "$keep" & pids+=($!)
  wait $! || true  # a trap interrupts the wait at once
fi
echo "---- ttusim log ----"
cat "$work/ttusim.log"
exit $status
