#!/usr/bin/env bash
# Usage: links_test.sh BINARY NEEDED FORBIDDEN
# Passes when the binary loads the Qt library NEEDED (e.g. Gui) and none of
# the Qt libraries FORBIDDEN names (e.g. 'Widgets' or 'Gui|Widgets'),
# directly or through any library it loads.
set -euo pipefail
binary=$1 needed=$2 forbidden=$3
libs=$(ldd "$binary")
grep -q "libQt6${needed}\.so" <<<"$libs" || { echo "Qt ${needed} is not linked: $libs"; exit 1; }
if grep -E "libQt6(${forbidden})\.so" <<<"$libs"; then
    echo "$binary loads a Qt library it must not load"
    exit 1
fi
if readelf -d "$binary" | grep NEEDED | grep -E "Qt6(${forbidden})"; then
    echo "$binary needs a Qt library it must not need"
    exit 1
fi
