#!/usr/bin/env bash
# Installs the tree into a temporary prefix and checks the emulator's systemd
# user units there: the service names the installed emulator, and
# systemd-analyze verify finds nothing to say about either unit.
# Usage: sim_units_test.sh BUILD_DIR
set -euo pipefail
build=$1

if [ "${KLX_SANITIZE:-OFF}" = ON ]; then
    echo "Skipped: the install tree is checked in the plain build; a sanitised build is never installed."
    exit 77
fi
if ! command -v systemd-analyze >/dev/null; then
    echo "Skipped: systemd-analyze is not installed (Debian package systemd)."
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
units=$prefix/lib/systemd/user
sim=$prefix/libexec/klx45r-setup/klx45r-sim
[ -x "$sim" ] || fail "the emulator is not installed at $sim"
grep -qx "ExecStart=$sim --state %S/klx45r-sim/state" "$units/klx45r-sim.service" ||
    fail "ExecStart: $(grep ExecStart "$units/klx45r-sim.service")"
grep -qx 'ListenStream=%t/klx45r-sim.sock' "$units/klx45r-sim.socket" ||
    fail "ListenStream: $(grep ListenStream "$units/klx45r-sim.socket")"
"$sim" --version | grep -Eqx 'klx45r-sim [0-9]+\.[0-9]+\.[0-9]+' || fail "--version: $("$sim" --version)"

# Verifying user units needs a runtime folder of the user's, not a running manager.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
systemd-analyze --user verify "$units/klx45r-sim.socket" "$units/klx45r-sim.service" \
    >"$work/verify.log" 2>&1 || fail "systemd-analyze verify: $(cat "$work/verify.log")"
[ ! -s "$work/verify.log" ] || fail "systemd-analyze verify: $(cat "$work/verify.log")"
echo "Emulator units: OK"
