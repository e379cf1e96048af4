#!/usr/bin/env bash
# Usage: follow_restart_test.sh KLX45R_BINARY KLX45R_SIM_BINARY WORK_FOLDER
# klx45r audit --follow against an emulator that is killed and started
# again: the follow goes on printing the new emulator's transactions, and
# once no emulator comes back it exits 4.
set -euo pipefail
klx=$1
sim=$2
work=$3
rm -rf "$work"
mkdir -p "$work/config/klx45r-setup"
export XDG_CONFIG_HOME=$work/config KLX45R_EMULATOR=$work/sim.sock
unset DISPLAY WAYLAND_DISPLAY
printf '[bus]\ntimeout_ms = 1000\ntraffic_interval_ms = 100\n[reader1]\naddress = 3\n' >"$work/bus.ini"

fail() { echo "FAIL: $*"; exit 1; }
sim_pid=
follow_pid=
cleanup() {
    for pid in $sim_pid $follow_pid; do
        kill -9 "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

start_sim() {
    rm -f "$work/sim.log"
    "$sim" --config "$work/bus.ini" --socket "$work/sim.sock" 2>"$work/sim.log" &
    sim_pid=$!
    disown "$sim_pid"
    for _ in $(seq 600); do
        grep -q serving "$work/sim.log" 2>/dev/null && return
        sleep 0.1
    done
    fail "the emulator did not start: $(cat "$work/sim.log")"
}
# wait_lines N: until the follow has printed N lines.
wait_lines() {
    for _ in $(seq 600); do
        [ "$(wc -l <"$work/out")" -ge "$1" ] && return
        sleep 0.1
    done
    fail "the follow printed $(wc -l <"$work/out") lines, not $1: $(cat "$work/err")"
}

start_sim
"$klx" audit --follow --rs485 3 --format jsonl >"$work/out" 2>"$work/err" &
follow_pid=$!
wait_lines 12
kill -9 "$sim_pid"
while kill -0 "$sim_pid" 2>/dev/null; do sleep 0.05; done
before=$(wc -l <"$work/out")
start_sim
wait_lines $((before + 12))

kill -9 "$sim_pid"
while kill -0 "$sim_pid" 2>/dev/null; do sleep 0.05; done
sim_pid=
for _ in $(seq 300); do
    kill -0 "$follow_pid" 2>/dev/null || break
    sleep 0.1
done
set +e
wait "$follow_pid"
status=$?
set -e
follow_pid=
[ "$status" = 4 ] || fail "the follow without an emulator exited $status, not 4: $(cat "$work/err")"
echo "follow across an emulator restart: OK"
