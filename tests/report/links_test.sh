#!/usr/bin/env bash
# Usage: links_test.sh BINARY
# Passes when the binary loads Qt Gui and no Qt Widgets library, directly or
# through any library it loads.
set -euo pipefail
binary=$1
libs=$(ldd "$binary")
grep -q 'libQt6Gui\.so' <<<"$libs" || { echo "Qt Gui is not linked: $libs"; exit 1; }
if grep -E 'libQt6Widgets\.so' <<<"$libs"; then
    echo "$binary loads Qt Widgets"
    exit 1
fi
if readelf -d "$binary" | grep NEEDED | grep -E 'Qt6Widgets'; then
    echo "$binary needs Qt Widgets"
    exit 1
fi
