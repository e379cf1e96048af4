#!/usr/bin/env bash
# Builds klx45r-setup and starts it beside its (simulated) device library.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

program=build/bin/klx45r-setup
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi

echo "No display found: starting klx45r-setup under Xvfb."
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$program" &
program_pid=$!
sleep 4
screenshot=$PWD/build/klx45r-setup-screenshot.png
DISPLAY=$display import -window root "$screenshot"
echo "Screenshot of the main window: $screenshot"
echo "The program runs on display $display; stop it with Ctrl+C."
wait "$program_pid"
