#!/usr/bin/env bash
# Usage: process_test.sh KLX45R_BINARY WORK_FOLDER
# Runs the tool as a process on a simulated bus (readers at 3, 5 and 7) that
# the library finds through $XDG_CONFIG_HOME, without a display.
set -euo pipefail
klx=$1
work=$2
rm -rf "$work"
mkdir -p "$work/config/klx45r-setup" "$work/state"
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data
unset DISPLAY WAYLAND_DISPLAY
ini=$work/config/klx45r-setup/KLX45R.ini
bus() {
    printf '[bus]\ntimeout_ms = %s\ntraffic_interval_s = 0\n' "$1" >"$ini"
    for a in 3 5 7; do printf '[reader%s]\naddress = %s\nip = 192.168.0.%s\n' "$a" "$a" "$a" >>"$ini"; done
}
fail() { echo "FAIL: $*"; exit 1; }
# expect STATUS COMMAND...: runs the tool, keeps its output in $out.
expect() {
    local want=$1
    shift
    set +e
    out=$("$klx" "$@" 2>"$work/err")
    local got=$?
    set -e
    [ "$got" = "$want" ] || fail "klx45r $* exited $got, not $want: $out $(cat "$work/err")"
}

bus 5
expect 0 --version
[[ $out == "klx45r "* ]] || fail "version: $out"
expect 2 frobnicate
expect 2 info --rs485 3,5
expect 0 scan --json
[ "$(grep -c '"address"' <<<"$out")" = 3 ] || fail "scan found other than three readers: $out"
for a in 3 5 7; do grep -q "\"address\": $a," <<<"$out" || fail "scan missed $a: $out"; done
expect 4 info --rs485 9
expect 0 read --rs485 3 -o "$work/r3.ini"
expect 0 diff "$work/r3.ini" --rs485 5
printf '[fault1]\noperation = GetTagMemTime\nstatus = 2\naddress = 5\n' >>"$ini"
expect 5 diff "$work/r3.ini" --rs485 5

# Ctrl-C during a scan of a silent bus: what was found is printed, status 130.
bus 200
set +e
KLX45R_TRACE=$work/trace "$klx" scan --json >"$work/scan.json" 2>"$work/err" &
pid=$!
# Once address 4 is being asked, reader 3 has been found.
for _ in $(seq 600); do
    grep -q '^GetVersion 4 ' "$work/trace" 2>/dev/null && break
    sleep 0.1
done
kill -INT "$pid"
wait "$pid"
got=$?
set -e
[ "$got" = 130 ] || fail "interrupted scan exited $got"
grep -q '"complete": false' "$work/scan.json" || fail "interrupted scan: $(cat "$work/scan.json")"
grep -q '"address": 3,' "$work/scan.json" || fail "interrupted scan lost reader 3"

# Ctrl-C while following fast traffic: every transaction printed is logged,
# and the output ends with a whole line.
bus 5
sed -i 's/^traffic_interval_s = 0$/traffic_interval_s = 0\ntraffic_interval_ms = 5/' "$ini"
set +e
"$klx" audit --follow --rs485 3 --format jsonl --log "$work/audit.log" >"$work/audit.jsonl" 2>"$work/err" &
pid=$!
for _ in $(seq 600); do
    [ "$(wc -l <"$work/audit.jsonl")" -ge 600 ] && break
    sleep 0.1
done
kill -INT "$pid"
wait "$pid"
got=$?
set -e
[ "$got" = 130 ] || fail "interrupted audit exited $got: $(cat "$work/err")"
printed=$(wc -l <"$work/audit.jsonl")
[ "$printed" -ge 600 ] || fail "audit printed $printed transactions"
[ "$(wc -l <"$work/audit.log")" = "$printed" ] || fail "audit logged $(wc -l <"$work/audit.log") of $printed"
[ "$(tail -c1 "$work/audit.jsonl" | od -An -c | tr -d ' ')" = '\n' ] || fail "the last line is cut"
[ "$(grep -c '^{"channel":[12],"event":"[^"]*","event_code":[0-9]*,"tag":' "$work/audit.jsonl")" = "$printed" ] ||
    fail "audit printed lines other than transactions"

# Standard output that cannot be written is a failure (exit 3), whatever the command.
bus 5
for args in "info --rs485 3 --json" "scan --to 3" "--version"; do
    set +e
    # shellcheck disable=SC2086
    "$klx" $args >/dev/full 2>"$work/err"
    got=$?
    set -e
    [ "$got" = 3 ] || fail "klx45r $args >/dev/full exited $got"
    grep -q "cannot write standard output" "$work/err" || fail "klx45r $args >/dev/full: $(cat "$work/err")"
done

# A reader of the audit that stops reading ends it: exit 3, no transaction taken after.
sed -i 's/^traffic_interval_s = 0$/traffic_interval_s = 0\ntraffic_interval_ms = 5/' "$ini"
set +e
"$klx" audit --follow --rs485 3 --format jsonl 2>"$work/err" | head -n 2 >/dev/null
statuses=("${PIPESTATUS[@]}")
set -e
[ "${statuses[0]}" = 3 ] || fail "audit into a closed pipe exited ${statuses[0]}: $(cat "$work/err")"
grep -q "cannot write standard output" "$work/err" || fail "audit into a closed pipe: $(cat "$work/err")"

# Ctrl-C at the password prompt is an interrupt.
bus 5
mkfifo "$work/nothing"
exec 3<>"$work/nothing"
set +e
"$klx" password set --rs485 3 <&3 2>"$work/err" &
pid=$!
sleep 1
kill -INT "$pid"
wait "$pid"
got=$?
set -e
exec 3>&-
[ "$got" = 130 ] || fail "Ctrl-C at the password prompt exited $got: $(cat "$work/err")"

# A second Ctrl-C ends a call that hangs (a minute's time-out).
bus 60000
set +e
"$klx" info --rs485 9 >/dev/null 2>"$work/err" &
pid=$!
sleep 1
kill -INT "$pid"
sleep 0.3
kill -INT "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "a second Ctrl-C did not end a hanging call"
fi
wait "$pid"
got=$?
set -e
[ "$got" = 130 ] || fail "a second Ctrl-C exited $got: $(cat "$work/err")"
echo "klx45r process checks passed"
