#!/usr/bin/env bash
# Starts a private broker and ttusim on a free loopback port, with ttusim's
# live page on another one, runs the example apps against them one after the
# other, and stops both. Each subsystem shows a heading and a few lines of
# its example's output; an example that fails shows all of it, and ttusim's
# log follows. With --keep [SECONDS] (default 300) ttusim stays up that long
# afterwards, so its page can be looked at; Ctrl-C ends it sooner.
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
echo "ttusim     started"

status=0
failed=()
here=$(dirname "$0")
# Runs one example app against the broker and shows the lines of its output
# that match a pattern: heading, program, pattern, then the program's own
# arguments after the broker address.
run_example() {
  local heading=$1 name=$2 pattern=$3 rc=0; shift 3
  echo
  echo "== $heading ($name)"
  "$build/examples/$name" "tcp://127.0.0.1:$port" "$@" > "$work/$name.out" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ]; then
    grep -E "$pattern" "$work/$name.out" | cut -c1-150 || true
  else
    sed 's/^/   | /' "$work/$name.out"
    echo "   $name FAILED (exit status $rc)"
    failed+=("$name"); status=1
  fi
}
run_example "data center" demo_app '^  (version|device |Ua|CT_ratio)' demoApp
run_example "framework: device and OS services, frame monitor" framework_demo \
  '^  |^(two frames|frames at)' frameDemo
run_example "framework: meter data" meter_demo '^  (Ua|EQa|frozen)' meterDemo
run_example "SOE queues and forwarding" soe_demo \
  '^  (unread|soeDemoFeeder)|^(both forwarded|RDB_SOE_Stop|door still)' soeDemo
run_example "point database" rdb_demo \
  '^  ([0-9]+ telemetry|Ua +=|settings read back|demoFeeder_[^ ]* breaker at)' rdbDemo "$here"
run_example "point database: 104 station" rdb104_demo \
  '^  (list station104|device [0-9] demo104[A-Za-z]* +RS|CTRatio now)' rdb104Demo "$here"
run_example "point database: composite signals" composite_demo '^(all quiet|breaker A|overvoltage) ' \
  compositeDemo "$here"
run_example "event and freeze stores" stores_demo '^(EvtCode|  demoFreeze #)' storesDemo "$work/history"
run_example "698 object RAM" objects_demo '^  (first energy|value)' objectsDemo
run_example "service clients: carrier router, serial ports" services_cco_demo \
  '^  (8 meters|000000000001 tei|answer|status|read)' ccoDemo

# ttuctl reads back what the example apps left in the data center: the
# meter demo_app registered, then the values it reported.
echo
echo "== ttuctl"
ttuctl=("$build/tools/ttuctl/ttuctl" --broker "tcp://127.0.0.1:$port")
if devices=$("${ttuctl[@]}" device list 2>&1); then
  echo "\$ ttuctl device list    ($(($(echo "$devices" | wc -l) - 1)) devices), among them:"
  echo "$devices" | awk 'NR == 1 || $2 == "demoMeter"' | head -n 2
  dev=$(echo "$devices" | awk '$2 == "demoMeter" { print $1; exit }')
  echo "\$ ttuctl realtime $dev"
  "${ttuctl[@]}" realtime "$dev" || { status=1; failed+=(ttuctl); }
else
  echo "$devices"; status=1; failed+=(ttuctl)
fi
echo
if [ "$status" -eq 0 ]; then
  echo "demo: every example finished with every step ok"
else
  echo "demo: FAILED: ${failed[*]}"
  echo "---- ttusim log ----"
  cat "$work/ttusim.log"
fi
if [ "$keep" -gt 0 ]; then
  echo "ttusim stays up for $keep s: open http://127.0.0.1:$http/ (Ctrl-C ends it sooner)"
  trap 'echo; cleanup; exit $status' INT TERM
  sleep "$keep" & pids+=($!)
  wait $! || true  # a trap interrupts the wait at once
fi
exit $status
