#!/usr/bin/env bash
# Installs the program into a temporary prefix, makes the tree read-only and
# runs it there as an installed program, with temporary XDG folders: it reads
# the reader, finds its language file, keeps its settings in the config folder
# and writes nothing into the install tree.
# Usage: install_test.sh BUILD_DIR INSTALLED_PROGRAM_TESTS REPORT_TESTS
set -euo pipefail
build=$1
in_process_tests=$2
report_tests=$3

if [ "${KLX_SANITIZE:-OFF}" = ON ]; then
    echo "Skipped: the install tree is checked in the plain build; a sanitised build is never installed."
    exit 77
fi

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    chmod -R u+w "$work"
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
program=$prefix/bin/klx45r-setup

# The tree.
icons=share/icons/hicolor
for f in bin/klx45r-setup lib/klx45r-setup/libKLX45R.so lib/klx45r-setup/libklx45r-report.so \
         lib/klx45r-setup/libklx45r-fleet.so lib/klx45r-setup/libklx45r-windows.so \
         share/klx45r-setup/klx45r-setup.lc3 \
         share/applications/org.klx45r.Setup.desktop share/metainfo/org.klx45r.Setup.metainfo.xml \
         $icons/scalable/apps/klx45r-setup.svg; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256 512; do
    png=$prefix/$icons/${size}x${size}/apps/klx45r-setup.png
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done
[ "$(ls "$prefix/bin" | tr '\n' ' ')" = "klx45r klx45r-setup " ] ||
    fail "bin/ holds other than the two programs: $(ls "$prefix/bin")"
for p in "$program" "$prefix/bin/klx45r"; do
    readelf -d "$p" | grep -q 'RUNPATH.*\[\$ORIGIN:\$ORIGIN/../lib/klx45r-setup\]' ||
        fail "run path of $p: $(readelf -d "$p" | grep -i path)"
done

# Every program and library is linked with read-only relocations bound at
# start-up, as the distribution builds them.
for f in "$program" "$prefix/bin/klx45r" "$prefix/lib/klx45r-setup/libKLX45R.so" \
         "$prefix/lib/klx45r-setup/libklx45r-report.so" "$prefix/lib/klx45r-setup/libklx45r-fleet.so" \
         "$prefix/lib/klx45r-setup/libklx45r-windows.so" \
         "$prefix/libexec/klx45r-setup/klx45r-sim"; do
    readelf -lW "$f" | grep -q GNU_RELRO || fail "$f is linked without RELRO"
    readelf -dW "$f" | grep -Eq 'FLAGS.*\b(BIND_NOW|NOW)\b' || fail "$f is linked without BIND_NOW"
done

# The modules keep what they link to themselves: each one's entry is all it
# exports.
for entry in fleet:klx45r_open_fleet_store windows:klx45r_windows; do
    exports=$(nm -D --defined-only "$prefix/lib/klx45r-setup/libklx45r-${entry%%:*}.so" | awk '{ print $3 }')
    [ "$exports" = "${entry#*:}" ] || fail "the ${entry%%:*} module exports: $exports"
done

# The manual pages render without a warning; the completion completes.
for page in klx45r-setup klx45r klx45r-sim; do
    f=$prefix/share/man/man1/$page.1.gz
    [ -f "$f" ] || fail "no manual page $page"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$f" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page $page: $warnings"
done
completion=$prefix/share/bash-completion/completions/klx45r
[ -f "$completion" ] || fail "no bash completion"
complete_line() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
             COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
             _klx45r; echo "${COMPREPLY[*]}"' sh "$completion" "$@"
}
[ "$(complete_line klx45r ap)" = apply ] || fail "completion of 'ap': $(complete_line klx45r ap)"
[ "$(complete_line klx45r clock s)" = "show sync set" ] || fail "completion of 'clock s'"
[ "$(complete_line klx45r apply f.ini --k)" = --keep-going ] || fail "completion of 'apply --k'"
[ "$(complete_line klx45r fleet s)" = show ] || fail "completion of 'fleet s'"

chmod -R a-w "$prefix"
listing() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
before=$(listing)

# Help, version and a bad option need no display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version)
[[ "$version" =~ ^klx45r-setup\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help | grep -q -- '--settings <file>' ||
    fail "--help lists no --settings"
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --no-such-option 2>"$work/err" || rc=$?
[ "$rc" = 2 ] || fail "an unknown option exits with $rc"
grep -q "Unknown option 'no-such-option'" "$work/err" || fail "unknown option message: $(cat "$work/err")"

export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state HOME=$work/home QT_QPA_PLATFORM=offscreen
config=$XDG_CONFIG_HOME/klx45r-setup
mkdir -p "$config" "$HOME"
# The library finds its configuration in the config folder: a reader version
# of its own shows that it did.
printf '[reader1]\nversion = 2.34\n' >"$config/KLX45R.ini"

# The installed command-line tool runs without a display and takes its
# connection from the desktop program's settings, found where an installed
# program keeps them.
printf '[INTERFACE]\nREADER_IP=192.168.0.198\n' >"$config/klx45r-setup.set"
info=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/klx45r" info --json) || fail "klx45r info failed"
grep -q '"firmware": "2.34"' <<<"$info" || fail "klx45r info: $info"

# Starts the program with the arguments given, waits until it has read the
# reader and closes it as a session end does.
run_program() {
    local trace=$work/trace
    rm -f "$trace"
    KLX45R_TRACE=$trace "$program" "$@" &
    pid=$!
    for _ in $(seq 300); do
        grep -q '^GetVersion' "$trace" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || fail "the program ended at start"
        sleep 0.1
    done
    grep -q '^GetVersion 1 \[75 88 52 53 82 2 34\] -> 0$' "$trace" ||
        fail "the reader was not read with the config folder's KLX45R.ini: $(cat "$trace")"
    kill -TERM "$pid"
    rc=0
    wait "$pid" || rc=$?
    pid=
    [ "$rc" = 0 ] || fail "the program exited with $rc on SIGTERM"
}

run_program
grep -q '^AUTOSAVE=1' "$config/klx45r-setup.set" || fail "no settings saved in $config"

run_program --settings "$work/other.set"
grep -q '^AUTOSAVE=1' "$work/other.set" || fail "no settings saved in the file named by --settings"

KLX_INSTALLED_PROGRAM=$program "$in_process_tests"

# The installed klx45r finds its report module and its language file in the
# install tree and draws a recorded commissioning.
KLX45R_UNDER_TEST=$prefix/bin/klx45r "$report_tests" --gtest_filter='*/SQLite' ||
    fail "fleet report of the installed klx45r"

[ "$(listing)" = "$before" ] || fail "the install tree changed: $(diff <(echo "$before") <(listing))"
echo "install tree: OK"
