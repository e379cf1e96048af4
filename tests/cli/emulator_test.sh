#!/usr/bin/env bash
# Usage: emulator_test.sh KLX45R_BINARY KLX45R_SIM_BINARY WORK_FOLDER
# Several runs of klx45r against one emulated bus with readers at 3, 5 and
# 7, so that what one run sets is there for the next.
set -euo pipefail
klx=$1
sim=$2
work=$3
rm -rf "$work"
mkdir -p "$work/config/klx45r-setup" "$work/state"
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data KLX45R_EMULATOR=$work/sim.sock
unset DISPLAY WAYLAND_DISPLAY
{
    printf '[bus]\ntimeout_ms = 100\ntraffic_interval_s = 0\n'
    for a in 3 5 7; do printf '[reader%s]\naddress = %s\nip = 192.168.0.%s\n' "$a" "$a" "$a"; done
    # Reader 3 refuses to change its dumping.
    printf '[fault1]\noperation = SetDumping\nstatus = 2\naddress = 3\n'
} >"$work/bus.ini"
"$sim" --config "$work/bus.ini" --socket "$work/sim.sock" 2>"$work/sim.log" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null' EXIT
for _ in $(seq 600); do
    [ -S "$work/sim.sock" ] && break
    sleep 0.1
done
[ -S "$work/sim.sock" ] || { echo "FAIL: the emulator did not start: $(cat "$work/sim.log")"; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }
expect() {
    local want=$1
    shift
    set +e
    out=$("$klx" "$@" 2>"$work/err")
    local got=$?
    set -e
    [ "$got" = "$want" ] || fail "klx45r $* exited $got, not $want: $out $(cat "$work/err")"
}
# count TEXT: how many lines of $out hold TEXT.
count() { grep -c -- "$1" <<<"$out" || true; }

# Ten addresses, not 254: a silent address costs the emulator's least time-out.
expect 0 scan --to 10 --json
[ "$(count '"address"')" = 3 ] || fail "scan: $out"
for a in 3 5 7; do grep -q "\"address\": $a," <<<"$out" || fail "scan missed $a: $out"; done

expect 0 read --rs485 3 -o "$work/r3.ini"
sed -i 's/^tag_memory_s = 3$/tag_memory_s = 4.5/' "$work/r3.ini"
expect 0 apply "$work/r3.ini" --rs485 5,7 --json
[ "$(count '"result": "changed"')" = 2 ] || fail "first apply: $out"
[ "$(count '"verification": "verified"')" = 2 ] || fail "first apply: $out"
[ "$(count '"value": "4.5"')" = 4 ] || fail "first apply wrote other values: $out"
expect 0 apply "$work/r3.ini" --rs485 5,7 --json
[ "$(count '"result": "unchanged"')" = 2 ] || fail "second apply: $out"
[ "$(count '"changed": false')" = 2 ] || fail "second apply: $out"
[ "$(count '"key"')" = 0 ] || fail "second apply wrote: $out"
expect 0 diff "$work/r3.ini" --rs485 5

# A fault on reader 3: its status, and readers 5 and 7 are still set.
sed -i 's/^dumping_db = 0$/dumping_db = 2/' "$work/r3.ini"
expect 5 apply "$work/r3.ini" --rs485 3,5,7 --keep-going --json
[ "$(count '"result": "failed"')" = 1 ] || fail "fault apply: $out"
[ "$(count '"result": "changed"')" = 2 ] || fail "fault apply: $out"
expect 0 diff "$work/r3.ini" --rs485 7
expect 1 diff "$work/r3.ini" --rs485 3

# The runs above were recorded in the default inventory. The failed apply
# left reader 3 with values no read recorded: the first check finds them
# and records them; a change made without a record is drift too.
expect 0 fleet list --json
[ "$(count '"serial":')" = 3 ] || fail "fleet list: $out"
expect 1 check --rs485 3,5,7
grep -q "reader 3 (.*): drifted" <<<"$out" || fail "check: $out"
expect 0 check --rs485 3,5,7
sed -i 's/^dumping_db = 2$/dumping_db = 3/' "$work/r3.ini"
expect 0 apply "$work/r3.ini" --rs485 7 --no-record
expect 1 check --rs485 3,5,7 --json
[ "$(count '"result": "drifted"')" = 1 ] || fail "check: $out"
grep -q '"key": "channel1.dumping_db"' <<<"$out" || fail "check named no value: $out"
echo "klx45r emulator checks passed"
