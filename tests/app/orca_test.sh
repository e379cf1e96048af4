#!/usr/bin/env bash
# Tabs through the options page, the relay window, the commissioning wizard
# and the fleet inventory window under the Orca screen reader and checks in
# Orca's debug log that it speaks each control by its label. Runs on a virtual display with a session bus and an accessibility bus
# of its own; the program runs from a copy in a temporary folder.
# Usage: orca_test.sh BIN_DIR [LOG]   (BIN_DIR holds the built program; LOG
# keeps Orca's debug log)
set -euo pipefail

if [ "${KLX_SANITIZE:-OFF}" = ON ]; then
    echo "Skipped: the screen reader is checked in the plain build."
    exit 77
fi
# A session bus of our own: nothing reaches the user's session.
if [ -z "${KLX_ORCA_SESSION:-}" ]; then
    KLX_ORCA_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

bin=$(cd "$1" && pwd)
work=$(mktemp -d)
log=${2:-$work/orca.log}
unset WAYLAND_DISPLAY
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state \
    XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$work/orca"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    for _ in $(seq 50); do
        kill -0 "${pids[@]}" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
spoken() { grep -o "SPEECH OUTPUT: '.*'" "$log" || true; }
# Whether Orca spoke `phrase` so far. Counts every match: a grep that stops
# at the first would end the listing early, which pipefail takes for failure.
said() { spoken | grep -cF "$1" >/dev/null; }
# Whether Orca spoke `phrase` after the first `count` phrases.
said_since() { spoken | tail -n +$(($1 + 1)) | grep -cF "$2" >/dev/null; }
fail() {
    echo "FAIL: $*" >&2
    echo "Orca spoke:" >&2
    spoken >&2
    exit 1
}
# Waits up to `seconds` for `command` to succeed.
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
# Waits until Orca's log has stopped growing for a second: it has worked off
# the events so far. Gives up after `seconds`.
settle() {
    local seconds=$1 last=-1 size quiet=0
    for _ in $(seq $((seconds * 10))); do
        size=$(stat -c %s "$log" 2>/dev/null || echo 0)
        if [ "$size" = "$last" ]; then
            quiet=$((quiet + 1))
            [ "$quiet" -ge 10 ] && return 0
        else
            quiet=0
        fi
        last=$size
        sleep 0.1
    done
}

# The display.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# The accessibility bus, and Orca with neither speech nor braille devices: its
# debug log records every phrase it would speak.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)
orca --user-prefs "$work/orca" --disable speech,braille,sound --debug-file "$log" \
    >"$work/orca.out" 2>&1 &
pids+=($!)
settle 30

# The program, as a portable copy.
cp -a "$bin"/klx45r-setup "$bin"/libKLX45R.so* "$bin"/libklx45r-fleet.so "$bin"/libklx45r-windows.so "$work/"
cp -a "$bin"/klx45r-setup.lc3 "$work/" 2>/dev/null || true
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/klx45r-setup" \
    >"$work/program.out" 2>&1 &
pids+=($!)
wait_for 20 xdotool search --onlyvisible --name "KLX45R" || fail "the main window did not show"
main=$(xdotool search --onlyvisible --name "KLX45R" | head -1)
xdotool windowfocus --sync "$main"
settle 60

keys() {
    for key in "$@"; do
        xdotool key "$key"
        settle 20
    done
}
# Opens a menu of the menu bar with Alt and its letter, until Orca speaks its
# first item: the first press after the start is at times lost on its way
# between the program and the accessibility bus.
open_menu() {
    local before
    for _ in 1 2 3; do
        before=$(spoken | wc -l)
        xdotool keydown alt
        sleep 0.2
        xdotool key "$1"
        sleep 0.2
        xdotool keyup alt
        # This opening's first item, not the one of an earlier opening. On a
        # busy machine Orca's log can lag the screen by many seconds.
        wait_for 30 said_since "$before" "'$2." && settle 20 && return 0
        keys Escape
    done
    fail "the menu of Alt+$1 did not open"
}
# The options page from the File menu, then every control of it in turn.
open_menu f "Program options"
keys Return Tab Tab Tab Tab Tab
# The relay window from the Actions menu; its first time field has the focus.
open_menu a "Online audit"
keys p Tab Tab Tab Escape

# What Orca 43 says of each control: its label, its role and its state.
for phrase in "'Interface language editable combo box." "'Ethernet.'" \
              "'selected radio button'" "'  Autosave settings check box checked.'" \
              "'Relay 1 time, sec text.'" "'Relay 2 time, sec text.'"; do
    said "$phrase" || fail "Orca did not speak $phrase"
done

# The fleet inventory window from the File menu by its accelerator; the
# readers' table has the focus, the start-up's read-out is listed. (Orca
# writes its log in bursts: walking the menu by what it spoke runs ahead.)
open_menu f "Program options"
keys f
# The site of the listed reader typed in place, then every control in turn.
keys Right F2 N Return Tab Tab Tab Tab Tab Tab Tab Escape
for phrase in "'Fleet inventory.'" "'Readers:'" "'table with 1 row 7 columns'" \
              "'History of the selected reader:'" "'Compare push button.'" \
              "'Export configuration... push button.'" "'Comparison:'" \
              "'Close push button.'" "'Site: combo box.'" "'Refresh push button.'"; do
    said "$phrase" || fail "Orca did not speak $phrase"
done

# The commissioning wizard from the Actions menu: the keyboard starts at the
# reader's identity and Tab reads the page's fields before its skip row.
# The closed fleet window leaves no window active: the main one is taken back.
xdotool windowfocus --sync "$main"
settle 20
open_menu a "Online audit"
keys Down Down Down Down Down Return
settle 30
keys Tab Tab Tab Tab Tab Tab Tab Tab Escape
for phrase in "'Serial number read only text.'" "'Model read only text.'" "'Site text.'" \
              "'Gate text.'" "'Installer text.'" "'Read again push button.'" \
              "'Reason for skipping text.'"; do
    said "$phrase" || fail "Orca did not speak $phrase"
done
first=$(spoken | awk -v q="'" 'index($0, q "Commission reader dialog") { f = 1 }
                             f && index($0, " text." q) { print; exit }')
[[ $first == *"'Serial number read only text.'"* ]] ||
    fail "the wizard did not start at the serial number but at: $first"
spoken
echo "PASS"
